// The client interface: session set-up, menu loop, basket screens, recap and
// checkout.
#ifndef BOUTIQUE_INTERFACE_CLIENT_H
#define BOUTIQUE_INTERFACE_CLIENT_H

void global_client(void);
void configurer_session_client(const int tNumClient[], int tLogClient, double *budget, float *volumeCoffre,
                               float *chargeMaximale, int *numClient);
void menu_client(int *choix);
void affiche_client(void);

#endif
