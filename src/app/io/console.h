// The console: the prompts of the program, read from standard input by the
// token reader and written through the output buffer, which it binds to the
// program's streams.
//
// When a prompt needs a token and the input has ended, the console throws
// FinDeSaisie; the program entry catches it and stops without saving.
#ifndef BOUTIQUE_CONSOLE_H
#define BOUTIQUE_CONSOLE_H

#include <cstddef>

// Thrown when a prompt needs a token and standard input has ended.
struct FinDeSaisie {};

// Makes sure that descriptors 0, 1 and 2 are open, a closed one on
// /dev/null (input at its end, output dropped, as when closed), so that no
// file the program opens takes a standard stream's place and gets its
// texts. False when /dev/null cannot be opened.
bool console_flux_standard(void);

// Binds the console streams to file descriptors.
void console_ouvrir(int fd_entree, int fd_sortie, int fd_erreur);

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
