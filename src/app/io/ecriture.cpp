/*
 * Moves whole runs of bytes through calls that may transfer less than asked: one loop advances a
 * pointer after each write, the other an offset after each pread.
 */
#include "ecriture.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool ecrire_ou_echouer(int fd, const char *octets, size_t taille)
{
    while (taille > 0) {
        ssize_t n = write(fd, octets, taille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR)
                return false;
            continue; // a hang-up: the next write tells
        }
        if (n < 0)
            return false;
        // A write that returns 0 sets no errno and, retried, could loop for ever.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        octets += n;
        taille -= static_cast<size_t>(n);
    }
    return true;
}

bool lire_du_debut(int fd, const std::function<bool(const char *octets, size_t taille)> &bloc)
{
    static const size_t TAILLE = 65536;
    char tampon[TAILLE];
    off_t position = 0;
    for (;;) {
        // pread leaves the descriptor's own offset alone, so whoever reads the file next still
        // starts where it stood.
        ssize_t n = pread(fd, tampon, TAILLE, position);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!bloc(tampon, static_cast<size_t>(n)))
            return false;
        position += n;
    }
}
