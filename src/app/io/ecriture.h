// The one loop that writes bytes to a descriptor: the output's buffer, the
// saves and the command line's texts all go through it.
#ifndef BOUTIQUE_ECRITURE_H
#define BOUTIQUE_ECRITURE_H

#include <cstddef>

// Writes every byte, retrying after interruptions and waiting with poll(2)
// for room in a stream set non-blocking. False, with errno telling why,
// when the descriptor refuses them (a closed pipe, a full disk or device).
bool ecrire_ou_echouer(int fd, const char *octets, size_t taille);

#endif
