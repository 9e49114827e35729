// One run of a program from the test programs: its working directory, its
// standard input, where its outputs go, the limits and signals it starts
// with, and the command it may run under.
#ifndef BOUTIQUE_TESTS_EXECUTION_H
#define BOUTIQUE_TESTS_EXECUTION_H

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct Lancement {
    std::vector<std::string> prefixe;   // a command the program runs under (strace ...)
    std::vector<std::string> arguments; // after the program's name
    std::filesystem::path dossier;      // working directory; empty: the test's own
    // Standard input is the file `entree`, closed when the path is empty.
    // With `octets`, the file is first written with them.
    std::filesystem::path entree = "/dev/null";
    std::optional<std::string> octets;
    // A descriptor that standard output (error) goes to instead of a pipe:
    // what goes there is not collected.
    int fd_sortie = -1, fd_erreur = -1;
    bool sortie_fermee = false; // the pipe of standard output has no reader
    long limite_fichier = -1;   // RLIMIT_FSIZE in bytes
    std::vector<int> signaux_ignores;
    // A terminal that becomes the controlling terminal of a new session and
    // all three streams (the settings of the streams above are then unused).
    int terminal = -1;
};

struct Resultat {
    int statut = -1; // exit status, or 128 + the signal that killed it
    std::string sortie, erreur;
};

// Starts the program and returns at once; -1 when it could not fork. Every
// run is killed after a minute, so that a program that hangs fails its test.
pid_t lancer(const std::string &programme, const Lancement &l);
// Waits for the end of a started program: its exit status, or 128 + the
// signal that killed it.
int attendre_fin(pid_t pid);
// Runs the program to its end, its outputs collected from pipes unless they
// were sent elsewhere; a file-size limit then bears on its data files alone.
Resultat executer(const std::string &programme, const Lancement &l);

#endif
