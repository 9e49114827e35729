/*
 * Holds the single shared copy of the kept texts and the two ways of dropping them: the recap rows
 * alone when the catalogue's generation has moved, or all of them at once.
 */
#include "textes_gardes.h"

ListeGardee liste_articles_gardee;
ListeGardee liste_clients_gardee;
LigneRecapGardee lignes_recap_gardees[CAPACITE];
char textes_recap_gardes[CAPACITE][TAILLE_LIGNE_RECAP];
ReferencesGardees references_gardees;

// The generation of the catalogue that the kept recap rows come from.
static unsigned long long catalogue_des_lignes;

static void vider_lignes(void)
{
    // Resetting the flag and the length is enough; the old bytes stay in textes_recap_gardes.
    for (LigneRecapGardee &ligne : lignes_recap_gardees) {
        ligne.indexee = false;
        ligne.longueur = 0;
    }
}

void lignes_recap_du_catalogue(void)
{
    const unsigned long long generation = generation_table(TABLE_ARTICLES);
    if (generation != catalogue_des_lignes) {
        vider_lignes();
        catalogue_des_lignes = generation;
    }
}

void oublier_textes_gardes(void)
{
    references_gardees.gardees = false;
    liste_articles_gardee.gardee = false;
    liste_clients_gardee.gardee = false;
    vider_lignes();
}
