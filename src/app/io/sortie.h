// The program's output: standard output through one 64 KiB buffer, flushed
// before the reader may block and before anything goes to standard error,
// which is written at once.
//
// One formatter writes everything: each conversion has one function, which
// both the typed pieces (`sortie_morceaux`, for the screens that repeat a
// row) and the printf-style calls (`sortie`, `erreur`) use.
#ifndef BOUTIQUE_SORTIE_H
#define BOUTIQUE_SORTIE_H

#include <cstddef>
#include <cstring>
#include <string>

// Binds the two output streams to file descriptors; the buffer starts empty.
void sortie_ouvrir(int fd_sortie, int fd_erreur);

// Formatted output. The formats know %s, %d, %ld, %u, %lu, %zu, %.2f and %%,
// with a field width and the '-' flag; %.2f takes a float's value.
void sortie(const char *format, ...) __attribute__((format(printf, 1, 2)));
void erreur(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes what the buffer holds to standard output.
void sortie_vider(void);

// ------------------------------------------------------------ conversions

// Each writes at `p` and returns the end of what it wrote; `p` must have
// room for TAILLE_CONVERSION bytes. bench/verifier_conversions.cpp checks
// %.2f and %d against printf on every one of the 2^32 floats and ints.
const size_t TAILLE_CONVERSION = 48; // "-" and the 39 digits of FLT_MAX, ".00"
char *convertir_entier(char *p, long valeur);           // %d, %ld
char *convertir_naturel(char *p, unsigned long valeur); // %u, %lu, %zu
char *convertir_reel(char *p, float valeur);            // %.2f

// ------------------------------------------------------------ typed texts

// The pieces of a typed text: a string as it is (%s), an integer (%d, %ld,
// %u, %zu), a float with two decimals (%.2f). Each says the room it may take
// and writes itself at `p`.
inline size_t place_morceau(const char *texte) { return strlen(texte); }
inline size_t place_morceau(int) { return TAILLE_CONVERSION; }
inline size_t place_morceau(long) { return TAILLE_CONVERSION; }
inline size_t place_morceau(unsigned) { return TAILLE_CONVERSION; }
inline size_t place_morceau(unsigned long) { return TAILLE_CONVERSION; }
inline size_t place_morceau(float) { return TAILLE_CONVERSION; }
// A double is not an amount of the program: it must say which it is.
size_t place_morceau(double) = delete;

inline char *poser_morceau(char *p, const char *texte)
{
    size_t n = strlen(texte);
    memcpy(p, texte, n);
    return p + n;
}
inline char *poser_morceau(char *p, int valeur) { return convertir_entier(p, valeur); }
inline char *poser_morceau(char *p, long valeur) { return convertir_entier(p, valeur); }
inline char *poser_morceau(char *p, unsigned valeur) { return convertir_naturel(p, valeur); }
inline char *poser_morceau(char *p, unsigned long valeur) { return convertir_naturel(p, valeur); }
inline char *poser_morceau(char *p, float valeur) { return convertir_reel(p, valeur); }

// The output buffer and the count of bytes it holds. Only sortie.cpp
// changes them, but for the end of a typed text (sortie_remplie): a row is
// written in place, and a kept text copied, without a call. Behind calls,
// the recap session without warnings takes 5.8 % more time and 6.5 % more
// instructions (bench/README.md).
const size_t TAILLE_TAMPON_SORTIE = 65536;
extern char tampon_sortie[TAILLE_TAMPON_SORTIE];
extern size_t remplissage_sortie;

// The buffer written out, then room for `taille` bytes at its start; null
// when even the empty buffer cannot hold them.
char *sortie_place_apres_vidage(size_t taille);

// Room for `taille` bytes at the end of the buffer, which goes out first if
// they do not fit; null when even the empty buffer cannot hold them.
inline char *sortie_place(size_t taille)
{
    if (taille <= TAILLE_TAMPON_SORTIE - remplissage_sortie)
        return tampon_sortie + remplissage_sortie;
    return sortie_place_apres_vidage(taille);
}

// The buffer now holds what was written up to `fin` from sortie_place.
inline void sortie_remplie(const char *fin)
{
    remplissage_sortie = static_cast<size_t>(fin - tampon_sortie);
}
// Bytes put in the buffer; what does not fit fills it, and it goes out.
void sortie_morceau_octets(const char *octets, size_t taille);

// Typed pieces written at `p`, which has room for the sum of their
// place_morceau; returns the end of what they wrote.
template <typename... Morceaux>
inline char *poser_morceaux(char *p, Morceaux... morceaux)
{
    ((p = poser_morceau(p, morceaux)), ...);
    return p;
}

// The same pieces appended to a text instead of the output, for the data
// files, which are written in the program's own formats:
//   ajouter_morceaux(&texte, numero, " ", cagnotte, "\n");
template <typename... Morceaux>
void ajouter_morceaux(std::string *texte, Morceaux... morceaux)
{
    size_t debut = texte->size();
    texte->resize(debut + (place_morceau(morceaux) + ... + size_t{0}));
    char *p = &(*texte)[debut];
    ((p = poser_morceau(p, morceaux)), ...);
    texte->resize(static_cast<size_t>(p - texte->data()));
}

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
