/*
 * Moves the catalogue between its text file and four parallel arrays, applies the manager's
 * changes to the catalogue and the client register, and checks or writes the password file. Loads
 * and saves pass through an Enregistrements, the form in which table_fichier.h reads, merges and
 * writes a table. One index means the same entry in every array of a table, so a change touches
 * the arrays together and then tells tables.h, which keeps the merge's origins and the generation
 * in step. A password is compared in its ciphered form: the word given is ciphered, the stored one
 * is left as read.
 */
#include "responsable.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/io/conversions.h"
#include "app/io/disque.h"
#include "app/io/donnees.h"
#include "app/io/lecteur.h"
#include "app/io/sortie.h"
#include "fusion.h"
#include "table_fichier.h"
// Each change of a table first calls its screen, which reads and checks the
// values (affichAjoutArticle ...): the logic includes the screens by design.
#include "app/interface/interface_resp.h"

const char CHEMIN_ARTICLES[] = "donnee/articles.txt";
const char CHEMIN_MDP[] = "donnee/mdp.txt";

// What a failed look at, read or save of the catalogue says.
static void signaler_catalogue(const char *, int)
{
    erreur("\n Problème ouverture ficher\n");
}

// The catalogue's file: each line as "\t %d\t  %.2f\t %.2f\t %.2f\n" would
// write it, the reference, the weight, the volume and the price.
static const TableFichier CATALOGUE = {
    TABLE_ARTICLES,
    CHEMIN_ARTICLES,
    "dfff",
    {"\t ", "\t  ", "\t ", "\t ", "\n"},
    Libelles{"L'article", "l'article"},
    "Le catalogue n'a pu être relu en entier : vos changements n'y sont pas enregistrés.\n",
    signaler_catalogue,
};

// The catalogue as the merge sees it: the reference, then the weight, the
// volume and the price.
static void vers_enregistrements(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[],
                                 int n, Enregistrements *e)
{
    e->n = n;
    e->nb_champs = 3;
    for (int i = 0; i < n; i++) {
        e->cle[i] = tRef[i];
        // A float widened to double keeps its exact value, so a finite field that was not touched
        // compares equal in the merge, and the cast in depuis_enregistrements gives the same float
        // back.
        e->champ[i][0] = tPoids[i];
        e->champ[i][1] = tVol[i];
        e->champ[i][2] = tPrix[i];
    }
}

static void depuis_enregistrements(const Enregistrements &e, int tRef[], float tPoids[], float tVol[], float tPrix[])
{
    for (int i = 0; i < e.n; i++) {
        tRef[i] = e.cle[i];
        tPoids[i] = static_cast<float>(e.champ[i][0]);
        tVol[i] = static_cast<float>(e.champ[i][1]);
        tPrix[i] = static_cast<float>(e.champ[i][2]);
    }
}

int chargementArticles(int tRef[], float tPoids[], float tVol[], float tPrix[], int tPhysique)
{
    Enregistrements lus;
    // charger_table returns the count it leaves in lus.n, 0 when the open failed, so the copy
    // below then writes nothing and the caller's arrays keep their content.
    const int n = charger_table(CATALOGUE, &lus, tPhysique);
    depuis_enregistrements(lus, tRef, tPoids, tVol, tPrix);
    return n;
}

int sauvegardArticles(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique)
{
    Enregistrements miens;
    vers_enregistrements(tRef, tPoids, tVol, tPrix, tLogique, &miens);
    // A merge that left the file as it stands and a write that failed both become -1.
    return sauvegarder_table(CATALOGUE, miens) == TABLE_ENREGISTREE ? 0 : -1;
}

// ------------------------------------------------- catalogue and register

int ajouterArticle(int tRef[], float tPoids[], float tVol[], float tPrix[], int *tLogique, int tPhysique, int ref,
                   float poids, float volume, float prix)
{
    int position = *tLogique;
    affichAjoutArticle(&ref, &poids, &volume, &prix, tRef, position);
    // The new entry would go at index position: with tPhysique 100, 99 is accepted and 100
    // refused, before anything is written.
    if (position >= tPhysique) {
        erreur("Tableau plein !");
        return -2;
    }
    if (trouver_index_article(ref, tRef, position) != -1) {
        erreur("\t /!/ Article déjà existant. /!/ \n");
        return -1;
    }
    tRef[position] = ref;
    tPoids[position] = poids;
    tVol[position] = volume;
    tPrix[position] = prix;
    *tLogique = position + 1;
    entree_ajoutee(TABLE_ARTICLES);
    return 0;
}

void rechercheRefArticle(const int tRef[], int ref, int *index, int tLogique)
{
    *index = trouver_index_article(ref, tRef, tLogique);
    if (*index == -1)
        erreur("\t Article non trouvé.\n");
}

void supprimerArticle(int tRef[], float tPoids[], float tVol[], float tPrix[], int *tLogique)
{
    int ref = 0, index;
    affichSupprimerArticle(&ref);
    rechercheRefArticle(tRef, ref, &index, *tLogique);
    if (index == -1)
        return;
    // With 5 entries, removing index 1 moves entries 2 to 4 down to 1 to 3 in all four arrays and
    // leaves a count of 4.
    retirer_de_table(TABLE_ARTICLES, index, tLogique, tRef, tPoids, tVol, tPrix);
}

void modifierArticle(const int tRef[], float tPoids[], float tVol[], float tPrix[], int tLogique)
{
    int ref = 0, index;
    float poids = 0, volume = 0, prix = 0;
    // All four values are asked before the reference is looked up.
    affichModifierArticle(&ref, &poids, &volume, &prix);
    rechercheRefArticle(tRef, ref, &index, tLogique);
    if (index == -1)
        return;
    tPoids[index] = poids;
    tVol[index] = volume;
    tPrix[index] = prix;
    // The entry keeps its place and its key, so its origin stands; the merge finds the new values
    // by comparing them with the loaded ones.
    entree_changee(TABLE_ARTICLES);
}

void ajouterClient(int tNumClient[], float tCagnotte[], int tSus[], int *tLogique)
{
    int numC = 0;
    // The screen has already refused a number that is there.
    affichAjoutClient(tNumClient, *tLogique, &numC);
    if (trouver_index_client(numC, tNumClient, *tLogique) != -1)
        return;
    // No physical size is passed here, so the three arrays must have room for CAPACITE entries.
    if (*tLogique >= CAPACITE) {
        erreur("Tableau plein !");
        return;
    }
    tNumClient[*tLogique] = numC;
    tCagnotte[*tLogique] = 0;
    tSus[*tLogique] = 0;
    (*tLogique)++;
    entree_ajoutee(TABLE_CLIENTS);
}

void changer_suspension(int tSus[], int index, int suspendu)
{
    tSus[index] = suspendu;
    entree_changee(TABLE_CLIENTS);
}

void supprimer_client(int tNumClient[], float tCagnotte[], int tSus[], int *tLogique, int index)
{
    retirer_de_table(TABLE_CLIENTS, index, tLogique, tNumClient, tCagnotte, tSus);
}

// ------------------------------------------------------------ password file

static char decaler(char octet, int base, long long decalage)
{
    // The sum is wide enough never to overflow; the remainder keeps its sign.
    long long r = (decalage + (octet - base)) % 26;
    // 'y' with a shift of 3 gives (3 + 24) % 26 = 1, hence 'b'. 'b' with a shift of -3 gives -2,
    // hence '_', two below 'a'.
    return static_cast<char>(base + r);
}

void chiffrementCesar(char *mdp, size_t longueur, int decalage)
{
    for (size_t i = 0; i < longueur; i++) {
        // As a signed char, a byte above 127 is negative on every platform and falls outside both
        // ranges, so the bytes of accented letters in UTF-8 stay as they are.
        signed char c = static_cast<signed char>(mdp[i]);
        if (c >= 'a' && c <= 'z')
            mdp[i] = decaler(c, 'a', decalage);
        else if (c >= 'A' && c <= 'Z')
            mdp[i] = decaler(c, 'A', decalage);
    }
}

void dechiffrerCesar(char *texte, size_t longueur, int decalage)
{
    // The shift goes forward here too and undoes nothing: decodageMDP needs it that way to cipher
    // the word typed before comparing it.
    chiffrementCesar(texte, longueur, decalage);
}

int decodageMDP(char *mdpEnter, size_t longueur)
{
    int fd;
    if (ouvrir_pour_charger(CHEMIN_MDP, &fd))
        return -1;
    Lecteur l;
    lecteur_sur_fd(&l, fd, nullptr);
    char chiffre[MDP_MAX];
    size_t longueur_chiffre = 0;
    int decalage = 0;
    // A stored word longer than MDP_MAX counts as a bad format, so it is not compared on its first
    // bytes alone.
    bool lu = lecteur_mot(&l, chiffre, sizeof chiffre, &longueur_chiffre) == LECTURE_OK &&
              longueur_chiffre <= MDP_MAX && lecteur_entier(&l, &decalage) == LECTURE_OK;
    close(fd);
    // The read error is noted against the path, where ecrire_mot_de_passe finds it through
    // cause_du_refus.
    if (l.erreur != 0)
        refuser_sauvegardes(CHEMIN_MDP, Cause{l.erreur}, nullptr);
    if (!lu || l.erreur != 0)
        return -1;
    size_t garde = longueur < MDP_MAX ? longueur : MDP_MAX;
    dechiffrerCesar(mdpEnter, garde, decalage);
    // The lengths are compared first: a 25-byte word whose first 20 bytes match is refused, and
    // memcmp only runs when garde is the whole length of both words.
    if (longueur != longueur_chiffre || memcmp(mdpEnter, chiffre, garde) != 0)
        return -2;
    return 0;
}

int verifModifMDP(char *mdp, size_t longueur, const char *confirmMDP, size_t longueurConfirm, int decalage)
{
    if (longueur != longueurConfirm || memcmp(mdp, confirmMDP, longueur) != 0) {
        erreur("\tLes mot de passe ne sont pas identiques !\n");
        return -1;
    }
    return enregistrerMotDePasse(mdp, longueur, decalage);
}

// The password file written in place of the former one, or created where
// there is none.
static EcritureMotDePasse ecrire_mot_de_passe(char *mdp, size_t longueur, int decalage, bool creation)
{
    std::string texte(mdp, longueur);
    chiffrementCesar(&texte[0], texte.size(), decalage);
    std::string contenu = texte;
    // The file holds the ciphered word, a space and the shift: "abc" with 3 gives "def 3", which
    // decodageMDP reads back as a word, then an integer.
    ajouter_morceaux(&contenu, " ", decalage);
    // A password file that this run could not read whole is never replaced.
    const Cause refus = cause_du_refus(CHEMIN_MDP);
    const Cause r = refus      ? refus
                    : creation ? creer_fichier_exclusif(CHEMIN_MDP, contenu.data(), contenu.size(), 0600)
                               : ecrire_fichier_atomique(CHEMIN_MDP, contenu.data(), contenu.size(), 0600);
    if (r) {
        // Only an EEXIST met by the creation itself means that a password file is there; !refus
        // leaves out an earlier refusal. No message is written in this case, the result alone
        // tells the caller.
        if (!refus && creation && r == Cause{EEXIST})
            return MOT_DE_PASSE_DEJA_LA;
        erreur("Erreur lors de l'ouverture du fichier.\n");
        return MOT_DE_PASSE_NON_ECRIT;
    }
    memcpy(mdp, texte.data(), longueur);
    return MOT_DE_PASSE_ECRIT;
}

int enregistrerMotDePasse(char *mdp, size_t longueur, int decalage)
{
    return ecrire_mot_de_passe(mdp, longueur, decalage, false) == MOT_DE_PASSE_ECRIT ? 0 : -1;
}

EcritureMotDePasse creerMotDePasse(char *mdp, size_t longueur, int decalage)
{
    return ecrire_mot_de_passe(mdp, longueur, decalage, true);
}
