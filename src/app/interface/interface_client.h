// The client interface: session set-up, menu loop, basket screens, recap and
// checkout.
#ifndef BOUTIQUE_INTERFACE_CLIENT_H
#define BOUTIQUE_INTERFACE_CLIENT_H

// Runs a whole session, from loading the tables to saving the kitty, and returns after menu choice
// 9.
void global_client(void);
// The register must already be loaded. *budget is left untouched when the client wants none, so
// set it to -1 first; the other three results are always written.
void configurer_session_client(const int tNumClient[], int tLogClient, double *budget, float *volumeCoffre,
                               float *chargeMaximale, int *numClient);
// Sets *choix to a value from 0 to 6 or to 9; 0 has no action of its own.
void menu_client(int *choix);
void affiche_client(void);

// Basket operations of the client menu. `budget` is the session budget in
// single precision, -1 when none was set.
void ajouter_article_au_panier(int numClient, const int tRef[], const float tPoids[], const float tVol[],
                               const float tPrixUnitaire[], const int tNumClient[], float tCagnotte[],
                               const int tSus[], int tLogArticle, int tLogClient, float volumeCoffre,
                               float chargeMaximale, int tPanier[], int tQuantite[], int *tLogPanier, float budget);
// Needs a basket with at least one line to ask anything; an empty one gets a message and stays as
// it is.
void supprimer_article_du_panier(int tPanier[], int tQuantite[], int *tLogPanier, float tCagnotte[], int numClient,
                                 const int tNumClient[], int tLogClient, const int tRef[],
                                 const float tPrixUnitaire[]);
// The count is const: a quantity must be above 0, so this cannot be used to remove a line.
void modifier_quantite_article_panier(int tPanier[], int tQuantite[], const int *tLogPanier, float tCagnotte[],
                                      int numClient, const float tPrixUnitaire[], const int tRef[], int tLogClient,
                                      const int tNumClient[]);
// Asks for no confirmation and writes no message; the menu loop reports the result.
void reinitialiser_panier(int tPanier[], int tQuantite[], int *tLogPanier, float tCagnotte[], int numClient,
                          const int tNumClient[], int tLogClient, const int tRef[], const float tPrixUnitaire[]);
// Changes nothing: basket, catalogue and kitty are read to print them.
void affiche_recap_panier(const int tPanier[], int tLogPanier, const int tRef[], const float tPoid[],
                          const float tVol[], const float tPrixUnitaire[], const int tQuantite[],
                          const float tCagnotte[], int numClient, const int tNumClient[], int tLogClient,
                          float volumeCoffre, float chargeMaximale, float budget);

// The checkout: amount due, budget and kitty notices, and the deduction offers.
void quitter_application(const int tPanier[], int tLogPanier, const int tRef[], const float tPrixUnitaire[],
                         const int tQuantite[], float tCagnotte[], int numClient, const int tNumClient[],
                         int tLogClient, float budget, const int tSus[]);
// montant must be 0 or more. An unknown client or an amount above the balance leaves the kitty
// unchanged, with a message as the one sign of it.
void deduire_cagnotte(int numClient, float montant, const int tNumClient[], float tCagnotte[], int tLogClient);

#endif
