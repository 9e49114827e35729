// One run of a program from the test programs: its working directory, its
// standard input, where its outputs go, the limits and signals it starts
// with, the user it runs as, and the command it may run under.
#ifndef BOUTIQUE_TESTS_EXECUTION_H
#define BOUTIQUE_TESTS_EXECUTION_H

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <sys/types.h>
#include <vector>

// Whether the test programs are built under AddressSanitizer, as the program
// is then: it reserves more address space than a memory limit leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SOUS_SANITISEUR = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SOUS_SANITISEUR = true;
#else
constexpr bool SOUS_SANITISEUR = false;
#endif
#else
constexpr bool SOUS_SANITISEUR = false;
#endif

struct Lancement {
    std::vector<std::string> prefixe;   // a command the program runs under (strace ...)
    std::vector<std::string> arguments; // after the program's name
    std::filesystem::path dossier;      // working directory; empty: the test's own
    // Standard input is the file `entree`, closed when the path is empty.
    // With `octets`, the file is first written with them.
    std::filesystem::path entree = "/dev/null";
    std::optional<std::string> octets;
    // A descriptor that standard input comes from instead of `entree`, and
    // one that standard output (error) goes to instead of a pipe: what goes
    // there is not collected.
    int fd_entree = -1, fd_sortie = -1, fd_erreur = -1;
    // Standard input (output) set non-blocking, as a program that hands
    // over its pipe may leave it.
    bool entree_non_bloquante = false, sortie_non_bloquante = false;
    bool sortie_fermee = false; // the pipe of standard output has no reader
    bool sans_sortie_ni_erreur = false; // started with standard output and error closed
    long limite_fichier = -1;   // RLIMIT_FSIZE in bytes
    long limite_memoire = -1;   // RLIMIT_AS in bytes
    bool sans_core = false;     // RLIMIT_CORE 0: a signal that dumps core leaves none
    std::vector<int> signaux_ignores;
    // Environment of the run: these variables removed, then these set. By
    // default the messages of the system are those of the C locale, whatever
    // the caller's language, so that expected texts hold everywhere.
    std::vector<std::string> variables_retirees = {"LANGUAGE"};
    std::vector<std::pair<std::string, std::string>> variables = {{"LC_ALL", "C"}};
    // A terminal that becomes the controlling terminal of a new session and
    // all three streams (the settings of the streams above are then unused).
    int terminal = -1;
    // The user the program runs as, with this group and these supplementary
    // groups (none: no other group), when `uid` is not -1; from root only.
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = 0;
    std::vector<gid_t> groupes;
    unsigned duree_max = 60; // seconds, after which the run is killed
};

struct Resultat {
    int statut = -1; // exit status, or 128 + the signal that killed it
    std::string sortie, erreur;
};

// Starts the program and returns at once; -1 when it could not fork. Every
// run is killed after `duree_max`, so that a program that hangs fails its
// test: by an alarm, or, for one under a command (`prefixe`), with that
// command and all it started.
pid_t lancer(const std::string &programme, const Lancement &l);

// The test's ends of the three pipes of a program started by
// lancer_sur_tubes: it writes to `entree` and reads the other two.
struct Tubes {
    int entree = -1, sortie = -1, erreur = -1;
};
// Starts the program on three pipes (the streams of `l` are unused) and
// gives back the test's ends; -1 when it could not start.
pid_t lancer_sur_tubes(const std::string &programme, const Lancement &l, Tubes *t);
// The end of a program started on pipes: `ecrivain` writes to its standard
// input in a thread of its own, which is then closed, while its outputs are
// collected; then its status. A program that ends before it has read all
// raises SIGPIPE in the test, unless the test ignores it.
Resultat terminer(pid_t pid, const Tubes &t, const std::function<void(int entree)> &ecrivain);
// The same, standard input given whole.
Resultat terminer(pid_t pid, const Tubes &t, const std::string &octets);
// Waits for the end of a started program: its exit status, or 128 + the
// signal that killed it.
int attendre_fin(pid_t pid);
// Runs the program to its end, its outputs collected from pipes unless they
// were sent elsewhere; a file-size limit then bears on its data files alone.
Resultat executer(const std::string &programme, const Lancement &l);

// A run held at a prompt: started on pipes held by the test, given the start
// of its input, and read up to the prompt that it writes before it waits for
// the next answer. Meanwhile the test may act on what the run works on,
// knowing the run's process.
class ExecutionEnAttente {
public:
    ExecutionEnAttente(const std::string &programme, const Lancement &l, const std::string &debut,
                       const std::string &invite);
    // A run left waiting is given the end of its input and awaited.
    ~ExecutionEnAttente();
    ExecutionEnAttente(const ExecutionEnAttente &) = delete;
    ExecutionEnAttente &operator=(const ExecutionEnAttente &) = delete;
    // Whether the prompt came: the run then waits at it.
    bool prete() const { return lu.find(invite) != std::string::npos; }
    pid_t processus() const { return pid; }
    // What the run wrote on standard output until then.
    const std::string &deja_ecrit() const { return lu; }
    // Gives the rest of standard input and waits for the end; standard
    // output and error are given whole, from their start.
    Resultat finir(const std::string &reste);
    // Gives the rest of standard input, and reads standard error until it
    // holds `texte`: false when it ended first. finir("") then waits for
    // the end.
    bool donner_et_guetter_erreur(const std::string &reste, const std::string &texte);

private:
    pid_t pid = -1;
    Tubes tubes;
    std::string invite, lu, erreur_lue;
};

#endif
