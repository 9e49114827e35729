// The client register and its file, the two table lookups, and the basket
// logic of the client interface.
#ifndef BOUTIQUE_CLIENT_H
#define BOUTIQUE_CLIENT_H

#include "tables.h"

extern const char CHEMIN_CLIENTS[];

int charger_clients(int tNumClient[], float tCagnotte[], int tSus[], int tPhysique);
// The manager's save of the register: onto the file as it stands, what this
// session deleted, changed and added (see fusion.h). 0 saved; -1 not saved,
// the file keeping its former content.
int sauvegarde_clients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogClient);
// A client's save: in the register as the file holds it now, only that
// client's kitty changes, by what this run changed it since its load
// (`cagnotteChargee`). The kitty is saved; or not, the file keeping its
// former content (the failure said, the caller says what it keeps); or left
// unsaved because the client is no longer in the register, or the register
// could not be read again whole, which is said.
enum Cagnotte { CAGNOTTE_ENREGISTREE, CAGNOTTE_NON_ENREGISTREE, CAGNOTTE_LAISSEE };
Cagnotte enregistrer_cagnotte(int numClient, float cagnotteChargee, const int tNumClient[], const float tCagnotte[],
                         const int tSus[], int tLogClient);

// Index of the first of the first `tLogique` entries equal to the key, or -1.
int trouver_index_article(int reference, const int tRef[], int tLogique);
int trouver_index_client(int numClient, const int tNumClient[], int tLogique);

// Removes the first basket line holding `reference` and takes its kitty share
// back from the client. The basket and the kitty stay as they are when no line
// holds the reference; the kitty stays when the client is not in the register.
void supprimer_article(int tPanier[], int tQuantite[], int *tLogPanier, int reference, int numClient,
                       const int tNumClient[], int tLogClient, const int tRef[], const float tPrixUnitaire[],
                       float tCagnotte[]);

// Client `clientIndex` of the register now has the kitty balance `cagnotte`:
// every kitty change of the client interface is made here (see tables.h).
void poser_cagnotte(float tCagnotte[], int clientIndex, float cagnotte);

// The kitty balance after a change of `montant` euros of basket price: a tenth
// of it, worked out in double and rounded back to the float balance. A change
// that would take the balance out of the float range is not made.
float cagnotte_apres(float cagnotte, float montant);
// The kitty of the file moved by what a client's session changed of it,
// from `chargee` to `finale`, worked out in double and rounded once to the
// float balance; the file's own where that would leave the float range.
float cagnotte_fusionnee(float chargee, float finale, float fichier);

#endif
