// What the fault harnesses share: the sessions they replay, a scratch working
// directory, and a run of the real binary with its outputs caught.
#ifndef BOUTIQUE_FAUTES_COMMUN_H
#define BOUTIQUE_FAUTES_COMMUN_H

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

// A complete session. In `entree`, "{d}" marks where the data files are
// written (after the token whose read leads to the save), "{m}" where the
// password file is and "{b}" where the loads copy a file they could not read
// whole to its backup; the marks are not part of standard input. No shorter
// start of the token before "{d}" may itself be an answer that saves.
struct Session {
    const char *nom;
    const char *base; // a folder of tests/donnees, or "" for none
    std::map<std::string, std::string> fichiers; // extra files of donnee/
    const char *entree;
};

const std::vector<Session> &sessions();
void PrintTo(const Session &s, std::ostream *os);

// Standard input without the marks, and the offset of each mark in it.
struct Entree {
    std::string octets;
    long donnees = -1; // offset of "{d}", -1 when there is none
    long mdp = -1;
    long secours = -1;
};
Entree preparer(const Session &s);

// The files of donnee/ by name: their content, "<dossier>" for a folder,
// "-> target" for a link.
using Inventaire = std::map<std::string, std::string>;
Inventaire inventaire(const fs::path &dossier);
bool temporaire_laisse(const Inventaire &inv);

struct Resultat {
    int statut = -1; // exit status, or 128 + the signal that killed it
    std::string sortie, erreur;
};

struct Options {
    std::vector<std::string> prefixe; // a command the program runs under (strace ...)
    long limite_fichier = -1;         // RLIMIT_FSIZE in bytes
    bool sortie_fermee = false;       // nobody reads standard output
    bool sortie_pleine = false;       // standard output is /dev/full
};

// A scratch folder removed at the end of its scope.
class Dossier {
public:
    Dossier();
    ~Dossier();
    Dossier(const Dossier &) = delete;
    Dossier &operator=(const Dossier &) = delete;
    const fs::path &chemin() const { return racine; }
    fs::path travail() const { return racine / "travail"; }
    fs::path donnee() const { return racine / "travail" / "donnee"; }
    // Puts the session's files in a fresh working directory.
    void installer(const Session &s);
    void installer(const Inventaire &inv);
    Resultat executer(const std::string &entree, const Options &options = Options());

private:
    fs::path racine;
};

extern const char MESSAGE_FIN[];

// Whether strace can trace a child here; the reason when it cannot.
bool strace_utilisable(std::string *raison);

#endif
