#include "textes_gardes.h"

ListeGardee liste_articles_gardee;
ListeGardee liste_clients_gardee;
LigneRecapGardee lignes_recap_gardees[CAPACITE];
char textes_recap_gardes[CAPACITE][TAILLE_LIGNE_RECAP];
ReferencesGardees references_gardees;

// The catalogue that the kept recap rows come from.
static const int *catalogue_des_lignes = nullptr;

static void vider_lignes(void)
{
    for (LigneRecapGardee &ligne : lignes_recap_gardees) {
        ligne.indexee = false;
        ligne.longueur = 0;
    }
}

void lignes_recap_du_catalogue(const int tRef[])
{
    if (tRef != catalogue_des_lignes) {
        vider_lignes();
        catalogue_des_lignes = tRef;
    }
}

void oublier_catalogue_garde(void)
{
    liste_articles_gardee.gardee = false;
    vider_lignes();
    catalogue_des_lignes = nullptr;
}

void oublier_registre_garde(void)
{
    liste_clients_gardee.gardee = false;
}

void oublier_textes_gardes(void)
{
    references_gardees.gardees = false;
    oublier_catalogue_garde();
    oublier_registre_garde();
}
