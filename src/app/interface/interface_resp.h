// The manager screens: login, menu loop, catalogue and client administration,
// password change; and the article listing that both interfaces show.
#ifndef BOUTIQUE_INTERFACE_RESP_H
#define BOUTIQUE_INTERFACE_RESP_H

void affichArticles(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique);

#endif
