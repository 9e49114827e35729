// The texts that the screens keep once made, because nothing they depend on
// has changed since:
//
// - the article listing (affichArticles) depends on the catalogue alone;
// - the client listing (affichClients) on the client register alone;
// - a basket line's recap row, with the line's weight, volume and price,
//   on the line's reference and quantity and on the catalogue, and the
//   catalogue index of its reference on that reference and the catalogue;
// - the line of the basket's references (the recap's and the add's) on the
//   basket's references alone.
//
// A text made from a table carries the table's generation (tables.h), which
// every load and every change of the table moves on: a text of another
// generation is made again. Nothing else drops them, so the screens and the
// menu loops have no bookkeeping to do; the start of a run still drops them
// all (oublier_textes_gardes). The references line carries the references
// it was made from, and is made again when the basket holds others. A recap row carries the reference and quantity it was made from:
// a basket line that no longer holds both (removed, moved down or changed)
// gets its row made again.
//
// The storage is fixed, sized by the tables' capacity; nothing is allocated.
#ifndef BOUTIQUE_TEXTES_GARDES_H
#define BOUTIQUE_TEXTES_GARDES_H

#include <cstddef>

#include "app/core_logic/tables.h"
#include "app/io/sortie.h"

// A whole listing: its headings, one row per entry, its closing line.
// The longest row, the article's, has four conversions and 13 bytes of
// separators; headings and closing take less than one row.
const size_t TAILLE_LIGNE_LISTE = 4 * TAILLE_CONVERSION + 16;
const size_t TAILLE_LISTE_GARDEE = (CAPACITE + 1) * TAILLE_LIGNE_LISTE;

struct ListeGardee {
    bool gardee;
    // The generation of the table it was made from.
    unsigned long long generation;
    size_t longueur;
    char texte[TAILLE_LISTE_GARDEE];
};

extern ListeGardee liste_articles_gardee;
extern ListeGardee liste_clients_gardee;

// A recap row holds eight conversions and 15 bytes of separators.
const size_t TAILLE_LIGNE_RECAP = 8 * TAILLE_CONVERSION + 15;

struct LigneRecapGardee {
    // Whether `reference` and its catalogue index (-1 when it is not in
    // the catalogue) are kept.
    bool indexee;
    int reference;
    int articleIndex;
    // The length of the row's text, 0 while only the index is kept, and
    // the quantity it was made with.
    unsigned longueur;
    int quantite;
    float poids, volume, prix;
};

// Indexed by the basket line; the texts apart, so that dropping them all
// touches only the small records.
extern LigneRecapGardee lignes_recap_gardees[CAPACITE];
extern char textes_recap_gardes[CAPACITE][TAILLE_LIGNE_RECAP];

// "Contenu du panier : ", each reference and a blank, a newline.
struct ReferencesGardees {
    bool gardees;
    int nombre;
    int references[CAPACITE];
    size_t longueur;
    char texte[24 + CAPACITE * (TAILLE_CONVERSION + 1)];
};

extern ReferencesGardees references_gardees;

// The rows kept are those of the catalogue's present generation: those
// of an earlier one are dropped.
void lignes_recap_du_catalogue(void);

// Drops every kept text: the start of a run.
void oublier_textes_gardes(void);

#endif
