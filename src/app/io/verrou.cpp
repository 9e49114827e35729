#include "verrou.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "chemin.h"
#include "disque.h"

bool empreinte_descripteur(int fd, uint64_t *empreinte)
{
    // FNV-1a over 64 bits: what tells one content of a data file from
    // another, not a defence against whoever may write it.
    uint64_t h = 14695981039346656037ull;
    char bloc[65536];
    off_t position = 0;
    for (;;) {
        ssize_t n = pread(fd, bloc, sizeof bloc, position);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; i++)
            h = (h ^ static_cast<unsigned char>(bloc[i])) * 1099511628211ull;
        position += n;
    }
    *empreinte = h;
    return true;
}

bool fichier_inchange(const char *chemin, uint64_t empreinte)
{
    Descripteur f(ouvrir_ordinaire(chemin));
    uint64_t actuelle;
    return f.fd >= 0 && empreinte_descripteur(f.fd, &actuelle) && actuelle == empreinte;
}

// Another run holds the lock only for the time of its save. One that holds
// it longer (a user who took it to block the others) is waited for no more
// than this, and the save goes on without it.
static const int ATTENTE_VERROU_MS = 10000;

int verrouiller_dossier_de(const char *chemin)
{
    Emplacement e;
    if (atteindre(chemin, &e) != 0)
        return -1;
    int d = openat(e.dossier.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return -1;
    for (int attendu = 0; flock(d, LOCK_EX | LOCK_NB) != 0; attendu++) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || attendu >= ATTENTE_VERROU_MS) {
            close(d);
            return -1;
        }
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    return d;
}

void deverrouiller(int verrou)
{
    if (verrou >= 0)
        close(verrou);
}
