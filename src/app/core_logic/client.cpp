#include "client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../io/console.h"
#include "../io/fichier.h"

const char CHEMIN_CLIENTS[] = "donnee/client.txt";

int charger_clients(int tNumClient[], float tCagnotte[], int tSus[], int tPhysique)
{
    FichierDonnees f;
    if (!ouvrir_donnees(&f, CHEMIN_CLIENTS))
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
    fermer_donnees(&f, n);
    return n;
}

int sauvegarde_clients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient)
{
    std::string texte;
    char ligne[128];
    for (int i = 0; i < tLogClient; i++) {
        int n = snprintf(ligne, sizeof ligne, "%d %.2f %d\n", tNumClient[i], tCagnotte[i], tSus[i]);
        texte.append(ligne, static_cast<size_t>(n));
    }
    if (ecrire_fichier_atomique(CHEMIN_CLIENTS, texte.data(), texte.size(), MODE_HERITE) != 0) {
        erreur("fopen: %s\n", strerror(errno));
        return -1;
    }
    return 0;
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
