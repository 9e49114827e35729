#include "client.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/io/conversions.h"
#include "app/io/sortie.h"
#include "table_fichier.h"

const char CHEMIN_CLIENTS[] = "donnee/client.txt";

// The register's file: each line as "%d %.2f %d\n" would write it, the
// number, the kitty and the flag.
static const TableFichier REGISTRE = {
    TABLE_CLIENTS,
    CHEMIN_CLIENTS,
    "dfd",
    {"", " ", " ", "\n"},
    Libelles{"Le client", "le client"},
    "Le registre des clients n'a pu être relu en entier : vos changements n'y sont pas enregistrés.\n",
    signaler_fopen,
};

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
    Enregistrements lus;
    const int n = charger_table(REGISTRE, &lus, tPhysique);
    depuis_enregistrements(lus, tNumClient, tCagnotte, tSus);
    return n;
}

int sauvegarde_clients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient)
{
    Enregistrements miens;
    vers_enregistrements(tNumClient, tCagnotte, tSus, tLogClient, &miens);
    return sauvegarder_table(REGISTRE, miens) == TABLE_ENREGISTREE ? 0 : -1;
}

// Whether a kitty is written as a negative amount ("-0.00" is not one).
static bool ecrite_negative(float cagnotte)
{
    std::string texte;
    ajouter_morceaux(&texte, cagnotte);
    return texte[0] == '-' && texte != "-0.00";
}

Cagnotte enregistrer_cagnotte(int numClient, float cagnotteChargee, const int tNumClient[], const float tCagnotte[],
                         const int tSus[], int tLogClient)
{
    // Onto the register as it stands, only this client's kitty changes, on
    // the first record of its number.
    float finale = 0;
    int j = -1;
    const Fusion sa_cagnotte = [&](const Enregistrements &miens, Enregistrements *fichier, bool partiel) {
        if (partiel) {
            erreur("Le registre des clients n'a pu être relu en entier : la cagnotte du client %d n'est pas "
                   "enregistrée.\n",
                   numClient);
            return false;
        }
        j = trouver_index_client(numClient, fichier->cle, fichier->n);
        const int i = trouver_index_client(numClient, miens.cle, miens.n);
        if (j == -1 || i == -1) {
            erreur("Le client %d n'est plus au registre : sa cagnotte n'est pas enregistrée.\n", numClient);
            return false;
        }
        finale = static_cast<float>(miens.champ[i][0]);
        const float ecrite = static_cast<float>(fichier->champ[j][0]);
        fichier->champ[j][0] = cagnotte_fusionnee(cagnotteChargee, finale, ecrite);
        return true;
    };
    const ApresFusion avertir = [&](const Enregistrements &ecrit) {
        // What another session spent of the same kitty meanwhile.
        const float cagnotte = static_cast<float>(ecrit.champ[j][0]);
        if (ecrite_negative(cagnotte) && !ecrite_negative(finale))
            erreur("Attention : la cagnotte du client %d est négative (%.2f euros) : elle a servi dans une autre "
                   "session en même temps.\n",
                   numClient, cagnotte);
    };
    Enregistrements miens;
    vers_enregistrements(tNumClient, tCagnotte, tSus, tLogClient, &miens);
    switch (sauvegarder_table(REGISTRE, miens, sa_cagnotte, avertir)) {
    case TABLE_ENREGISTREE:
        return CAGNOTTE_ENREGISTREE;
    case TABLE_LAISSEE:
        return CAGNOTTE_LAISSEE;
    default:
        return CAGNOTTE_NON_ENREGISTREE;
    }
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
