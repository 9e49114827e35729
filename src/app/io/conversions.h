// The number conversions of the program's formats, byte for byte those of
// printf in the C locale, and the typed pieces made of them: the screens
// write them into the output (sortie.h), the data files into their text.
#ifndef BOUTIQUE_CONVERSIONS_H
#define BOUTIQUE_CONVERSIONS_H

#include <cstddef>
#include <cstring>
#include <string>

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

#endif
