// The program's output: standard output through one 64 KiB buffer, flushed
// before the reader may block and before anything goes to standard error,
// which is written at once.
#ifndef BOUTIQUE_SORTIE_H
#define BOUTIQUE_SORTIE_H

#include <cstddef>

// Binds the two output streams to file descriptors; the buffer starts empty.
void sortie_ouvrir(int fd_sortie, int fd_erreur);

// Formatted output, printf formats.
void sortie(const char *format, ...) __attribute__((format(printf, 1, 2)));
void erreur(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sortie_octets(const char *octets, size_t taille);
// Writes what the buffer holds to standard output.
void console_vider(void);

#endif
