// What the fault harnesses share: the sessions they replay, and a scratch
// working directory where the real binary runs with its outputs caught.
#ifndef BOUTIQUE_FAUTES_COMMUN_H
#define BOUTIQUE_FAUTES_COMMUN_H

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "outils/dossier_jetable.h"
#include "outils/execution.h"
#include "outils/fichiers_et_tubes.h"
#include "outils/inventaire.h"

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

// Whether donnee/ holds a temporary file of a save (a name that starts with
// a dot).
bool temporaire_laisse(const Inventaire &inv);

// The settings of a run, the program it runs, and standard output on
// /dev/full.
struct Options : Lancement {
    const char *programme = BINAIRE_BOUTIQUE;
    bool sortie_pleine = false;
};

// A scratch folder removed at the end of its scope, where the real binary
// runs on what a session or an inventory puts in donnee/.
class Dossier : public DossierJetable {
public:
    // Puts the session's files in a fresh working directory.
    void installer(const Session &s);
    void installer(const Inventaire &inv);
    // Runs the program on `entree`, kept in the file chemin() / "entree",
    // in travail().
    Resultat executer(const std::string &entree, const Options &options = Options()) const;
};

extern const char MESSAGE_FIN[];

// Small data files, the sessions that save them, and the texts of a failed
// save.
extern const char MDP[]; // the password "secret"
extern const char ARTICLES[];
extern const char CLIENTS[];
extern const char ARTICLES_SAUVES[];
extern const char CLIENTS_SAUVES[];
extern const char QUITTE[];        // the manager quits, saving both files
extern const char CLIENT_QUITTE[]; // client 12, suspended, quits
extern const char FIN_ARTICLES[];
extern const char FIN_CLIENTS[];

// A copy of `programme` in the scratch folder of `d` that other users may
// run, whatever folder the build tree lies in; its path.
std::string programme_pour_tous(const Dossier &d, const char *programme);

// Whether a manager's login with `mdp` is admitted in the folder.
bool admis(const Dossier &d, const std::string &mdp);

// The descriptor that the call of a line of strace returned, or -1.
int descripteur_rendu(const std::string &ligne);

// Whether strace can trace a child here; the reason when it cannot.
bool strace_utilisable(std::string *raison);
// In a test: skips it, with the reason, where strace cannot trace a child.
#define SAUTER_SANS_STRACE()                                                                                         \
    do {                                                                                                               \
        std::string raison_sans_strace;                                                                                \
        if (!strace_utilisable(&raison_sans_strace))                                                                   \
            GTEST_SKIP() << raison_sans_strace;                                                                        \
    } while (0)

#endif
