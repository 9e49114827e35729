// The client register and its file, the two table lookups, and the basket
// logic of the client interface.
#ifndef BOUTIQUE_CLIENT_H
#define BOUTIQUE_CLIENT_H

// Capacity of every table: catalogue, client register and basket.
const int CAPACITE = 100;

extern const char CHEMIN_CLIENTS[];

int charger_clients(int tNumClient[], float tCagnotte[], int tSus[], int tPhysique);
// 0 saved; -1 not saved, the file keeping its former content.
int sauvegarde_clients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient);

// Index of the first of the first `tLogique` entries equal to the key, or -1.
int trouver_index_article(int reference, const int tRef[], int tLogique);
int trouver_index_client(int numClient, const int tNumClient[], int tLogique);

// Removes the first basket line holding `reference` and takes its kitty share
// back from the client. The basket and the kitty stay as they are when no line
// holds the reference; the kitty stays when the client is not in the register.
void supprimer_article(int tPanier[], int tQuantite[], int *tLogPanier, int reference, int numClient,
                       const int tNumClient[], int tLogClient, const int tRef[], const float tPrixUnitaire[],
                       float tCagnotte[]);

// The kitty balance after a change of `montant` euros of basket price: a tenth
// of it, worked out in double and rounded back to the float balance.
float cagnotte_apres(float cagnotte, float montant);

#endif
