// The console: one token reader that every prompt of the program uses, and the
// buffered output that every screen writes through.
//
// Tokens follow the rules of a formatted scan: leading whitespace is skipped,
// then an integer, a float, a double or a word is taken. Numbers that do not
// fit their type (an int beyond 32 bits, a float or double that is not finite)
// are not numbers. A failed numeric read consumes only the leading whitespace.
//
// When a prompt needs a token and the input has ended, the console throws
// FinDeSaisie; the program entry catches it and stops without saving.
#ifndef BOUTIQUE_CONSOLE_H
#define BOUTIQUE_CONSOLE_H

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

// Thrown when a prompt needs a token and standard input has ended.
struct FinDeSaisie {};

// The console streams. `console_ouvrir` binds them to file descriptors;
// `console_entree_memoire` replaces the input by bytes in memory (tests).
void console_ouvrir(int fd_entree, int fd_sortie, int fd_erreur);
void console_entree_memoire(const char *octets, size_t taille);
int console_fd_entree(void);
void console_fermer(void);

// Prompt reads: true for a value, false for a token of another kind; at the
// end of input they throw FinDeSaisie.
bool saisir_entier(int *valeur);
bool saisir_flottant(float *valeur);
bool saisir_double(double *valeur);
// A word read whole; only the end of input makes it fail (FinDeSaisie).
void saisir_mot(char *mot, size_t capacite, size_t *longueur);
// Same, with the echo turned off while it is typed when the input is a
// terminal; a newline is then written so that the next text starts afresh.
void saisir_mot_secret(char *mot, size_t capacite, size_t *longueur);
void vider_ligne(void);

// Formatted output. Standard output is buffered and flushed before the reader
// may block and before anything goes to standard error.
void sortie(const char *format, ...) __attribute__((format(printf, 1, 2)));
void erreur(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sortie_octets(const char *octets, size_t taille);
void console_vider(void);

// A validated prompt: `texte` is written once; each refusal writes `erreur`
// and discards the rest of the line, in the order of `ordre`; the rest of the
// line is discarded after an accepted value when `vider_apres` is set.
enum Ordre { ERREUR_PUIS_VIDAGE, VIDAGE_PUIS_ERREUR };
struct Invite {
    const char *texte;
    const char *erreur;
    Ordre ordre;
    bool vider_apres;
};
int demander_entier(const Invite &invite, bool (*accepte)(int));
float demander_flottant(const Invite &invite, bool (*accepte)(float));
double demander_double(const Invite &invite, bool (*accepte)(double));
// The refusal of a validated prompt: its error text and the discard, in order.
void refuser(const Invite &invite);

bool strictement_positif(int v);
bool flottant_strictement_positif(float v);

#endif
