/*
 * Runs a client's session: loads the catalogue and the register, asks for the client's number and
 * limits, then serves a menu until the quit, where the kitty is saved. global_client owns the
 * arrays and passes them down; beside them, the functions share the texts kept by textes_gardes.h.
 * The basket is two parallel arrays, references and quantities, and the kitty moves as soon as a
 * line is added or its quantity changed, so the two must be updated together. Limits only give
 * warnings and do not stop an addition. Amounts are computed in single precision, the budget
 * included.
 */
#include "interface_client.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "app/io/console.h"
#include "app/io/sortie.h"
#include "interface_resp.h"
#include "textes_gardes.h"

void affiche_client(void)
{
    sortie("%s", ENTETE_MENU);
    sortie("||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
           "||\t2 : Afficher les articles disponibles.\t\t\t||\n"
           "||\t3 : Ajouter un article au panier.   \t\t\t||\n"
           "||\t4 : Supprimer un article du panier. \t\t\t||\n"
           "||\t5 : Modifier la quantité d'un article du panier. \t||\n"
           "||\t6 : Réinitialiser le panier.\t\t\t\t||\n"
           "||\t9 : Quitter.\t\t\t\t\t\t||\n");
    sortie("%s", REGLE_MENU);
}

static bool choix_client_valide(int choix)
{
    // 0 is accepted as well as the choices shown: global_client's switch has no case for it, so
    // the menu simply comes back. 7 and 8 are refused.
    return (choix >= 0 && choix <= 6) || choix == 9;
}

void menu_client(int *choix)
{
    affiche_client();
    static const Invite invite = {"Vous choisissez: ", "ERREUR : Veuillez entrer un choix valide : ",
                                  VIDAGE_PUIS_ERREUR, false};
    *choix = demander_entier(invite, choix_client_valide);
}

static bool reponse_oui_non(int v) { return v == 0 || v == 1; }

// The budget is used in single precision: it must stay finite and above 0
// as a float (1e-50 is 0 there, and 0 is no budget).
static bool budget_valide(double v)
{
    // The test is made on the converted value because global_client narrows the budget before
    // using it. With IEEE floats 1e39 becomes infinite and is refused by isfinite; a NaN fails the
    // comparison with 0.
    float simple = static_cast<float>(v);
    return simple > 0 && std::isfinite(simple);
}

// The client's number: a number that is read but not in the register does
// not discard its line, so the next number on it is the next try.
static int demander_numero_client(const int tNumClient[], int tLogClient)
{
    static const Invite invite = {"Veuillez saisir votre numéro de client : ",
                                  "ERREUR : Veuillez entrer un numéro de client valide : ", VIDAGE_PUIS_ERREUR, false};
    sortie("%s", invite.texte);
    for (;;) {
        int numero;
        // Text that is not a number is refused here through the Invite, while an unknown number
        // gets the error text at the bottom of the loop. With "12 34" typed and only 34 in the
        // register, 12 is refused and 34 is then taken from the same line.
        while (!saisir_entier(&numero))
            refuser(invite);
        // The only return of the function, so the number is in the register as loaded;
        // global_client relies on this when it indexes tCagnotte with the search's result without
        // testing for -1.
        if (trouver_index_client(numero, tNumClient, tLogClient) != -1)
            return numero;
        sortie("%s", invite.erreur);
    }
}

void configurer_session_client(const int tNumClient[], int tLogClient, double *budget, float *volumeCoffre,
                               float *chargeMaximale, int *numClient)
{
    static const Invite question_budget = {
        "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ",
        "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ", VIDAGE_PUIS_ERREUR, false};
    static const Invite invite_budget = {"Entrez le budget à ne pas dépasser : ",
                                         "ERREUR : Veuillez entrer un budget valide (nombre positif) : ",
                                         VIDAGE_PUIS_ERREUR, false};
    static const Invite invite_volume = {"Veuillez saisir la taille disponible du véhicule (en litres) : ",
                                         "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ",
                                         VIDAGE_PUIS_ERREUR, false};
    static const Invite invite_charge = {"Veuillez saisir la charge maximale autorisée (en kg) : ",
                                         "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ",
                                         VIDAGE_PUIS_ERREUR, false};

    *numClient = demander_numero_client(tNumClient, tLogClient);
    // *budget is written only after a yes. Otherwise it keeps the caller's value, -1 in
    // global_client, and each later test on budget > 0 then leaves the limit out.
    if (demander_entier(question_budget, reponse_oui_non) == 1)
        *budget = demander_double(invite_budget, budget_valide);
    *volumeCoffre = demander_flottant(invite_volume, flottant_strictement_positif);
    *chargeMaximale = demander_flottant(invite_charge, flottant_strictement_positif);
}

// ------------------------------------------------------------ basket

static bool tout_entier(int) { return true; }

static const char ERREUR_REFERENCE[] = "ERREUR : Veuillez entrer une référence valide (nombre) : ";
static const char ERREUR_QUANTITE[] = "ERREUR : Veuillez entrer une quantité valide (nombre) : ";
static const char ABSENT_DU_PANIER[] = "Article non trouvé dans le panier. Veuillez entrer une référence valide : ";

// A reference read after a not-found text: the rest of its line stays, so a
// quantity typed beside it answers the next prompt.
static int relire_reference(const char *texte)
{
    static const Invite invite = {"", ERREUR_REFERENCE, VIDAGE_PUIS_ERREUR, false};
    sortie("%s", texte);
    int reference;
    while (!saisir_entier(&reference))
        refuser(invite);
    return reference;
}

// Reads a reference until `tReferences` holds it among its first `tLogique`
// entries; returns the index found.
static int demander_reference(const char *texte, const char *absente, const int tReferences[], int tLogique)
{
    // This Invite is not static, unlike the others: its text is a parameter, and a static one
    // would keep the text of the first call.
    const Invite invite = {texte, ERREUR_REFERENCE, VIDAGE_PUIS_ERREUR, true};
    // The same search serves two arrays: given tRef the result is a catalogue index, given tPanier
    // it is a basket line. Any integer passes the Invite, so a well-formed but unknown reference
    // is answered by `absente` and not by the format error.
    int index = trouver_index_article(demander_entier(invite, tout_entier), tReferences, tLogique);
    while (index == -1)
        index = trouver_index_article(relire_reference(absente), tReferences, tLogique);
    return index;
}

// A basket line always has a quantity above 0: a line of 0 or less would
// make the amount due negative and drain the kitty.
static int demander_quantite(void)
{
    static const Invite invite = {"Entrez la quantité : ", ERREUR_QUANTITE, VIDAGE_PUIS_ERREUR, true};
    return demander_entier(invite, strictement_positif);
}

// The recap and the checkout gather their warnings in a text of at most 199
// bytes. A warning is appended only when it fits whole, so a later, shorter
// one may still find room. Once a recap's limits are passed, every later
// line brings its warnings again and the text is soon full: its length is
// kept rather than measured at each one, and a warning that cannot fit is
// not made.
static const size_t TAILLE_AVERTISSEMENTS = 200;

// longueur is the length of texte without its ending zero, at most 199. avertir moves both
// together, and the text is a valid C string at any time.
struct Avertissements {
    char texte[TAILLE_AVERTISSEMENTS] = "";
    size_t longueur = 0;
};

// The shortest an amount is written: "inf" (a finite one takes at least
// "0.00").
static const size_t PLUS_COURT_MONTANT = 3;

// Appends one warning, `avant` the excess `apres`, when it fits whole. One
// that cannot fit even with the shortest amount is not made at all; else the
// amount is converted first, as its length decides. The texts around it are
// the program's own, whose lengths are known when it is built.
template <size_t N, size_t M>
static void avertir(Avertissements *avertissements, const char (&avant)[N], float depassement,
                    const char (&apres)[M])
{
    // N and M count the ending zero of each array, n and m do not.
    const size_t n = N - 1, m = M - 1;
    // One byte is held back for the ending zero: an empty text leaves 200 - 1 - 0 = 199 bytes.
    size_t place = TAILLE_AVERTISSEMENTS - 1 - avertissements->longueur;
    if (n + PLUS_COURT_MONTANT + m > place)
        return;
    char montant[TAILLE_CONVERSION];
    size_t k = static_cast<size_t>(convertir_reel(montant, depassement) - montant);
    // The first test counted 3 bytes for the amount; this one counts its real length. With 47
    // bytes left and 44 bytes of text around it, "inf" fits and "5.00" does not.
    if (n + k + m > place)
        return;
    char *fin = avertissements->texte + avertissements->longueur;
    memcpy(fin, avant, n);
    memcpy(fin + n, montant, k);
    // M bytes are copied, not m, so the ending zero comes with them and the text can be written
    // with %s. The next warning starts on that zero and overwrites it.
    memcpy(fin + n + k, apres, M);
    avertissements->longueur += n + k + m;
}

// The three warnings of the recap, each before and after its amount.
static const char CHARGE_AVANT[] = "Dépassement de la charge autorisée de ", CHARGE_APRES[] = " kg.\n";
static const char VOLUME_AVANT[] = "Dépassement du volume autorisé de ", VOLUME_APRES[] = " litres.\n";
static const char BUDGET_AVANT[] = "Dépassement du budget autorisé de ", BUDGET_APRES[] = " euros.\n";

// Whether not even the shortest of them can fit any more: the recap's later
// lines then look at no limit (what looking at the three on every line
// costs: bench/README.md, "Les textes gardés").
static bool avertissements_pleins(const Avertissements &avertissements)
{
    // Each sizeof counts an ending zero, hence the 2 taken off. In UTF-8 the budget's pair is the
    // shortest, 36 + 8 = 44 bytes, and 47 with the shortest amount: the text is full from a length
    // of 153. Three budget warnings with four-byte amounts take 144 bytes and leave room for a
    // fourth, which brings it to 192 and ends them.
    const size_t plus_court = std::min({sizeof CHARGE_AVANT + sizeof CHARGE_APRES,
                                        sizeof VOLUME_AVANT + sizeof VOLUME_APRES,
                                        sizeof BUDGET_AVANT + sizeof BUDGET_APRES}) -
                              2 + PLUS_COURT_MONTANT;
    return avertissements.longueur + plus_court > TAILLE_AVERTISSEMENTS - 1;
}

// The kitty shown to the client; the session client is always in the
// register, so 0 only stands in for a balance that cannot be read.
static float cagnotte_du_client(const float tCagnotte[], int clientIndex)
{
    return clientIndex == -1 ? 0.0f : tCagnotte[clientIndex];
}

// A basket line now holds `reference`, the article at `articleIndex`: its
// row is to be made.
static void indexer_ligne(LigneRecapGardee *ligne, int reference, int articleIndex)
{
    ligne->indexee = true;
    ligne->reference = reference;
    ligne->articleIndex = articleIndex;
    // A length of 0 marks the row's text as not made: ligne_recap builds it the next time the line
    // is shown.
    ligne->longueur = 0;
}

// The line of the basket's references, kept with the references it was made
// from (textes_gardes.h; what making it at every recap costs:
// bench/README.md, "Les textes gardés").
static void ecrire_references(const int tPanier[], int tLogPanier)
{
    ReferencesGardees &gardees = references_gardees;
    // Such a count does not fit the kept arrays, so the line is written straight out and what is
    // kept stays untouched. A negative count gives the heading alone.
    if (tLogPanier < 0 || tLogPanier > CAPACITE) {
        sortie_morceaux("Contenu du panier : ");
        for (int i = 0; i < tLogPanier; i++)
            sortie_morceaux(tPanier[i], " ");
        sortie_morceaux("\n");
        return;
    }
    size_t taille = static_cast<size_t>(tLogPanier) * sizeof tPanier[0];
    // The count is compared first, so memcmp only looks at references that were really kept: after
    // a fourth line is added to three, the counts differ and the text is made again. Quantities do
    // not appear in this line, so changing one leaves it valid.
    if (!gardees.gardees || gardees.nombre != tLogPanier || memcmp(gardees.references, tPanier, taille) != 0) {
        char *p = poser_morceaux(gardees.texte, "Contenu du panier : ");
        for (int i = 0; i < tLogPanier; i++)
            p = poser_morceaux(p, tPanier[i], " ");
        p = poser_morceaux(p, "\n");
        // The text is written by its length and needs no ending zero.
        gardees.longueur = static_cast<size_t>(p - gardees.texte);
        memcpy(gardees.references, tPanier, taille);
        gardees.nombre = tLogPanier;
        gardees.gardees = true;
    }
    sortie_octets(gardees.texte, gardees.longueur);
}

void ajouter_article_au_panier(int numClient, const int tRef[], const float tPoids[], const float tVol[],
                               const float tPrixUnitaire[], const int tNumClient[], float tCagnotte[],
                               const int tSus[], int tLogArticle, int tLogClient, float volumeCoffre,
                               float chargeMaximale, int tPanier[], int tQuantite[], int *tLogPanier, float budget)
{
    (void)tSus; // a suspended kitty is credited like an active one
    // Tested before any question, so a full basket takes no input, and the writes at index
    // *tLogPanier further down stay within CAPACITE.
    if (*tLogPanier >= CAPACITE) {
        sortie("ERREUR : Le panier est plein (100 lignes au maximum).\n");
        return;
    }
    // Without this test demander_reference would ask for ever, as no reference can be found in an
    // empty catalogue.
    if (tLogArticle <= 0) {
        sortie("ERREUR : Aucun article n'est disponible.\n");
        return;
    }
    float depassementCharge = 0, depassementVolume = 0, depassementBudget = 0;

    int articleIndex = demander_reference("Entrez la référence de l'article : ",
                                          "ERREUR : Article non trouvé. Veuillez entrer une référence valide : ",
                                          tRef, tLogArticle);
    int reference = tRef[articleIndex];
    int quantite = demander_quantite();

    float q = static_cast<float>(quantite);
    // The three totals are those of the new line alone; affiche_recap_panier is the one that sums
    // the whole basket.
    float poidsTotal = q * tPoids[articleIndex];
    float volumeTotal = q * tVol[articleIndex];
    float montantTotal = q * tPrixUnitaire[articleIndex];

    if (poidsTotal > chargeMaximale)
        depassementCharge = poidsTotal - chargeMaximale;
    if (volumeTotal > volumeCoffre)
        depassementVolume = volumeTotal - volumeCoffre;
    if (budget > 0 && montantTotal > budget)
        depassementBudget = montantTotal - budget;
    // An excess stays at 0 while its limit holds and is above 0 once it is passed, so 0 stands for
    // no warning. The line is added in both cases.
    if (depassementCharge != 0 || depassementVolume != 0 || depassementBudget != 0) {
        sortie("Attention : \n");
        if (depassementCharge != 0)
            sortie("\tDépassement de la charge autorisée de %.2f kg \n", depassementCharge);
        if (depassementVolume != 0)
            sortie("\tDépassement du volume autorisé de %.2f litres \n", depassementVolume);
        if (depassementBudget != 0)
            sortie("\tDépassement du budget autorisé de %.2f euros \n", depassementBudget);
        sortie("\n");
    }

    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    if (clientIndex != -1)
        poser_cagnotte(tCagnotte, clientIndex, cagnotte_apres(tCagnotte[clientIndex], montantTotal));
    // Read after the credit, so the balance shown below already counts this line.
    float cagnotte = cagnotte_du_client(tCagnotte, clientIndex);

    tPanier[*tLogPanier] = reference;
    tQuantite[*tLogPanier] = quantite;
    // The line keeps the index found here: the recap looks nothing up.
    lignes_recap_du_catalogue();
    // The row's index is the count before it rises, the same as in tPanier and tQuantite. This
    // also drops a row text kept for an earlier line at that place.
    indexer_ligne(&lignes_recap_gardees[*tLogPanier], reference, articleIndex);
    (*tLogPanier)++;

    // Comes after the count has risen, so the new reference is part of the line shown.
    ecrire_references(tPanier, *tLogPanier);
    sortie_morceaux("Référence : ", reference, "\nQuantité : ", quantite, "\n");
    sortie("Récap :\n"
           "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot   Cagnotte\n");
    sortie_morceaux(reference, "   ", quantite, "     ", tPoids[articleIndex], "        ", tVol[articleIndex], "      ",
                    tPrixUnitaire[articleIndex], "     ", poidsTotal, "           ", volumeTotal, "      ",
                    montantTotal, "      ", cagnotte, "\n");
    sortie_morceaux("Prix total à payer: ", montantTotal, " euros\n");
    sortie_morceaux("Cagnotte totale : ", cagnotte, " euros\n");
    sortie_morceaux("Volume utilise : ", volumeTotal, " litres\n");
    // Below 0 when the line passes the limit: 60 litres for a boot of 50 shows a remainder of -10.
    sortie_morceaux("Volume restant : ", volumeCoffre - volumeTotal, " litres\n");
    sortie_morceaux("Charge Actuelle: ", poidsTotal, " kg\n");
    sortie_morceaux("Charge restante: ", chargeMaximale - poidsTotal, " kg\n");
}

void supprimer_article_du_panier(int tPanier[], int tQuantite[], int *tLogPanier, float tCagnotte[], int numClient,
                                 const int tNumClient[], int tLogClient, const int tRef[],
                                 const float tPrixUnitaire[])
{
    if (*tLogPanier <= 0) {
        sortie("ERREUR : Le panier est vide.\n");
        return;
    }
    // The search is in tPanier, so a catalogue reference that is not in the basket is refused. The
    // empty basket has been turned away above, else the question would have no answer.
    int ligne = demander_reference("Entrez la référence de l'article à supprimer : ", ABSENT_DU_PANIER, tPanier,
                                   *tLogPanier);
    supprimer_article(tPanier, tQuantite, tLogPanier, tPanier[ligne], numClient, tNumClient, tLogClient, tRef,
                      tPrixUnitaire, tCagnotte);
    sortie("Article supprimé du panier avec succès.\n");
}

void modifier_quantite_article_panier(int tPanier[], int tQuantite[], const int *tLogPanier, float tCagnotte[],
                                      int numClient, const float tPrixUnitaire[], const int tRef[], int tLogClient,
                                      const int tNumClient[])
{
    if (*tLogPanier <= 0) {
        sortie("ERREUR : Le panier est vide.\n");
        return;
    }
    int ligne = demander_reference("Entrez la référence de l'article : ", ABSENT_DU_PANIER, tPanier, *tLogPanier);
    int quantite = demander_quantite();

    // The number of articles loaded is not a parameter, so the search covers CAPACITE entries:
    // tRef must be that long and fully initialised, as global_client makes it.
    int articleIndex = trouver_index_article(tPanier[ligne], tRef, CAPACITE);
    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    if (articleIndex != -1 && clientIndex != -1) {
        float prixArticle = tPrixUnitaire[articleIndex];
        float ancienneQuantite = static_cast<float>(tQuantite[ligne]);
        // From 5 to 2 at a price of 10, rendu is 30 and cagnotte_apres receives -30; from 2 to 5
        // rendu is -30 and it receives 30. An addition to the basket passes its full amount to the
        // same function.
        float rendu = (ancienneQuantite - static_cast<float>(quantite)) * prixArticle;
        poser_cagnotte(tCagnotte, clientIndex, cagnotte_apres(tCagnotte[clientIndex], -rendu));
    }
    // Written last, because the difference above needs the former quantity. It is written even
    // when the article or the client is not found, the kitty then staying as it was.
    tQuantite[ligne] = quantite;
    sortie("Quantité modifiée avec succès.\n");
}

void reinitialiser_panier(int tPanier[], int tQuantite[], int *tLogPanier, float tCagnotte[], int numClient,
                          const int tNumClient[], int tLogClient, const int tRef[], const float tPrixUnitaire[])
{
    // The lines leave one at a time through supprimer_article, with the kitty passed along, as in
    // a removal asked by the client. The loop ends because *tLogPanier goes down at each call, and
    // tPanier[0] is a reference the basket holds as long as it runs.
    while (*tLogPanier > 0)
        supprimer_article(tPanier, tQuantite, tLogPanier, tPanier[0], numClient, tNumClient, tLogClient, tRef,
                          tPrixUnitaire, tCagnotte);
    *tLogPanier = 0;
}

// The recap row of basket line `i`, which holds `reference` and `quantite`:
// the one kept, or made now and kept (textes_gardes.h). A reference that is
// not in the catalogue, which the basket never holds, gives no row (an
// index of -1). What making the rows at every recap costs: bench/README.md,
// "Les textes gardés".
static const LigneRecapGardee &ligne_recap(int i, int reference, int quantite, const int tRef[],
                                           const float tPoid[], const float tVol[], const float tPrixUnitaire[])
{
    LigneRecapGardee &ligne = lignes_recap_gardees[i];
    // Three cases. The place has no index yet or holds another reference, as when lines moved down
    // after a removal: the article is searched again. The text was made for this very quantity: it
    // is returned as it is. Only the quantity has changed: the text is made again from the index
    // kept, with no search.
    if (!ligne.indexee || ligne.reference != reference) {
        indexer_ligne(&ligne, reference, trouver_index_article(reference, tRef, CAPACITE));
    } else if (ligne.longueur > 0 && ligne.quantite == quantite) {
        return ligne;
    }
    // The index of -1 is kept too, so a missing reference is not searched again at each recap. The
    // row's length stays 0 and the caller skips it by its index.
    if (ligne.articleIndex == -1)
        return ligne;
    float poidsArticle = tPoid[ligne.articleIndex];
    float volumeArticle = tVol[ligne.articleIndex];
    float prixArticle = tPrixUnitaire[ligne.articleIndex];
    float q = static_cast<float>(quantite);
    ligne.quantite = quantite;
    // The three products are kept with the text, so a recap that reuses the row can still add them
    // to its totals.
    ligne.poids = q * poidsArticle;
    ligne.volume = q * volumeArticle;
    ligne.prix = q * prixArticle;
    char *texte = textes_recap_gardes[i];
    char *fin = poser_morceaux(texte, reference, "\t ", quantite, "\t ", poidsArticle, "\t ", volumeArticle,
                               "\t ", prixArticle, "\t ", ligne.poids, "\t ", ligne.volume, "\t ", ligne.prix, "\n");
    ligne.longueur = static_cast<unsigned>(fin - texte);
    return ligne;
}

void affiche_recap_panier(const int tPanier[], int tLogPanier, const int tRef[], const float tPoid[],
                          const float tVol[], const float tPrixUnitaire[], const int tQuantite[],
                          const float tCagnotte[], int numClient, const int tNumClient[], int tLogClient,
                          float volumeCoffre, float chargeMaximale, float budget)
{
    float poidsTotal = 0, volumeTotal = 0, montantTotal = 0;
    Avertissements attentionDepassement;

    ecrire_references(tPanier, tLogPanier);
    sortie("Récap :\n"
           "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n");
    // Must come before the rows are used: ligne_recap compares only the reference and the
    // quantity, so it would not notice by itself that the catalogue has changed.
    lignes_recap_du_catalogue();
    bool pleins = false;
    // The kept rows and their texts are indexed by basket line, hence the bound at CAPACITE.
    for (int i = 0; i < tLogPanier && i < CAPACITE; i++) {
        const LigneRecapGardee &ligne = ligne_recap(i, tPanier[i], tQuantite[i], tRef, tPoid, tVol, tPrixUnitaire);
        if (ligne.articleIndex == -1)
            continue;
        sortie_octets(textes_recap_gardes[i], ligne.longueur);
        poidsTotal = poidsTotal + ligne.poids;
        volumeTotal = volumeTotal + ligne.volume;
        montantTotal = montantTotal + ligne.prix;
        // The totals are running ones, so each line past a limit brings its own excess: with a
        // maximum of 50 kg and lines of 30, 30 and 10 kg, nothing is said after the first, 10
        // after the second and 20 after the third. The sums are made above this test and stay
        // complete once the warnings are full.
        if (!(poidsTotal > chargeMaximale || volumeTotal > volumeCoffre || (budget > 0 && montantTotal > budget)) ||
            pleins)
            continue;
        if (poidsTotal > chargeMaximale)
            avertir(&attentionDepassement, CHARGE_AVANT, poidsTotal - chargeMaximale, CHARGE_APRES);
        if (volumeTotal > volumeCoffre)
            avertir(&attentionDepassement, VOLUME_AVANT, volumeTotal - volumeCoffre, VOLUME_APRES);
        if (budget > 0 && montantTotal > budget)
            avertir(&attentionDepassement, BUDGET_AVANT, montantTotal - budget, BUDGET_APRES);
        // Once true it stays true for the rest of the recap, since the text only grows.
        pleins = avertissements_pleins(attentionDepassement);
    }

    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    sortie_morceaux("Prix total à payer: ", montantTotal, " euros\n");
    sortie_morceaux("Cagnotte totale : ", cagnotte_du_client(tCagnotte, clientIndex), " euros\n");
    sortie_morceaux("Volume utilise : ", volumeTotal, " litres\n");
    sortie_morceaux("Charge Actuelle: ", poidsTotal, " kg\n");
    if (attentionDepassement.longueur > 0)
        sortie("Attention : %s", attentionDepassement.texte);
}

// ------------------------------------------------------------ checkout

void deduire_cagnotte(int numClient, float montant, const int tNumClient[], float tCagnotte[], int tLogClient)
{
    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    if (clientIndex == -1) {
        sortie("Client non trouvé. Impossible de déduire la cagnotte.\n");
        return;
    }
    // An amount equal to the balance is accepted and leaves 0; 10 asked from a balance of 8
    // changes nothing.
    if (montant > tCagnotte[clientIndex]) {
        sortie("Cagnotte insuffisante. Impossible de déduire la cagnotte.\n");
        return;
    }
    poser_cagnotte(tCagnotte, clientIndex, tCagnotte[clientIndex] - montant);
    sortie("Montant déduit de la cagnotte avec succès.\n");
}

// 0 is accepted, so a client who said yes may still deduct nothing where no minimum applies. A NaN
// is refused, as it fails the comparison.
static bool montant_valide(float v) { return v >= 0; }

static float demander_montant(void)
{
    static const Invite invite = {"Entrez le montant à déduire de votre cagnotte : ",
                                  "ERREUR : Veuillez entrer un montant valide (nombre) : ", VIDAGE_PUIS_ERREUR, true};
    return demander_flottant(invite, montant_valide);
}

// One deduction offer; `minimum` is the amount the client must at least
// deduct, negative for none.
static void proposer_deduction(float minimum, int numClient, const int tNumClient[], float tCagnotte[],
                               int tLogClient)
{
    static const Invite question = {
        "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ",
        "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ", VIDAGE_PUIS_ERREUR, false};
    if (demander_entier(question, reponse_oui_non) == 0)
        return;
    float montantDeduction = demander_montant();
    // With a minimum of 12.50, an entry of 10 is asked again and 12.50 passes. With -1 the loop
    // does not run, since montant_valide lets no amount below 0 through.
    while (minimum > montantDeduction) {
        sortie("ERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant dû.\n");
        sortie("Montant minimum à déduire pour payer : %.2f\n", minimum);
        montantDeduction = demander_montant();
    }
    // Only the minimum was tested so far; an amount above the balance is refused inside this call.
    // The balance is read again afterwards, so the line below is right whether or not the
    // deduction was made.
    deduire_cagnotte(numClient, montantDeduction, tNumClient, tCagnotte, tLogClient);
    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    sortie("Il vous reste %.2f euros dans votre cagnotte.\n", cagnotte_du_client(tCagnotte, clientIndex));
}

void quitter_application(const int tPanier[], int tLogPanier, const int tRef[], const float tPrixUnitaire[],
                         const int tQuantite[], float tCagnotte[], int numClient, const int tNumClient[],
                         int tLogClient, float budget, const int tSus[])
{
    float montantTotal = 0;
    Avertissements attentionDepassement;
    for (int i = 0; i < tLogPanier; i++) {
        int articleIndex = trouver_index_article(tPanier[i], tRef, CAPACITE);
        if (articleIndex == -1)
            continue;
        float prixArticle = tPrixUnitaire[articleIndex];
        // The total is computed again from the catalogue's prices, without the recap's kept rows.
        // Only the budget is watched here, as the weight and volume limits are not passed.
        montantTotal = static_cast<float>(tQuantite[i]) * prixArticle + montantTotal;
        if (budget > 0 && montantTotal > budget)
            avertir(&attentionDepassement, BUDGET_AVANT, montantTotal - budget, BUDGET_APRES);
    }

    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    float cagnotte = cagnotte_du_client(tCagnotte, clientIndex);
    // Only a flag of exactly 1 counts as suspended. The client is then told so and gets no offer
    // of deduction, but the totals and the balance are still shown.
    bool suspendu = clientIndex != -1 && tSus[clientIndex] == 1;
    if (suspendu)
        sortie("Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n");
    sortie_morceaux("Prix total à payer: ", montantTotal, " euros\n");
    if (budget > 0)
        sortie_morceaux("Budget : ", budget, " euros\n");

    bool depasse = budget > 0 && montantTotal > budget;
    // The excess over the budget is set against the kitty. For 120 to pay on a budget of 100, the
    // excess is 20: a kitty of 15 cannot cover it and comes here, while one of 25 goes to the next
    // case, as 25 + 100 is above 120.
    if (depasse && montantTotal - budget > cagnotte) {
        sortie("Attention : %s", attentionDepassement.texte);
        sortie("Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la déduire et "
               "payer\n");
        sortie("Montant de votre cagnotte %.2f\n", cagnotte);
    }
    if (depasse && cagnotte + budget > montantTotal) {
        sortie("Attention : %s", attentionDepassement.texte);
        sortie("Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour payer.\n");
        sortie("Montant de votre cagnotte %.2f\n", cagnotte);
        // The minimum is the part that the budget does not cover: 120 - 100 asks for at least 20
        // from the kitty.
        if (!suspendu)
            proposer_deduction(montantTotal - budget, numClient, tNumClient, tCagnotte, tLogClient);
    }
    // This offer does not depend on the budget; -1 sets no minimum, so any amount from 0 up passes
    // the entry.
    if (!suspendu)
        proposer_deduction(-1, numClient, tNumClient, tCagnotte, tLogClient);
}

// ------------------------------------------------------------ loop

void global_client(void)
{
    int tRef[CAPACITE] = {0}, tNumClient[CAPACITE] = {0}, tSus[CAPACITE] = {0};
    float tPoids[CAPACITE] = {0}, tVol[CAPACITE] = {0}, tPrixUnitaire[CAPACITE] = {0}, tCagnotte[CAPACITE] = {0};
    int tPanier[CAPACITE] = {0}, tQuantite[CAPACITE] = {0};
    int tLogPanier = 0;
    double budget = -1;
    int numClient = 0, choix = 0;
    float volumeCoffre = 0, chargeMaximale = 0;

    // Both tables are loaded before the first question, because the client's number is checked
    // against the register.
    int tLogArticle = chargementArticles(tRef, tPoids, tVol, tPrixUnitaire, CAPACITE);
    int tLogClient = charger_clients(tNumClient, tCagnotte, tSus, CAPACITE);
    configurer_session_client(tNumClient, tLogClient, &budget, &volumeCoffre, &chargeMaximale, &numClient);
    // The kitty as loaded: the quit writes what this run changed of it.
    const float cagnotteChargee = tCagnotte[trouver_index_client(numClient, tNumClient, tLogClient)];
    // Every operation compares and subtracts the budget in single precision.
    float budgetSimple = static_cast<float>(budget);

    for (;;) {
        menu_client(&choix);
        switch (choix) {
        case 1:
            affiche_recap_panier(tPanier, tLogPanier, tRef, tPoids, tVol, tPrixUnitaire, tQuantite, tCagnotte,
                                 numClient, tNumClient, tLogClient, volumeCoffre, chargeMaximale, budgetSimple);
            break;
        case 2:
            affichArticles(tRef, tPoids, tVol, tPrixUnitaire, tLogArticle);
            break;
        case 3:
            ajouter_article_au_panier(numClient, tRef, tPoids, tVol, tPrixUnitaire, tNumClient, tCagnotte, tSus,
                                      tLogArticle, tLogClient, volumeCoffre, chargeMaximale, tPanier, tQuantite,
                                      &tLogPanier, budgetSimple);
            break;
        case 4:
            supprimer_article_du_panier(tPanier, tQuantite, &tLogPanier, tCagnotte, numClient, tNumClient, tLogClient,
                                        tRef, tPrixUnitaire);
            // The recap follows the removal at once. When the last line has just gone, it shows
            // the headings and totals of 0.
            affiche_recap_panier(tPanier, tLogPanier, tRef, tPoids, tVol, tPrixUnitaire, tQuantite, tCagnotte,
                                 numClient, tNumClient, tLogClient, volumeCoffre, chargeMaximale, budgetSimple);
            break;
        case 5:
            modifier_quantite_article_panier(tPanier, tQuantite, &tLogPanier, tCagnotte, numClient, tPrixUnitaire,
                                             tRef, tLogClient, tNumClient);
            break;
        case 6:
            reinitialiser_panier(tPanier, tQuantite, &tLogPanier, tCagnotte, numClient, tNumClient, tLogClient, tRef,
                                 tPrixUnitaire);
            sortie("Le panier a été réinitialisé.\n");
            break;
        case 9:
            // Comes before the save, as the deductions accepted here still change the kitty in
            // tCagnotte.
            quitter_application(tPanier, tLogPanier, tRef, tPrixUnitaire, tQuantite, tCagnotte, numClient, tNumClient,
                                tLogClient, budgetSimple, tSus);
            // A failed save is told on standard error and the session ends all the same; the
            // loaded balance is passed so that the change made since can be worked out.
            if (enregistrer_cagnotte(numClient, cagnotteChargee, tNumClient, tCagnotte, tSus, tLogClient) ==
                CAGNOTTE_NON_ENREGISTREE)
                erreur("Échec de la sauvegarde des clients : le fichier garde son ancien contenu.\n");
            sortie("Au revoir !\n");
            return;
        default:
            break;
        }
    }
}
