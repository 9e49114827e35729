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

#endif
