// What the tests of several runs at once on one shop folder share.
#include "sessions_commun.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "outils/acl.h"

// Builds the shop contents, menu inputs and expected messages for tests that overlap several runs
// on one folder, and drives those runs. A role splits a run's input in two: Tenue sends the first
// part and holds the run at its menu, then sends the rest when told to finish. jouer() sequences
// such runs from a string of letters, while seule() gives the output of the same input with nobody
// else around. The remaining helpers observe a live run from outside, through /proc and a trial
// flock, so a test can act at a chosen moment.
const char ARTICLES_SESSIONS[] = "\t 101\t  1.00\t 1.00\t 5.00\n\t 102\t  0.50\t 0.50\t 2.50\n";

Inventaire boutique(const std::string &clients, const std::string &articles)
{
    return {{"articles.txt", articles}, {"client.txt", clients}, {"mdp.txt", MDP}};
}

Role client(int numero, int reference, int quantite, bool suspendu)
{
    // client(12, 101, 2) gives "2\n12\n0\n50\n20\n", then "3\n101\n2\n9\n0\n" once the run is
    // resumed.
    return {"2\n" + std::to_string(numero) + "\n0\n50\n20\n",
            "3\n" + std::to_string(reference) + "\n" + std::to_string(quantite) + "\n9\n" + (suspendu ? "" : "0\n")};
}

Role payeur(int numero, const char *montant)
{
    return {"2\n" + std::to_string(numero) + "\n0\n50\n20\n", std::string("9\n1\n") + montant + "\n"};
}

// The quit is glued straight onto `choix`, which must therefore end with a newline.
Role responsable(const std::string &choix) { return {"1\nsecret\n", choix + "12\n"}; }

std::string ajout_article(int reference, const char *prix)
{
    return "5\n" + std::to_string(reference) + "\n1\n1\n" + prix + "\n";
}
std::string modification_article(int reference, const char *poids, const char *volume, const char *prix)
{
    return "7\n" + std::to_string(reference) + "\n" + poids + "\n" + volume + "\n" + prix + "\n";
}
std::string suppression_article(int reference) { return "6\n" + std::to_string(reference) + "\n"; }

std::string clients_numerotes(int premier, int n)
{
    std::string texte;
    for (int i = 0; i < n; i++)
        texte += std::to_string(premier + i) + " 1.00 0\n";
    return texte;
}

const char MENU[] = "Vous choisissez: ";

const char SANS_VERROU[] = "Attention : donnee/.verrou n'est pas utilisable : enregistrement sans verrou.\n";
const char EN_ATTENTE[] = "En attente d'une autre session qui enregistre dans donnee/ : l'enregistrement se fera "
                          "dès qu'elle aura fini.\n";

std::string attente_de(long pid, const std::string &dossier)
{
    return "En attente du processus " + std::to_string(pid) + ", qui enregistre dans " + dossier +
           " : l'enregistrement se fera dès qu'il aura fini.\n";
}

bool verrous_nommes_comme_stat(const fs::path &dossier, std::string *raison)
{
    // The trial file is made in the folder itself, because the device number to compare belongs to
    // the filesystem that holds it.
    const fs::path essai = dossier / ".essai_des_verrous";
    ecrire(essai, "");
    const int fd = open(essai.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    bool nomme = false;
    if (fd >= 0 && fstat(fd, &st) == 0 && flock(fd, LOCK_EX) == 0) {
        // The kernel writes the device of a lock in hexadecimal.
        char lieu[96];
        // The spaces at both ends make the match whole: without the last one, inode 12 would also
        // be found in a line for inode 123.
        snprintf(lieu, sizeof lieu, " %ld %02x:%02x:%llu ", static_cast<long>(getpid()), major(st.st_dev),
                 minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
        // The table is read while `fd` still holds the lock, as the entry goes away on release.
        const std::string table = lire("/proc/locks");
        nomme = table.find(lieu) != std::string::npos;
        if (!nomme)
            *raison = "/proc/locks ne nomme pas le fichier comme stat le nomme ici (" + std::string(lieu + 1) +
                      "absent) : une attente ne peut y dire qui tient le verrou";
    } else {
        *raison = std::string("verrou d'essai impossible : ") + strerror(errno);
    }
    if (fd >= 0)
        close(fd);
    // Tests compare the folder's whole inventory, so the trial file must not outlive the check.
    fs::remove(essai);
    return nomme;
}

std::string sans_attente(std::string erreur)
{
    for (size_t p; (p = erreur.find(EN_ATTENTE)) != std::string::npos;)
        erreur.erase(p, strlen(EN_ATTENTE));
    // "En attente du processus N, ..." for any N.
    const std::string debut = "En attente du processus ";
    // The tail is cut from the real message for process 0, whose number takes one digit, hence the
    // + 1. The folder is the default "donnee/", so a wait that names another folder stays in the
    // text.
    const std::string fin = attente_de(0).substr(debut.size() + 1);
    for (size_t p = 0; (p = erreur.find(debut, p)) != std::string::npos;) {
        // At least one digit must follow the opening words, and the exact tail must follow the
        // digits. After an erase `p` stays put, since the next message may have moved there;
        // otherwise it advances, or the loop would find the same place again.
        const size_t chiffres = erreur.find_first_not_of("0123456789", p + debut.size());
        if (chiffres > p + debut.size() && chiffres != std::string::npos && erreur.compare(chiffres, fin.size(), fin) == 0)
            erreur.erase(p, chiffres + fin.size() - p);
        else
            p++;
    }
    return erreur;
}

namespace {

Lancement dans(const Dossier &d, const Options &o)
{
    Lancement l = o;
    // Set after the copy, so the run works in the folder of `d` whatever the options held.
    l.dossier = d.travail();
    return l;
}

} // namespace

Tenue::Tenue(const Dossier &d, const Role &r, const Options &o)
    : ExecutionEnAttente(o.programme, dans(d, o), r.debut, MENU), suite(r.suite)
{
}

Resultat Tenue::finir() { return ExecutionEnAttente::finir(suite); }

bool Tenue::donner_et_guetter_erreur(const std::string &texte)
{
    const bool vu = ExecutionEnAttente::donner_et_guetter_erreur(suite, texte);
    // The input has been given: emptied here, it is not sent a second time by finir().
    suite.clear();
    return vu;
}

std::vector<Resultat> jouer(const Dossier &d, const std::vector<Role> &roles, const std::string &ordre,
                            const Options &o)
{
    // Indexed by role and not by order of start, so that a small letter finds the run its capital
    // began.
    std::vector<std::unique_ptr<Tenue>> tenues(roles.size());
    std::vector<Resultat> resultats(roles.size());
    for (char etape : ordre) {
        const unsigned char c = static_cast<unsigned char>(etape);
        // Both 'A' and 'a' give 0. A character below 'a' wraps round to a huge size_t, so the
        // single test that follows refuses it too.
        const size_t i = static_cast<size_t>(std::tolower(c) - 'a');
        if (i >= roles.size()) {
            ADD_FAILURE() << "étape sans rôle : " << etape;
            break;
        }
        if (std::isupper(c)) {
            tenues[i] = std::make_unique<Tenue>(d, roles[i], o);
            if (!tenues[i]->prete()) {
                ADD_FAILURE() << "l'exécution " << etape << " n'a pas atteint son menu :\n" << tenues[i]->deja_ecrit();
                break;
            }
        } else if (tenues[i]) {
            resultats[i] = tenues[i]->finir();
        }
    }
    // A role that was never resumed, or that came after a failed step, keeps a default Resultat in
    // its place, so the indexes still match `roles`.
    return resultats;
}

Resultat seule(const Inventaire &donnees, const Role &r)
{
    Dossier d;
    d.installer(donnees);
    // Both parts go in at once, into a new folder, so no other session can alter the dialogue.
    return d.executer(r.debut + r.suite);
}

void Sessions::SetUp() { signal(SIGPIPE, SIG_IGN); }

const char DEUX[] = "12 10.00 0\n30 5.00 0\n";
const char TROIS[] = "12 10.00 0\n20 3.50 1\n30 5.00 0\n";
const char PLUS_AU_REGISTRE_12[] = "Le client 12 n'est plus au registre : sa cagnotte n'est pas enregistrée.\n";
const char NEGATIVE_12[] = "Attention : la cagnotte du client 12 est négative (-10.00 euros) : elle a servi dans une "
                           "autre session en même temps.\n";
const char ARTICLE_101_SUPPRIME[] = "L'article 101 a été supprimé entre-temps par une autre session : votre "
                                    "modification n'est pas enregistrée.\n";
const char CLIENT_12_SUPPRIME[] = "Le client 12 a été supprimé entre-temps par une autre session : votre "
                                  "modification n'est pas enregistrée.\n";
const char ARTICLE_103_AJOUTE[] = "L'article 103 a été ajouté entre-temps par une autre session : votre ajout "
                                  "n'est pas enregistré.\n";
const char CLIENT_42_AJOUTE[] = "Le client 42 a été ajouté entre-temps par une autre session : votre ajout n'est "
                                "pas enregistré.\n";
const char LIGNE_102[] = "\t 102\t  0.50\t 0.50\t 2.50\n";

const uid_t USAGER = 65534;

// Two units of 101 at 0.50 each credit 1.00, which takes client 12 from 10.00 in DEUX to 11.00 in
// DEUX_APRES.
const Role CLIENT_12 = client(12, 101, 2);
const char DEUX_APRES[] = "12 11.00 0\n30 5.00 0\n";

struct stat etat_de(const fs::path &p)
{
    struct stat st = {};
    EXPECT_EQ(0, lstat(p.c_str(), &st)) << p;
    return st;
}

bool poser_acl(const fs::path &p, const char *nom)
{
    return poser_attribut(p, nom, acl_brute(0600, 65534, 6));
}

bool porte_acl(const fs::path &p)
{
    return !acl_de(p).empty();
}

pid_t trace_par(pid_t strace)
{
    const std::string enfants = lire("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) + "/children");
    // The kernel lists the children separated by spaces and atol() stops at the first; an empty
    // list gives 0.
    return static_cast<pid_t>(atol(enfants.c_str()));
}

void attendre_que(const std::function<bool()> &condition, const std::atomic<bool> &fini)
{
    // `fini` is looked at first, so the condition is not evaluated again once the run is known to
    // have ended. The caller can't tell from the return which of the two stopped the wait.
    while (!fini && !condition()) {
        struct timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

bool verrou_tenu(const fs::path &verrou)
{
    int fd = open(verrou.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock() locks belong to the open file, so this new descriptor conflicts even with a lock
    // held by the test itself. When the lock is free the probe takes it for an instant, until the
    // close.
    const bool tenu = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return tenu;
}

pid_t programme_dans(const fs::path &travail)
{
    for (const auto &e : fs::directory_iterator("/proc")) {
        const std::string nom = e.path().filename().string();
        if (nom.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ignore;
        // A process may end during the walk: the error_code form then returns an empty path, which
        // does not match, instead of throwing. The link holds a resolved path, so `travail` must
        // be written without symbolic links.
        if (lire(e.path() / "comm") == "boutique\n" && fs::read_symlink(e.path() / "cwd", ignore) == travail)
            return static_cast<pid_t>(atol(nom.c_str()));
    }
    return 0;
}

bool lu_jusqu_au_bout(pid_t pid, const fs::path &fichier)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::istringstream appel(lire(proc + "/syscall"));
    long numero = -1;
    std::string fd;
    // The kernel writes the call's number, then its arguments in hexadecimal. For a process that
    // is running it writes a word instead, the number cannot be extracted, and the answer is
    // false.
    if (!(appel >> numero >> fd) || numero != SYS_read)
        return false;
    // The descriptor "0x3" becomes "3", the name it has under fd/ and fdinfo/.
    const std::string descripteur = std::to_string(strtol(fd.c_str(), nullptr, 16));
    std::error_code ignore;
    if (fs::read_symlink(proc + "/fd/" + descripteur, ignore) != fichier)
        return false;
    std::istringstream info(lire(proc + "/fdinfo/" + descripteur));
    std::string cle;
    long long position = -1;
    info >> cle >> position;
    // The first line of fdinfo is the offset. With DEUX in the file, 21 bytes, "pos: 21" means all
    // of it was read, while 0 means that the first read has not advanced yet.
    return cle == "pos:" && position == static_cast<long long>(fs::file_size(fichier));
}
