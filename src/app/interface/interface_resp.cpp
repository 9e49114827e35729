/*
 * Runs the manager's side of the program on the console: a password check, a menu loop, and the
 * screens that show, add, change and remove articles and clients. global_resp loads both tables
 * into parallel arrays on its own stack, where index i means the same row in each array of a
 * table. It then passes them with their row counts to the function for the number menu_resp read,
 * until choice 12 saves both and ends the loop. It does not ask for the password itself, so
 * affichageConnexion has to return 0 before it is entered. The two full listings reuse a kept text
 * until the table's generation number moves, so a change to a table has to move that number too.
 */
#include "interface_resp.h"

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "app/io/console.h"
#include "app/io/sortie.h"
#include "textes_gardes.h"

static const char ENTETE_ARTICLES[] = "\t Liste des articles\n\n"
                                     "\t Ref\t Poids\t Volume\t Prix\n";

// Writes one row at p and returns the position just after it, so that rows can be chained by
// feeding the result back in as the next p. It is given no buffer size: the caller must have room
// for the whole row.
static char *poser_ligne_article(char *p, int ref, float poids, float volume, float prix)
{
    return poser_morceaux(p, "\t ", ref, "\t  ", poids, "\t  ", volume, "\t  ", prix, "\n\n");
}

// The listing's text, made once for the tables it shows (textes_gardes.h).
// The recap sessions list the catalogue after each recap. What making it at
// every call costs: bench/README.md, "Les textes gardés".
void affichArticles(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique)
{
    // This test is what bounds the writes into the kept text further down, because the row builder
    // checks no size. With exactly CAPACITE rows the kept text is still used; one more row takes
    // this branch, which needs only one row of memory at a time.
    if (tLogique > CAPACITE) {
        // More entries than a table holds: nothing is kept.
        sortie("%s", ENTETE_ARTICLES);
        for (int i = 0; i < tLogique; i++) {
            char ligne[TAILLE_LIGNE_LISTE];
            char *fin = poser_ligne_article(ligne, tRef[i], tPoids[i], tVol[i], tPrix[i]);
            // The row's length is the distance between its end and its start, so the output does
            // not depend on a terminator.
            sortie_octets(ligne, static_cast<size_t>(fin - ligne));
        }
        return;
    }
    // A reference, not a copy: what is filled in below must still be there at the next call.
    ListeGardee &liste = liste_articles_gardee;
    const unsigned long long generation = generation_table(TABLE_ARTICLES);
    // Two reasons to build the text: none was ever made, or the table has changed since. The flag
    // is needed besides the number, since a list never filled could hold a generation that happens
    // to match. The arrays themselves are not compared, so a value changed without a new
    // generation would go on being shown with its old text.
    if (!liste.gardee || liste.generation != generation) {
        char *p = poser_morceaux(liste.texte, ENTETE_ARTICLES);
        for (int i = 0; i < tLogique; i++)
            p = poser_ligne_article(p, tRef[i], tPoids[i], tVol[i], tPrix[i]);
        // p has moved past the header and each row, so this difference is the full size of the
        // text. With tLogique at 0 the loop adds nothing and the header alone is kept and shown.
        liste.longueur = static_cast<size_t>(p - liste.texte);
        liste.generation = generation;
        liste.gardee = true;
    }
    sortie_octets(liste.texte, liste.longueur);
}

// Both menu boxes open with the greeting and the question, and close with
// the 66-column rule.
const char REGLE_MENU[] = "+----------------------------------------------------------------+\n";
const char ENTETE_MENU[] = "\n"
                           "+-------------+\n"
                           "|| Bonjour ! ||\n"
                           "+-------------+\n"
                           "\n"
                           "+----------------------------------------------------------------+\n"
                           "|| Que voulez-vous faire ?\t\t\t\t\t||\n";

// ------------------------------------------------------------------ login

int affichageConnexion(void)
{
    // One byte more than a password may hold, so that a longer word is told
    // apart from one of twenty characters; its full length comes back too.
    char mdpEnter[MDP_MAX + 1];
    size_t longueur = 0;
    sortie("Entrer le mot de passe responsable : ");
    saisir_mot_secret(mdpEnter, sizeof mdpEnter, &longueur);
    // Takes the full length as well as the buffer, since the buffer alone cannot show how far a
    // longer word went. The result has three meanings: 0 for a match, -1 when the password file
    // could not be opened, any other value for a wrong password. It is returned unchanged, so the
    // caller can tell these cases apart.
    int verif = decodageMDP(mdpEnter, longueur);
    if (verif == 0) {
        sortie("+--------------------------------------------+\n"
               "|| Mot de passe correct, bienvenue patron ! ||\n"
               "+--------------------------------------------+\n");
    } else if (verif == -1) {
        sortie("\t Problème ouverture fichier !\n");
    } else {
        sortie("+--------------------------------------------------+\n"
               "|| \tMot de passe incorrect, Au revoir ! \t||\n"
               "+--------------------------------------------------+\n");
    }
    return verif;
}

// ------------------------------------------------------------------- menu

void affiche_resp(void)
{
    sortie("%s", ENTETE_MENU);
    sortie("||\t1 : Afficher les articles\t\t\t\t||\n"
           "||\t2 : Afficher un article\t\t\t\t\t||\n"
           "||\t3 : Afficher un client\t\t\t\t\t||\n"
           "||\t4 : Afficher les clients\t\t\t\t||\n"
           "||\t5 : Ajouter un article\t\t\t\t\t||\n"
           "||\t6 : Supprimer un article\t\t\t\t||\n"
           "||\t7 : Modifier un article\t\t\t\t\t||\n"
           "||\t8 : Ajouter un client\t\t\t\t\t||\n"
           "||\t9 : Modifier le statut du client\t\t\t||\n"
           "||\t10 : Supprimer un client\t\t\t\t||\n"
           "||\t11 : Modifier le mot de passe\t\t\t\t||\n"
           "||\t12 : Quittez.\t\t\t\t\t\t||\n");
    sortie("%s", REGLE_MENU);
}

// 0 passes here although the box does not list it; global_resp has its own case for it, which
// prints a refusal and goes round to the menu again. 13 or -1 is refused here and never reaches
// the switch.
static bool choix_resp_valide(int v) { return v >= 0 && v <= 12; }

// Returns only once *choix holds a number from 0 to 12. The read is tested first, so the range is
// checked only on a value that was really read.
void menu_resp(int *choix)
{
    affiche_resp();
    sortie("Vous choisissez: ");
    // Unlike the other prompts, a refusal shows the whole box again.
    while (!saisir_entier(choix) || !choix_resp_valide(*choix)) {
        // What is left of the refused line is dropped before the new prompt, so that it is not
        // taken as the next answer.
        vider_ligne();
        affiche_resp();
        sortie("Veuillez entrer un choix valide : ");
    }
}

// Choice 12. Each closing line says what really happened to its file.
static void quitter_resp(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[],
                         int tLogArticle, const int tNumClient[], const float tCagnotte[], const int tSus[],
                         int tLogClient)
{
    // Both saves run before either result is looked at, so a failure on the articles does not keep
    // the clients from being saved. 0 means success for both.
    bool articles = sauvegardArticles(tRef, tPoids, tVol, tPrix, tLogArticle) == 0;
    bool clients = sauvegarde_clients(tNumClient, tCagnotte, tSus, tLogClient) == 0;
    if (articles)
        sortie("Sauvegarde des articles effectuée.\n");
    else
        erreur("Échec de la sauvegarde des articles : le fichier garde son ancien contenu.\n");
    if (clients)
        sortie("Sauvegarde des clients effectuée.\n");
    else
        erreur("Échec de la sauvegarde des clients : le fichier garde son ancien contenu.\n");
    sortie("Au revoir !\n");
}

// Owns the working tables for the whole session. Functions that can add or remove a row get the
// address of the row count, the others get its value; only the rows below that count are in use.
void global_resp(void)
{
    int tRef[CAPACITE] = {0}, tNumClient[CAPACITE] = {0}, tSus[CAPACITE] = {0};
    float tPoids[CAPACITE] = {0}, tVol[CAPACITE] = {0}, tPrix[CAPACITE] = {0}, tCagnotte[CAPACITE] = {0};
    int choix = 0, ref = 0;
    float poids = 0, volume = 0, prix = 0;

    // The count returned is the number of rows loaded, and CAPACITE tells the loader where the
    // arrays end.
    int tLogArticle = chargementArticles(tRef, tPoids, tVol, tPrix, CAPACITE);
    int tLogClient = charger_clients(tNumClient, tCagnotte, tSus, CAPACITE);

    for (;;) {
        menu_resp(&choix);
        switch (choix) {
        case 0:
            sortie("Veuillez entrer un choix valide ! \n");
            break;
        case 1:
            affichArticles(tRef, tPoids, tVol, tPrix, tLogArticle);
            break;
        case 2:
            affichUnArticle(tRef, tPoids, tVol, tPrix, tLogArticle);
            break;
        case 3:
            affichUnClient(tNumClient, tCagnotte, tSus, tLogClient);
            break;
        case 4:
            affichClients(tNumClient, tCagnotte, tSus, tLogClient);
            break;
        case 5:
            ajouterArticle(tRef, tPoids, tVol, tPrix, &tLogArticle, CAPACITE, ref, poids, volume, prix);
            break;
        case 6:
            supprimerArticle(tRef, tPoids, tVol, tPrix, &tLogArticle);
            break;
        case 7:
            modifierArticle(tRef, tPoids, tVol, tPrix, tLogArticle);
            break;
        case 8:
            ajouterClient(tNumClient, tCagnotte, tSus, &tLogClient);
            break;
        case 9:
            affichModifClient(tNumClient, tSus, tLogClient);
            break;
        case 10:
            suppressionClient(tNumClient, tCagnotte, tSus, &tLogClient);
            break;
        case 11:
            affichModifMDP();
            break;
        // Only 12 arrives here: menu_resp lets 0 to 12 through, and 0 to 11 have their own cases.
        // The return leaves the endless loop, and the tables go with it, which is why they are
        // saved first.
        default:
            quitter_resp(tRef, tPoids, tVol, tPrix, tLogArticle, tNumClient, tCagnotte, tSus, tLogClient);
            return;
        }
    }
}

// -------------------------------------------------------------- catalogue

// Every value of the manager's screens: the prompt and the error text are
// lines, the error comes before the discard, and the rest of an accepted
// line stays. A reference or a client number is a positive integer.
static int demander_numero(const char *texte, const char *erreur_texte)
{
    const Invite invite = {texte, erreur_texte, ERREUR_PUIS_VIDAGE, false};
    return demander_entier(invite, strictement_positif);
}

// Used for weight, volume and price alike, so 0 is refused for each of them, as are negative
// values.
static float demander_valeur(const char *texte, const char *erreur_texte)
{
    const Invite invite = {texte, erreur_texte, ERREUR_PUIS_VIDAGE, false};
    return demander_flottant(invite, flottant_strictement_positif);
}

void affichUnArticle(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique)
{
    int ref =
        demander_numero("\tQuelle est la référence de l'article à rechercher ?\n", "\tEntrez une référence valide\n");
    int i = trouver_index_article(ref, tRef, tLogique);
    if (i == -1) {
        sortie("\t Article introuvable\n");
        return;
    }
    sortie("\t Ref\t Poids\t Volume\t Prix\n");
    // The spacing differs from the full listing, which puts two spaces before the weight and the
    // volume, so poser_ligne_article would not give the same line.
    sortie_morceaux("\t ", tRef[i], "\t ", tPoids[i], "\t ", tVol[i], "\t  ", tPrix[i], "\n\n");
}

// When the reference already exists, only *ref is written; the other three keep whatever the
// caller had put in them.
void affichAjoutArticle(int *ref, float *poids, float *volume, float *prix, const int tRef[], int tLogArticle)
{
    *ref = demander_numero("\t Entrez la ref du nouveau produit\n", "\t Veuillez entrer une référence valide.\n");
    // A reference already there costs no more questions; the refusal is the
    // caller's.
    if (trouver_index_article(*ref, tRef, tLogArticle) != -1)
        return;
    *poids = demander_valeur("\t Entrez le poids du nouveau produit\n", "\t Veuillez entrer un poids valide.\n");
    *volume = demander_valeur("\t Entrez le volume du nouveau produit\n", "\t Veuillez entrer un volume valide.\n");
    *prix = demander_valeur("\t Entrez le prix du nouveau produit\n", "\t Veuillez entrer un prix valide.\n");
}

void affichSupprimerArticle(int *ref)
{
    *ref = demander_numero("\t Quelle est la référence de l'article que vous voulez supprimer ?\n",
                        "\t Veuillez entrer une référence valide.\n");
}

// Has no table to look in, so all four questions are asked even for an unknown reference, and
// finding the row is left to the caller.
void affichModifierArticle(int *ref, float *poids, float *volume, float *prix)
{
    *ref = demander_numero("\t Quelle est la référence de l'article que vous voulez modifier ?\n",
                        "\t Veuillez entrer une référence correcte !\n");
    *poids = demander_valeur("\t Quel est le nouveau poids à entrer ?\n", "\t Veuillez entrer un poids correct !\n");
    *volume = demander_valeur("\t Quel est le nouveau volume à entrer ?\n", "\t Veuillez entrer un volume correct !\n");
    *prix = demander_valeur("\t Quel est le nouveau prix à entrer ?\n", "\t Veuillez entrer un prix correct !\n");
}

// ----------------------------------------------------------------- clients

static const char CLIENT_ABSENT[] = "\t Le client %d n'a pas été trouvé. \n";

// One row of the client table.
static char *poser_ligne_client(char *p, int numero, float cagnotte, int suspendu)
{
    return poser_morceaux(p, "\t ", numero, "\t\t ", cagnotte, "\t\t ", suspendu, "\n\n");
}

static void ecrire_ligne_client(int numero, float cagnotte, int suspendu)
{
    // Must be large enough for the longest row, as poser_ligne_client is not told the size.
    char ligne[TAILLE_LIGNE_LISTE];
    char *fin = poser_ligne_client(ligne, numero, cagnotte, suspendu);
    sortie_octets(ligne, static_cast<size_t>(fin - ligne));
}

// The only two answers accepted, so callers can test for one of them and take the other as given.
static bool oui_non(int v) { return v == 0 || v == 1; }

// The yes/no answer after a question the caller has written: 0 yes, 1 no.
static int demander_oui_non(void)
{
    const Invite invite = {"", "\t Veuillez entrer un choix valide ! \n", ERREUR_PUIS_VIDAGE, false};
    return demander_entier(invite, oui_non);
}

void affichUnClient(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogique)
{
    int numC = demander_numero("\tVeuillez entrer le numéro du client à rechercher\n",
                               "\t Veuillez entrez un numéro valide !\n");
    int i = trouver_index_client(numC, tNumClient, tLogique);
    if (i == -1) {
        sortie("\t Client introuvable\n");
        return;
    }
    sortie("\t NumClient\t Cagnotte\t Etat\n");
    ecrire_ligne_client(tNumClient[i], tCagnotte[i], tSus[i]);
}

static const char ENTETE_CLIENTS[] = "\t Liste des clients\n"
                                    "\t NumClient\t Cagnotte\t Etat\n";
static const char FIN_CLIENTS[] = "\t Fin de la liste !\n";

// The listing's text, made once for the register it shows
// (textes_gardes.h; what making it at every call costs: bench/README.md,
// "Les textes gardés").
void affichClients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogique)
{
    if (tLogique > CAPACITE) {
        // More entries than a table holds: nothing is kept.
        sortie("%s", ENTETE_CLIENTS);
        for (int i = 0; i < tLogique; i++)
            ecrire_ligne_client(tNumClient[i], tCagnotte[i], tSus[i]);
        sortie("%s", FIN_CLIENTS);
        return;
    }
    ListeGardee &liste = liste_clients_gardee;
    const unsigned long long generation = generation_table(TABLE_CLIENTS);
    // Same rule as in affichArticles, but with the clients' own generation: a change to the
    // articles leaves this text in use.
    if (!liste.gardee || liste.generation != generation) {
        char *p = poser_morceaux(liste.texte, ENTETE_CLIENTS);
        for (int i = 0; i < tLogique; i++)
            p = poser_ligne_client(p, tNumClient[i], tCagnotte[i], tSus[i]);
        // The closing line is part of the kept text, so it has to be added before the length is
        // measured.
        p = poser_morceaux(p, FIN_CLIENTS);
        liste.longueur = static_cast<size_t>(p - liste.texte);
        liste.generation = generation;
        liste.gardee = true;
    }
    sortie_octets(liste.texte, liste.longueur);
}

// A number already taken is reported but still left in *numC, and nothing is returned to say so:
// the caller learns of it only by searching the table itself.
void affichAjoutClient(const int tNumClient[], int tLogique, int *numC)
{
    *numC = demander_numero("\t Veuillez entrer le numéro du nouveau client\n", "Entrez un numéro valide !\n");
    if (trouver_index_client(*numC, tNumClient, tLogique) != -1)
        erreur("\t /!/ Client déjà existant. /!/\n");
}

void affichModifClient(const int tNumClient[], int tSus[], int tLogique)
{
    int numC = demander_numero("\tEntrez le numéro du client : ", "\t Entrez une valeur valide ! \n");
    int i = trouver_index_client(numC, tNumClient, tLogique);
    if (i == -1) {
        // CLIENT_ABSENT is itself the format, with a single %d, so each use must pass exactly one
        // int.
        sortie(CLIENT_ABSENT, numC);
        return;
    }
    // 0 is an active balance, anything else a suspended one, and the question offers the opposite
    // state. With tSus[i] at 1 and the answer 0 (yes), the state goes back to 0; the answer 1 (no)
    // falls through to the last message with nothing changed.
    if (tSus[i] == 0) {
        sortie("\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non = 1 )\n ");
        if (demander_oui_non() == 0) {
            // Goes through changer_suspension instead of writing tSus[i] here, since a plain write
            // would give affichClients no sign that its kept text is out of date.
            changer_suspension(tSus, i, 1);
            sortie("\t La cagnotte est maintenant suspendu\n");
            return;
        }
    } else {
        sortie("\t La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n",
               tNumClient[i]);
        if (demander_oui_non() == 0) {
            changer_suspension(tSus, i, 0);
            sortie("\t La cagnotte n'est plus suspendu\n");
            return;
        }
    }
    sortie("\t La cagnotte n'a pas été changé. Au revoir ! \n");
}

void suppressionClient(int tNumClient[], float tCagnotte[], int tSus[], int *tLogique)
{
    int numC = demander_numero("\tEntrez le numéro du client : ", "\t Entrez une valeur valide ! \n");
    int index = trouver_index_client(numC, tNumClient, *tLogique);
    if (index == -1) {
        sortie(CLIENT_ABSENT, numC);
        return;
    }
    sortie("\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n");
    // Nothing has been touched up to this point, so a refusal can simply return.
    if (demander_oui_non() == 1) {
        sortie("\t Le client %d n'a pas été supprimé.\n", numC);
        return;
    }
    // Gets the count by address because the table loses a row. The index was found before the
    // question and still holds, as nothing in between alters the table.
    supprimer_client(tNumClient, tCagnotte, tSus, tLogique, index);
    // Names the client by the number typed in: after the removal, tNumClient[index] can no longer
    // be relied on to be that client.
    sortie("Le client %d a été supprimé.\n", numC);
}

// --------------------------------------------------------- password change

static bool decalage_valide(int v) { return v >= 0; }

void affichModifMDP(void)
{
    // One byte more than a password may hold: a longer word is measured
    // whole but never stored past the buffer.
    char newMDP[MDP_MAX + 1], confirmMDP[MDP_MAX + 1];
    size_t longueur = 0, longueurConfirm = 0;

    sortie("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n"
           "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n");
    const Invite confirmation = {"", "/!/ Entrez une valeur valide /!/", ERREUR_PUIS_VIDAGE, false};
    // oui_non lets only 0 and 1 through, so going past this test means a yes.
    if (demander_entier(confirmation, oui_non) == 1) {
        sortie("\t Vous quittez le menu de modification du mot de passe.\n");
        return;
    }
    // A word read fails only at the end of input, which stops the program,
    // so the entries need no retry of their own.
    sortie("Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t");
    saisir_mot_secret(newMDP, sizeof newMDP, &longueur);
    // Refused before the second entry is asked for. A word of MDP_MAX characters passes; one more
    // is refused, and from here on the first entry is known to be held whole in its buffer.
    if (longueur > MDP_MAX) {
        sortie("\t /!/ Mot de passe trop long /!/ \n");
        return;
    }
    sortie("Veuillez entrer à nouveau le mot de passe.\n\t");
    saisir_mot_secret(confirmMDP, sizeof confirmMDP, &longueurConfirm);
    const Invite invite_decalage = {"\t Veuillez entrer le nouveau décalage\n", "\t Veuillez entrer un nombre valide : ",
                                    ERREUR_PUIS_VIDAGE, false};
    // The shift is asked for even when the two entries differ, since they are compared only in
    // verifModifMDP. 0 is accepted, negative numbers are not.
    int decalage = demander_entier(invite_decalage, decalage_valide);
    // A second entry longer than the buffer is longer than the first, so the
    // comparison stops at the lengths and never reads past what was stored.
    int verif = verifModifMDP(newMDP, longueur, confirmMDP, longueurConfirm, decalage);
    // One message covers every failure, so differing entries and other errors look the same to the
    // user.
    if (verif == 0)
        sortie("\t Mot de passe modifié !\n");
    else
        sortie("\t/!/ Erreur lors du changement de mot de passe. /!/\n");
}
