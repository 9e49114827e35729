#include "interface_resp.h"

#include "../io/console.h"

void affichArticles(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique)
{
    sortie("\t Liste des articles\n\n");
    sortie("\t Ref\t Poids\t Volume\t Prix\n");
    for (int i = 0; i < tLogique; i++)
        sortie("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", tRef[i], tPoids[i], tVol[i], tPrix[i]);
}
