#include "commande.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// Writes every byte, through interruptions and a stream set non-blocking;
// false with errno on an error, a full device among them.
bool ecrire_tout(int fd, const std::string &texte)
{
    const char *octets = texte.data();
    size_t reste = texte.size();
    while (reste > 0) {
        ssize_t n = write(fd, octets, reste);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        octets += n;
        reste -= static_cast<size_t>(n);
    }
    return true;
}

// A text for standard output: 0 when written whole, else 1 with a message.
int ecrire_sortie(const Programme &p, const std::string &texte)
{
    if (ecrire_tout(1, texte))
        return 0;
    const std::string message = std::string(p.nom) + " : erreur d'écriture sur la sortie standard : " +
                                strerror(errno) + "\n";
    ecrire_tout(2, message);
    return 1;
}

std::string version(const Programme &p)
{
    return std::string(p.nom) + " " BOUTIQUE_VERSION "\n"
           "Copyright (C) 2026 Les auteurs de boutique.\n"
           "Licence MIT : <https://opensource.org/licenses/MIT>.\n"
           "Ce programme est libre : vous pouvez le modifier et le redistribuer.\n"
           "Il n'est accompagné d'AUCUNE GARANTIE, dans la mesure permise par la loi.\n";
}

bool est(const char *argument, const char *option) { return std::strcmp(argument, option) == 0; }

} // namespace

int traiter_arguments(const Programme &p, int argc, char **argv)
{
    if (argc == 2 && est(argv[1], "--help"))
        return ecrire_sortie(p, p.aide);
    if (argc == 2 && est(argv[1], "--version"))
        return ecrire_sortie(p, version(p));
    if (argc == 1 || !p.refuse_les_autres)
        return -1;
    // The first word that is not an option, or else the one too many.
    int refuse = 1;
    while (refuse < argc - 1 && (est(argv[refuse], "--help") || est(argv[refuse], "--version")))
        refuse++;
    const std::string nom = p.nom;
    ecrire_tout(2, nom + " : argument inconnu ou de trop : " + argv[refuse] + "\n"
                "Usage : " + nom + " [--help | --version]\n"
                "Saisissez « " + nom + " --help » pour plus d'informations.\n");
    return 2;
}
