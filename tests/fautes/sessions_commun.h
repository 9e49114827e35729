// What the tests of several runs at once on one shop folder share: the shop
// they start from, the roles of its runs, a run held at its first menu, and
// the ways a test waits for a run or watches its lock.
#ifndef BOUTIQUE_FAUTES_SESSIONS_COMMUN_H
#define BOUTIQUE_FAUTES_SESSIONS_COMMUN_H

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

#include "commun.h"

// Two articles written as the manager's save writes them, so that its quit
// leaves their bytes as they are. Kitty shares: a tenth of 5.00 for each
// unit of 101, of 2.50 for each unit of 102.
extern const char ARTICLES_SESSIONS[];

Inventaire boutique(const std::string &clients, const std::string &articles = ARTICLES_SESSIONS);

// One run: its input up to its first menu, then the rest.
struct Role {
    std::string debut, suite;
};

// A client who puts `quantite` units of `reference` in the basket and quits
// without using the kitty; a suspended kitty gets no offer to answer.
Role client(int numero, int reference, int quantite, bool suspendu = false);

// A client who pays `montant` from the kitty with an empty basket.
Role payeur(int numero, const char *montant);

// The manager's choices, then the quit.
Role responsable(const std::string &choix);

// The manager's changes of the catalogue: an article added with a weight
// and a volume of 1; the weight, the volume and the price of one set.
std::string ajout_article(int reference, const char *prix);
std::string modification_article(int reference, const char *poids, const char *volume, const char *prix);
std::string suppression_article(int reference);

// `n` clients numbered from `premier`, kitty 1.00, active.
std::string clients_numerotes(int premier, int n);

extern const char MENU[];

extern const char SANS_VERROU[];
extern const char EN_ATTENTE[];

// The line of a save that waits for the lock of `dossier` that the process
// `pid` holds.
std::string attente_de(long pid, const std::string &dossier = "donnee/");

// Whether the system's table of locks (/proc/locks) names a file as stat(2)
// names it here, in `dossier`: a save that waits can then say who holds its
// lock. Where it cannot, why.
bool verrous_nommes_comme_stat(const fs::path &dossier, std::string *raison);

// Standard error without the line of a save that waited for another, in
// either form: runs released together may meet at the lock, and a slow disk
// may hold it past a second.
std::string sans_attente(std::string erreur);

// A run stopped at its first menu, its input a pipe held here. Both
// interfaces load their tables before they write the menu, and the program
// writes it before it waits for the choice. Left at its menu, it meets the
// end of its input and stops without saving.
class Tenue : public ExecutionEnAttente {
public:
    Tenue(const Dossier &d, const Role &r, const Options &o);
    // Gives the rest of the role's input and waits for the end; the output
    // is the whole of it, menu included.
    Resultat finir();
    // Gives the rest of the role's input and reads standard error until it
    // holds `texte`; finir() then waits for the end.
    bool donner_et_guetter_erreur(const std::string &texte);

private:
    std::string suite;
};

// Plays `ordre` with the runs of `roles` in `d`: a capital starts that run
// (a for the first role) and holds it at its menu, a small letter resumes it
// to its end. What each run wrote, in the order of `roles`.
std::vector<Resultat> jouer(const Dossier &d, const std::vector<Role> &roles, const std::string &ordre,
                            const Options &o = Options());

// What the run says alone on the files it loads: the others change nothing
// of its dialogue.
Resultat seule(const Inventaire &donnees, const Role &r);

// A program that ends before it has read its whole input fails its test
// instead of killing the test program.
class Sessions : public testing::Test {
protected:
    void SetUp() override;
};

// Registers, and the lines that a quit says of them.
extern const char DEUX[];
extern const char TROIS[];
extern const char PLUS_AU_REGISTRE_12[];
extern const char NEGATIVE_12[];
extern const char ARTICLE_101_SUPPRIME[];
extern const char CLIENT_12_SUPPRIME[];
extern const char ARTICLE_103_AJOUTE[];
extern const char CLIENT_42_AJOUTE[];
extern const char LIGNE_102[];

// Another user, with no account.
extern const uid_t USAGER;

// A client's quit that credits 1.00 to client 12, and what it leaves.
extern const Role CLIENT_12;
extern const char DEUX_APRES[];

// lstat() of `p`, failing the test where there is nothing.
struct stat etat_de(const fs::path &p);

// An access ACL (or the default one of a folder) that gives the user 65534
// read and write.
bool poser_acl(const fs::path &p, const char *nom);
bool porte_acl(const fs::path &p);

// The process a run under strace traces.
pid_t trace_par(pid_t strace);

// Waits until `condition` holds or the run watched has ended: without a
// bound of time of its own, as a run is killed after its longest time.
void attendre_que(const std::function<bool()> &condition, const std::atomic<bool> &fini);

// Whether someone holds the lock file `verrou`.
bool verrou_tenu(const fs::path &verrou);

// hors_des_raccrochages: a run that a test leaves stopped ignores SIGHUP.
// The system hangs up a process group that holds a stopped process when the
// group loses its last parent outside it, and the tests' processes share
// their group with whatever else the test runner starts and ends meanwhile;
// the test continues the run itself, by its process number.

// The program that runs in `travail`, or 0.
pid_t programme_dans(const fs::path &travail);

// Whether `pid` is in, or back from, a read of `fichier` that has come to
// its end: the last call it made is a read whose descriptor is open on the
// file at an offset of its whole size.
bool lu_jusqu_au_bout(pid_t pid, const fs::path &fichier);

#endif
