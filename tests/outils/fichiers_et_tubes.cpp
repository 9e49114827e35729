/*
 * Reads and writes whole files as raw bytes, and drains a child's two output pipes together, so
 * that neither can fill up and block the child while the other is awaited.
 */
#include "fichiers_et_tubes.h"

#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

std::string lire(const std::filesystem::path &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

std::string lire_descripteur(int fd)
{
    std::string texte;
    char bloc[4096];
    ssize_t n;
    // pread takes its own position, so the descriptor's offset stays where it was; a short read
    // only moves `deja` on by what came.
    for (off_t deja = 0; (n = pread(fd, bloc, sizeof bloc, deja)) > 0; deja += n)
        texte.append(bloc, static_cast<size_t>(n));
    return texte;
}

void ecrire(const std::filesystem::path &chemin, const std::string &texte)
{
    std::filesystem::create_directories(chemin.parent_path());
    std::ofstream(chemin, std::ios::binary) << texte;
}

void recueillir(int fd_sortie, int fd_erreur, std::string *sortie, std::string *erreur)
{
    struct pollfd fds[2] = {{fd_sortie, POLLIN, 0}, {fd_erreur, POLLIN, 0}};
    std::string *cibles[2] = {sortie, erreur};
    int ouverts = (fd_sortie >= 0) + (fd_erreur >= 0);
    while (ouverts > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char bloc[65536];
            ssize_t n = read(fds[i].fd, bloc, sizeof bloc);
            if (n > 0) {
                cibles[i]->append(bloc, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips a negative descriptor, so -1 retires this end just as it does a pipe
                // absent from the start.
                fds[i].fd = -1;
                ouverts--;
            }
        }
    }
}
