#include "commande.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/execution.h"
#include "app/io/console.h"
#include "app/io/ecriture.h"
#include "app/io/interruption.h"
#include "langue.h"

namespace {

// A text for standard output: 0 when written whole, else 1 with a message.
int ecrire_sortie(const Programme &p, const std::string &texte)
{
    if (ecrire_ou_echouer(1, texte.data(), texte.size()))
        return 0;
    const std::string message = std::string(p.nom) + " : erreur d'écriture sur la sortie standard : " +
                                strerror(errno) + "\n";
    ecrire_ou_echouer(2, message.data(), message.size());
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
    const std::string usage = nom + " : argument inconnu ou de trop : " + argv[refuse] + "\n"
                              "Usage : " + nom + " [--help | --version]\n"
                              "Saisissez « " + nom + " --help » pour plus d'informations.\n";
    ecrire_ou_echouer(2, usage.data(), usage.size());
    return 2;
}

int demarrer(const Programme &p, int argc, char **argv)
{
    // A file opened in the place of a closed standard stream would receive
    // the texts meant for it.
    if (!console_flux_standard())
        return 1;
    langue_des_messages();
    int statut = traiter_arguments(p, argc, argv);
    if (statut >= 0)
        return statut;
    // A file-size limit must make a save fail, not kill the program; output
    // that nobody reads any more (a closed pipe) is dropped, not fatal.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    intercepter_interruptions();
    commencer_execution(0, 1, 2);
    return -1;
}
