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

// Binds the two output streams to file descriptors; the buffer starts empty.
void sortie_ouvrir(int fd_sortie, int fd_erreur);

// Formatted output. The formats know %s, %d, %ld, %u, %lu, %zu, %.2f and %%,
// with a field width and the '-' flag; %.2f takes a float's value.
void sortie(const char *format, ...) __attribute__((format(printf, 1, 2)));
void erreur(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sortie_octets(const char *octets, size_t taille);
// Writes what the buffer holds to standard output.
void console_vider(void);

// ------------------------------------------------------------ conversions

// Each writes at `p` and returns the end of what it wrote; `p` must have
// room for TAILLE_CONVERSION bytes.
const size_t TAILLE_CONVERSION = 48; // "-" and the 39 digits of FLT_MAX, ".00"
char *convertir_entier(char *p, long valeur);           // %d, %ld
char *convertir_naturel(char *p, unsigned long valeur); // %u, %lu, %zu
char *convertir_reel(char *p, float valeur);            // %.2f

// ------------------------------------------------------------ typed pieces

// One piece of a text, put in the buffer as it comes: a string as it is
// (%s), an integer (%d, %ld, %u, %zu), a float with two decimals (%.2f).
void sortie_morceau(int valeur);
void sortie_morceau(long valeur);
void sortie_morceau(unsigned valeur);
void sortie_morceau(unsigned long valeur);
void sortie_morceau(float valeur);
// A double is not an amount of the program: it must say which it is.
void sortie_morceau(double valeur) = delete;
void sortie_morceau_octets(const char *octets, size_t taille);
inline void sortie_morceau(const char *texte) { sortie_morceau_octets(texte, strlen(texte)); }

// Measures only (bench/): called once each text is in the buffer. The
// program leaves it null.
extern void (*sortie_apres_texte)(void);

inline void sortie_fin_de_texte(void)
{
    if (sortie_apres_texte)
        sortie_apres_texte();
}

// One text made of typed pieces, in order:
//   sortie_morceaux("\t ", reference, "\t ", prix, "\n");
// writes what sortie("\t %d\t %.2f\n", reference, prix) writes.
template <typename... Morceaux>
void sortie_morceaux(Morceaux... morceaux)
{
    (sortie_morceau(morceaux), ...);
    sortie_fin_de_texte();
}

#endif
