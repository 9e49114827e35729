#include "client.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/io/chargement.h"
#include "app/io/disque.h"
#include "app/io/sortie.h"
#include "app/io/verrou.h"
#include "fusion.h"

const char CHEMIN_CLIENTS[] = "donnee/client.txt";

// The records of `f`, up to `tPhysique`: how many were stored. `*plein`
// tells whether a record came past them.
static int lire_clients(FichierDonnees *f, int tNumClient[], float tCagnotte[], int tSus[], int tPhysique,
                        bool *plein)
{
    int n = 0;
    int entiers[2];
    float cagnotte;
    *plein = false;
    while (lire_enregistrement(f, "dfd", entiers, &cagnotte)) {
        if (n == tPhysique) {
            *plein = true;
            break;
        }
        tNumClient[n] = entiers[0];
        tCagnotte[n] = cagnotte;
        tSus[n] = entiers[1];
        n++;
    }
    return n;
}

// The register as the merge sees it: the number, then the kitty and the flag.
static void vers_enregistrements(const int tNumClient[], const float tCagnotte[], const int tSus[], int n,
                                 Enregistrements *e)
{
    e->n = n;
    e->nb_champs = 2;
    for (int i = 0; i < n; i++) {
        e->cle[i] = tNumClient[i];
        e->champ[i][0] = tCagnotte[i];
        e->champ[i][1] = tSus[i];
        e->champ[i][2] = 0;
    }
}

static void depuis_enregistrements(const Enregistrements &e, int tNumClient[], float tCagnotte[], int tSus[])
{
    for (int i = 0; i < e.n; i++) {
        tNumClient[i] = e.cle[i];
        tCagnotte[i] = static_cast<float>(e.champ[i][0]);
        tSus[i] = static_cast<int>(e.champ[i][1]);
    }
}

int charger_clients(int tNumClient[], float tCagnotte[], int tSus[], int tPhysique)
{
    FichierDonnees f;
    int n = 0;
    if (ouvrir_donnees(&f, CHEMIN_CLIENTS)) {
        bool plein;
        n = lire_clients(&f, tNumClient, tCagnotte, tSus, tPhysique, &plein);
        if (plein)
            signaler_plein(&f);
        n = fermer_donnees(&f, n);
    }
    Enregistrements lus;
    vers_enregistrements(tNumClient, tCagnotte, tSus, n, &lus);
    table_chargee(TABLE_CLIENTS, lus);
    return n;
}

// Under the lock, the look at the register as it stands (see relire).
static Relecture relire_registre(int tNumClient[], float tCagnotte[], int tSus[], int *n)
{
    *n = 0;
    return relire(
        CHEMIN_CLIENTS,
        [&](FichierDonnees *f) {
            bool plein = false;
            *n = lire_clients(f, tNumClient, tCagnotte, tSus, CAPACITE, &plein);
            return plein;
        },
        signaler_fopen);
}

static int ecrire_registre(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient)
{
    // Each line as "%d %.2f %d\n" would write it.
    std::string texte;
    for (int i = 0; i < tLogClient; i++)
        ajouter_morceaux(&texte, tNumClient[i], " ", tCagnotte[i], " ", tSus[i], "\n");
    int r = ecrire_fichier_atomique(CHEMIN_CLIENTS, texte.data(), texte.size(), MODE_HERITE, garde_du_verrou());
    if (r != 0 && r != ECHEC_VERROU_PERDU)
        signaler_fopen(CHEMIN_CLIENTS, r);
    return r == 0 ? 0 : -1;
}

// Under the lock: the register as this run holds it where the file is as
// its load read it; else the file read again with this session's changes
// on it.
static int enregistrer_registre(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient)
{
    int tNumFichier[CAPACITE], tSusFichier[CAPACITE], n;
    float tCagnotteFichier[CAPACITE];
    Relecture relu = relire_registre(tNumFichier, tCagnotteFichier, tSusFichier, &n);
    if (relu == INCHANGE)
        return ecrire_registre(tNumClient, tCagnotte, tSus, tLogClient);
    if (relu == RELU_EN_PARTIE)
        erreur("Le registre des clients n'a pu être relu en entier : vos changements n'y sont pas enregistrés.\n");
    if (relu != RELU)
        return -1;
    Enregistrements miens, fichier;
    vers_enregistrements(tNumClient, tCagnotte, tSus, tLogClient, &miens);
    vers_enregistrements(tNumFichier, tCagnotteFichier, tSusFichier, n, &fichier);
    fusionner(TABLE_CLIENTS, miens, Libelles{"Le client", "le client"}, &fichier);
    depuis_enregistrements(fichier, tNumFichier, tCagnotteFichier, tSusFichier);
    return ecrire_registre(tNumFichier, tCagnotteFichier, tSusFichier, fichier.n);
}

int sauvegarde_clients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient)
{
    int verrou = prendre_verrou(CHEMIN_CLIENTS);
    int r;
    do
        r = enregistrer_registre(tNumClient, tCagnotte, tSus, tLogClient);
    while (reprendre_verrou(CHEMIN_CLIENTS, &verrou));
    rendre_verrou(verrou);
    return r;
}

// Whether a kitty is written as a negative amount ("-0.00" is not one).
static bool ecrite_negative(float cagnotte)
{
    std::string texte;
    ajouter_morceaux(&texte, cagnotte);
    return texte[0] == '-' && texte != "-0.00";
}

// Under the lock: as enregistrer_registre, where only this client's kitty
// changes, on the first record of its number.
static Cagnotte enregistrer_sa_cagnotte(int numClient, float cagnotteChargee, const int tNumClient[],
                                   const float tCagnotte[], const int tSus[], int tLogClient)
{
    int tNumFichier[CAPACITE], tSusFichier[CAPACITE], n;
    float tCagnotteFichier[CAPACITE];
    Relecture relu = relire_registre(tNumFichier, tCagnotteFichier, tSusFichier, &n);
    if (relu == INCHANGE)
        return ecrire_registre(tNumClient, tCagnotte, tSus, tLogClient) == 0 ? CAGNOTTE_ENREGISTREE
                                                                              : CAGNOTTE_NON_ENREGISTREE;
    if (relu == RELECTURE_ECHOUEE || relu == SAUVEGARDE_REFUSEE)
        return CAGNOTTE_NON_ENREGISTREE;
    if (relu == RELU_EN_PARTIE) {
        erreur("Le registre des clients n'a pu être relu en entier : la cagnotte du client %d n'est pas "
               "enregistrée.\n",
               numClient);
        return CAGNOTTE_LAISSEE;
    }
    int j = trouver_index_client(numClient, tNumFichier, n);
    int i = trouver_index_client(numClient, tNumClient, tLogClient);
    if (j == -1 || i == -1) {
        erreur("Le client %d n'est plus au registre : sa cagnotte n'est pas enregistrée.\n", numClient);
        return CAGNOTTE_LAISSEE;
    }
    const float finale = tCagnotte[i];
    float &cagnotte = tCagnotteFichier[j];
    cagnotte = cagnotte_fusionnee(cagnotteChargee, finale, cagnotte);
    if (ecrire_registre(tNumFichier, tCagnotteFichier, tSusFichier, n) != 0)
        return CAGNOTTE_NON_ENREGISTREE;
    // What another session spent of the same kitty meanwhile.
    if (ecrite_negative(cagnotte) && !ecrite_negative(finale))
        erreur("Attention : la cagnotte du client %d est négative (%.2f euros) : elle a servi dans une autre "
               "session en même temps.\n",
               numClient, cagnotte);
    return CAGNOTTE_ENREGISTREE;
}

Cagnotte enregistrer_cagnotte(int numClient, float cagnotteChargee, const int tNumClient[], const float tCagnotte[],
                         const int tSus[], int tLogClient)
{
    int verrou = prendre_verrou(CHEMIN_CLIENTS);
    Cagnotte r;
    do
        r = enregistrer_sa_cagnotte(numClient, cagnotteChargee, tNumClient, tCagnotte, tSus, tLogClient);
    while (reprendre_verrou(CHEMIN_CLIENTS, &verrou));
    rendre_verrou(verrou);
    return r;
}

int trouver_index_article(int reference, const int tRef[], int tLogique)
{
    for (int i = 0; i < tLogique; i++)
        if (tRef[i] == reference)
            return i;
    return -1;
}

int trouver_index_client(int numClient, const int tNumClient[], int tLogique)
{
    return trouver_index_article(numClient, tNumClient, tLogique);
}

// A balance beyond the float range could be neither kept nor written back
// (the client file would hold "inf"): such a change is not made.
static float borner(float cagnotte, double nouvelle)
{
    if (!(std::fabs(nouvelle) <= FLT_MAX))
        return cagnotte;
    return static_cast<float>(nouvelle);
}

float cagnotte_apres(float cagnotte, float montant)
{
    return borner(cagnotte, static_cast<double>(cagnotte) + 0.1 * static_cast<double>(montant));
}

float cagnotte_fusionnee(float chargee, float finale, float fichier)
{
    return borner(fichier, static_cast<double>(fichier) + (static_cast<double>(finale) - static_cast<double>(chargee)));
}

void supprimer_article(int tPanier[], int tQuantite[], int *tLogPanier, int reference, int numClient,
                       const int tNumClient[], int tLogClient, const int tRef[], const float tPrixUnitaire[],
                       float tCagnotte[])
{
    int j = trouver_index_article(reference, tPanier, *tLogPanier);
    if (j == -1)
        return;
    int quantite = tQuantite[j];
    retirer_entree(j, *tLogPanier, tPanier, tQuantite);
    (*tLogPanier)--;

    // Basket lines only hold references found in the catalogue, whose unused
    // entries are never matched before the used ones.
    int articleIndex = trouver_index_article(reference, tRef, CAPACITE);
    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    if (articleIndex == -1 || clientIndex == -1)
        return;
    float montantTotal = static_cast<float>(quantite) * tPrixUnitaire[articleIndex];
    poser_cagnotte(tCagnotte, clientIndex, cagnotte_apres(tCagnotte[clientIndex], -montantTotal));
}

void poser_cagnotte(float tCagnotte[], int clientIndex, float cagnotte)
{
    tCagnotte[clientIndex] = cagnotte;
    entree_changee(TABLE_CLIENTS);
}
