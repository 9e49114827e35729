#include "client.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "../io/chargement.h"
#include "../io/disque.h"
#include "../io/refus.h"
#include "../io/verrou.h"
#include "../io/sortie.h"

const char CHEMIN_CLIENTS[] = "donnee/client.txt";

// What the last load of the client file read: the digest of its bytes,
// when they could be read whole.
static bool empreinte_connue = false;
static uint64_t empreinte_chargee = 0;

// The load, which may report that the file cannot be opened.
static int lire_registre(int tNumClient[], float tCagnotte[], int tSus[], int tPhysique, bool signaler)
{
    empreinte_connue = false;
    FichierDonnees f;
    if (!ouvrir_donnees(&f, CHEMIN_CLIENTS, signaler))
        return 0;
    int n = 0;
    int entiers[2];
    float cagnotte;
    while (lire_enregistrement(&f, "dfd", entiers, &cagnotte)) {
        if (n == tPhysique) {
            signaler_plein(&f);
            break;
        }
        tNumClient[n] = entiers[0];
        tCagnotte[n] = cagnotte;
        tSus[n] = entiers[1];
        n++;
    }
    empreinte_connue = f.lecteur.erreur == 0 && empreinte_descripteur(f.fd, &empreinte_chargee);
    return fermer_donnees(&f, n);
}

int charger_clients(int tNumClient[], float tCagnotte[], int tSus[], int tPhysique)
{
    return lire_registre(tNumClient, tCagnotte, tSus, tPhysique, true);
}

// Whether another run may have written the file since this run loaded it.
// A file whose load was refused is left to the save, which fails.
static bool registre_change(void)
{
    return !sauvegardes_refusees(CHEMIN_CLIENTS) &&
           !(empreinte_connue && fichier_inchange(CHEMIN_CLIENTS, empreinte_chargee));
}

static int ecrire_registre(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient)
{
    // Each line as "%d %.2f %d\n" would write it.
    std::string texte;
    for (int i = 0; i < tLogClient; i++)
        ajouter_morceaux(&texte, tNumClient[i], " ", tCagnotte[i], " ", tSus[i], "\n");
    int r = ecrire_fichier_atomique(CHEMIN_CLIENTS, texte.data(), texte.size(), MODE_HERITE);
    if (r != 0) {
        signaler_fopen(CHEMIN_CLIENTS, r);
        return -1;
    }
    return 0;
}

// The k-th record of a number in `tNumClient` takes the kitty of its k-th
// record in the register as the file holds it, where there is one.
static void reprendre_cagnottes(const int tNumClient[], float tCagnotte[], int tLogClient, const int tNumFichier[],
                                const float tCagnotteFichier[], int tLogFichier)
{
    for (int i = 0; i < tLogClient; i++) {
        int rang = 0;
        for (int j = 0; j < i; j++)
            rang += tNumClient[j] == tNumClient[i];
        for (int j = 0; j < tLogFichier; j++)
            if (tNumFichier[j] == tNumClient[i] && rang-- == 0) {
                tCagnotte[i] = tCagnotteFichier[j];
                break;
            }
    }
}

int sauvegarde_clients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient)
{
    int verrou = verrouiller_dossier_de(CHEMIN_CLIENTS);
    float tCagnotteEcrite[CAPACITE];
    std::copy(tCagnotte, tCagnotte + tLogClient, tCagnotteEcrite);
    if (registre_change()) {
        // The manager never changes a kitty: those of the file as it stands
        // now, which the clients' sessions may have changed, are kept.
        int tNumFichier[CAPACITE], tSusFichier[CAPACITE];
        float tCagnotteFichier[CAPACITE];
        int n = lire_registre(tNumFichier, tCagnotteFichier, tSusFichier, CAPACITE, false);
        reprendre_cagnottes(tNumClient, tCagnotteEcrite, tLogClient, tNumFichier, tCagnotteFichier, n);
    }
    int r = ecrire_registre(tNumClient, tCagnotteEcrite, tSus, tLogClient);
    deverrouiller(verrou);
    return r;
}

int enregistrer_cagnotte(int numClient, float cagnotteChargee, const int tNumClient[], const float tCagnotte[],
                         const int tSus[], int tLogClient)
{
    int verrou = verrouiller_dossier_de(CHEMIN_CLIENTS);
    int r = 0;
    if (!registre_change()) {
        r = ecrire_registre(tNumClient, tCagnotte, tSus, tLogClient);
    } else {
        // Only this client's kitty changes in the register as it stands now.
        int tNumFichier[CAPACITE], tSusFichier[CAPACITE];
        float tCagnotteFichier[CAPACITE];
        int n = lire_registre(tNumFichier, tCagnotteFichier, tSusFichier, CAPACITE, false);
        int j = trouver_index_client(numClient, tNumFichier, n);
        int i = trouver_index_client(numClient, tNumClient, tLogClient);
        if (sauvegardes_refusees(CHEMIN_CLIENTS)) {
            // The file can no longer be read: the save fails with the cause.
            r = ecrire_registre(tNumFichier, tCagnotteFichier, tSusFichier, n);
        } else if (j == -1 || i == -1) {
            erreur("Le client %d n'est plus au registre : sa cagnotte n'est pas enregistrée.\n", numClient);
            r = 1;
        } else {
            // Where another session changed the kitty too, both changes count.
            float finale = tCagnotte[i];
            float &cagnotte = tCagnotteFichier[j];
            cagnotte = cagnotte == cagnotteChargee ? finale : cagnotte_ajoutee(cagnotte, finale - cagnotteChargee);
            r = ecrire_registre(tNumFichier, tCagnotteFichier, tSusFichier, n);
        }
    }
    deverrouiller(verrou);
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

float cagnotte_ajoutee(float cagnotte, float variation)
{
    return borner(cagnotte, static_cast<double>(cagnotte) + static_cast<double>(variation));
}

void supprimer_article(int tPanier[], int tQuantite[], int *tLogPanier, int reference, int numClient,
                       const int tNumClient[], int tLogClient, const int tRef[], const float tPrixUnitaire[],
                       float tCagnotte[])
{
    int j = trouver_index_article(reference, tPanier, *tLogPanier);
    if (j == -1)
        return;
    int quantite = tQuantite[j];
    for (int m = j; m < *tLogPanier - 1; m++) {
        tPanier[m] = tPanier[m + 1];
        tQuantite[m] = tQuantite[m + 1];
    }
    (*tLogPanier)--;

    // Basket lines only hold references found in the catalogue, whose unused
    // entries are never matched before the used ones.
    int articleIndex = trouver_index_article(reference, tRef, CAPACITE);
    int clientIndex = trouver_index_client(numClient, tNumClient, tLogClient);
    if (articleIndex == -1 || clientIndex == -1)
        return;
    float montantTotal = static_cast<float>(quantite) * tPrixUnitaire[articleIndex];
    tCagnotte[clientIndex] = cagnotte_apres(tCagnotte[clientIndex], -montantTotal);
}
