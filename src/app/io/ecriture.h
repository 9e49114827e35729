// The one loop that writes bytes to a descriptor (the output's buffer, the
// saves and the command line's texts all go through it), and the one that
// reads a whole file (the backup copies and the digest of what a load read).
#ifndef BOUTIQUE_ECRITURE_H
#define BOUTIQUE_ECRITURE_H

#include <cstddef>
#include <functional>

// Writes every byte, retrying after interruptions and waiting with poll(2)
// for room in a stream set non-blocking. False, with errno telling why,
// when the descriptor refuses them (a closed pipe, a full disk or device).
bool ecrire_ou_echouer(int fd, const char *octets, size_t taille);

// Reads the open file `fd` from its start to its end, 64 KiB at a time, and
// hands each block to `bloc`, which returns false to stop. False, with errno
// telling why, when a read fails or `bloc` stopped.
bool lire_du_debut(int fd, const std::function<bool(const char *octets, size_t taille)> &bloc);

#endif
