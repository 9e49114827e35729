// The program's output: standard output through one 64 KiB buffer, flushed
// before the reader may block and before anything goes to standard error,
// which is written at once.
//
// One formatter writes everything: each conversion has one function
// (conversions.h), which both the typed pieces (`sortie_morceaux`, for the
// screens that repeat a row) and the printf-style calls (`sortie`, `erreur`)
// use.
#ifndef BOUTIQUE_SORTIE_H
#define BOUTIQUE_SORTIE_H

#include <cstddef>
#include <cstring>

#include "conversions.h"
#include "sortie_tampon.h"

// Binds the two output streams to file descriptors; the buffer starts empty.
void sortie_ouvrir(int fd_sortie, int fd_erreur);

// Formatted output. The formats know %s, %d, %ld, %u, %lu, %zu, %.2f and %%,
// with a field width and the '-' flag; %.2f takes a float's value.
void sortie(const char *format, ...) __attribute__((format(printf, 1, 2)));
void erreur(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes what the buffer holds to standard output.
void sortie_vider(void);

// While a save holds its folder's lock, nothing reaches either stream: one
// that does not take its bytes (a full pipe, a terminal paused by Ctrl-S)
// would hold every other save of the shop as long. What the program writes
// meanwhile is kept, in its order, and sortie_rendre writes it, once the lock
// is let go.
void sortie_retenir(void);
void sortie_rendre(void);
// How many bytes are held for standard error; forgets the first `octets` of
// them: the lines of a save that is made again, which says what it has to.
// What standard output holds (the dialogue written before the save) stays.
size_t sortie_erreur_retenue(void);
void sortie_oublier(size_t octets);

// Bytes put in the buffer; what does not fit fills it, and it goes out.
void sortie_morceau_octets(const char *octets, size_t taille);

// One piece on its own, for a text too long to be written in place.
inline void sortie_morceau(const char *texte) { sortie_morceau_octets(texte, strlen(texte)); }
template <typename T>
void sortie_morceau(T valeur)
{
    char texte[TAILLE_CONVERSION];
    sortie_morceau_octets(texte, static_cast<size_t>(poser_morceau(texte, valeur) - texte));
}

// Once each text is in the buffer: nothing, the program writes by blocks.
// The measures build a variant of it with SORTIE_VIDAGE_IMMEDIAT defined
// (boutique-vidage-immediat), which writes each text at once, to show what
// the buffer saves; the program pays nothing for it.
inline void sortie_fin_de_texte(void)
{
#ifdef SORTIE_VIDAGE_IMMEDIAT
    sortie_vider();
#endif
}

// A text made already (a kept row or listing), copied into the buffer
// without a call when it fits.
inline void sortie_octets(const char *octets, size_t taille)
{
    if (taille <= TAILLE_TAMPON_SORTIE - remplissage_sortie) {
        memcpy(tampon_sortie + remplissage_sortie, octets, taille);
        remplissage_sortie += taille;
    } else {
        sortie_morceau_octets(octets, taille);
    }
    sortie_fin_de_texte();
}

// One text made of typed pieces, in order:
//   sortie_morceaux("\t ", reference, "\t ", prix, "\n");
// writes what sortie("\t %d\t %.2f\n", reference, prix) writes, straight
// into the buffer: its room is taken once, then every piece written in it.
template <typename... Morceaux>
inline void sortie_morceaux(Morceaux... morceaux)
{
    char *p = sortie_place((place_morceau(morceaux) + ... + size_t{0}));
    if (p) {
        ((p = poser_morceau(p, morceaux)), ...);
        sortie_remplie(p);
    } else {
        (sortie_morceau(morceaux), ...);
    }
    sortie_fin_de_texte();
}

#endif
