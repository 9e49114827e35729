// The token reader: the one scanner of whitespace-separated tokens that the
// console prompts and the data-file loads both use.
//
// Tokens follow the rules of a formatted scan: leading whitespace is skipped,
// then an integer, a float, a double or a word is taken. Numbers that do not
// fit their type (an int beyond 32 bits, a float or double that is not finite)
// are not numbers. A failed numeric read consumes only the leading whitespace,
// unless the number ran longer than the reader's window (64 KiB): a token is
// read in bounded memory whatever its length, so the digits scanned past the
// window are consumed as the scan goes on.
#ifndef BOUTIQUE_LECTEUR_H
#define BOUTIQUE_LECTEUR_H

#include <cstddef>
#include <string>

// Outcome of one read.
enum Lecture { LECTURE_OK, LECTURE_INVALIDE, LECTURE_FIN };

// A reader over a file descriptor (read as needed) or over bytes in memory.
struct Lecteur {
    int fd;                // -1 when every byte is already in `tampon`
    std::string tampon;    // bytes read and not yet consumed start at `pos`
    size_t pos;
    bool fin;              // the source has no more bytes
    int erreur;            // errno of a failed read(2), 0 if none
    void (*avant_attente)(void); // called before read(2) may block
};

void lecteur_sur_fd(Lecteur *l, int fd, void (*avant_attente)(void));
void lecteur_sur_memoire(Lecteur *l, const char *octets, size_t taille);

bool est_blanc(int c);
// Skips whitespace; false when the source ends first.
bool lecteur_sauter_blancs(Lecteur *l);
Lecture lecteur_entier(Lecteur *l, int *valeur);
Lecture lecteur_flottant(Lecteur *l, float *valeur);
Lecture lecteur_double(Lecteur *l, double *valeur);
// Reads a whole word, however long: its first `capacite` bytes go to `mot`
// (not terminated), and `*longueur` receives the word's full length.
Lecture lecteur_mot(Lecteur *l, char *mot, size_t capacite, size_t *longueur);
// Consumes bytes up to and including the next newline; false if the source
// ended first.
bool lecteur_vider_ligne(Lecteur *l);

#endif
