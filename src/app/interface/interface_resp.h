// The manager screens: login, menu loop, catalogue and client administration,
// password change; and the article listing that both interfaces show.
#ifndef BOUTIQUE_INTERFACE_RESP_H
#define BOUTIQUE_INTERFACE_RESP_H

// The opening and the closing rule of both menu boxes.
extern const char ENTETE_MENU[];
extern const char REGLE_MENU[];

void affichArticles(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique);

// 0 the manager is admitted; -1 the password file cannot be used; -2 the
// word is not the password. One attempt; the rest of the line stays.
int affichageConnexion(void);

void affiche_resp(void);
// Stores a choice from 0 to 12; the whole box comes back after a bad entry.
void menu_resp(int *choix);
// The manager interface from the loads to the quit (choice 12).
void global_resp(void);

void affichUnArticle(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique);
// Fills *ref and, when the reference is not yet in the catalogue, the rest.
void affichAjoutArticle(int *ref, float *poids, float *volume, float *prix, const int tRef[], int tLogArticle);
void affichSupprimerArticle(int *ref);
void affichModifierArticle(int *ref, float *poids, float *volume, float *prix);

void affichUnClient(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogique);
void affichClients(const int tNumClient[], const float tCagnotte[], const int tSus[], int tLogique);
// Reads the new number into *numC and warns when it is already there.
void affichAjoutClient(const int tNumClient[], int tLogique, int *numC);
void affichModifClient(const int tNumClient[], int tSus[], int tLogique);
void suppressionClient(int tNumClient[], float tCagnotte[], int tSus[], int *tLogique);

// Choice 11: the new password, twice, and its shift; saved at once.
void affichModifMDP(void);

#endif
