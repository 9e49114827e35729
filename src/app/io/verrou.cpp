#include "verrou.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "acl.h"
#include "chemin.h"
#include "disque.h"
#include "donnees.h"
#include "ecrivains.h"
#include "interruption.h"
#include "ecriture.h"
#include "sortie.h"

static const char NOM_VERROU[] = ".verrou";

// The folder of the lock as the user is told of it: as the walk to the data
// file went, each link written as its text ("donnee/", "donnee/../prive/",
// "/root/prive/"), "./" for the working folder.
static std::string dossier_nomme(const Emplacement &e)
{
    return e.parcouru.empty() ? std::string("./") : e.parcouru;
}

// The lock files already said to be unusable: the line comes once a run.
static std::vector<std::string> signales;

static void signaler_inutilisable(const std::string &verrou)
{
    for (const std::string &s : signales)
        if (s == verrou)
            return;
    signales.push_back(verrou);
    erreur("Attention : %s n'est pas utilisable : enregistrement sans verrou.\n", verrou.c_str());
}

// What a lock file must be to be used: a regular file with one name (a
// second one may be reached from elsewhere) and no bytes (one with bytes was
// not made as a lock).
static bool forme_de_verrou(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size == 0;
}

// Gives the nameless file `fd` the name `nom` in `dossier`, never replacing
// what stands there: through /proc, or by the descriptor itself (root only)
// where /proc is not mounted. -1 with errno: EEXIST when something took
// the name meanwhile, ENOENT when neither way is open.
static int nommer(int fd, int dossier, const char *nom)
{
    const std::string soi = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, soi.c_str(), dossier, nom, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return linkat(fd, "", dossier, nom, AT_EMPTY_PATH);
}

// A new lock, whole before it has a name: a nameless file (O_TMPFILE) set
// as the rule says, then linked at the lock's name, or, with `remplacer`,
// at a name of its own then renamed over what stands at the lock's, so that
// no other save ever finds it half made (it would have to save unlocked,
// and a run killed there would leave a lock that the others cannot open).
// Where the file system makes no nameless file, or it cannot be named, it
// is made at its own name, exclusively (at the lock's name where there is
// none). -1 with EEXIST when another save made the lock meanwhile.
static int creer_verrou(int dossier, const Ecrivains &ecrivains, bool remplacer)
{
    std::string suffixe;
    if (remplacer && !suffixe_aleatoire(&suffixe))
        return -1;
    const std::string nom = remplacer ? "." + std::string(NOM_VERROU) + ".tmp." + suffixe : NOM_VERROU;
    Descripteur v(openat(dossier, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600));
    bool nomme = false;
    if (v.fd >= 0) {
        if (!regler_verrou(v.fd, ecrivains))
            return -1;
        nomme = nommer(v.fd, dossier, nom.c_str()) == 0;
        if (!nomme && errno != ENOENT)
            return -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1;
    }
    if (!nomme) {
        v.prendre(openat(dossier, nom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (v.fd < 0)
            return -1;
        if (!regler_verrou(v.fd, ecrivains)) {
            const int cause = errno;
            unlinkat(dossier, nom.c_str(), 0);
            errno = cause;
            return -1;
        }
    }
    if (remplacer && renameat(dossier, nom.c_str(), dossier, NOM_VERROU) != 0) {
        const int cause = errno;
        unlinkat(dossier, nom.c_str(), 0);
        errno = cause;
        return -1;
    }
    return v.lacher();
}

// Whether this save may put a new lock over `vu`: not over a folder, and in
// a sticky folder only as the old lock's owner, the folder's or root.
static bool remplacable(int dossier, const struct stat &vu)
{
    struct stat d;
    if (S_ISDIR(vu.st_mode) || fstat(dossier, &d) != 0)
        return false;
    return !(d.st_mode & S_ISVTX) || geteuid() == 0 || geteuid() == vu.st_uid || geteuid() == d.st_uid;
}

// Opens the lock of `dossier` that stands there, where it is one that the
// rule lets this save use: a lock file that gives access to nobody outside
// the writers. -1 with errno: EAGAIN where it is to be replaced, EACCES
// where this save cannot open it and the rule would not let it either,
// ENOENT where it went meanwhile. What stands there is looked at first, then
// opened for reading, without following a link and without blocking, and
// checked again: it is never written through.
static int ouvrir_present(int dossier, const struct stat &vu, const Ecrivains &ecrivains)
{
    if (!forme_de_verrou(vu)) {
        errno = EAGAIN;
        return -1;
    }
    Descripteur v(openat(dossier, NOM_VERROU, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (v.fd < 0 && (errno == EACCES || errno == EPERM))
        errno = ouvrable_selon_la_regle(vu, ecrivains) ? EAGAIN : EACCES;
    if (v.fd < 0)
        return -1;
    struct stat ouvert;
    std::string acl;
    if (fstat(v.fd, &ouvert) != 0 || !lire_acl(v.fd, &acl))
        return -1;
    if (!meme_fichier(vu, ouvert)) {
        errno = ENOENT;
        return -1;
    }
    if (!forme_de_verrou(ouvert) || !reserve_aux_ecrivains(ouvert, acl, ecrivains)) {
        errno = EAGAIN;
        return -1;
    }
    return v.lacher();
}

// Opens the lock file of `dossier`: the one there where it may be used,
// else a new one made as the rule says, in place of anything else at its
// name that this save may replace. -1 where there is none it can use.
static int ouvrir_verrou(int dossier, const Ecrivains &ecrivains)
{
    for (int essai = 0; essai < 10; essai++) {
        struct stat vu;
        if (fstatat(dossier, NOM_VERROU, &vu, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return -1;
            int fd = creer_verrou(dossier, ecrivains, false);
            if (fd >= 0 || errno != EEXIST)
                return fd;
            continue;
        }
        int fd = ouvrir_present(dossier, vu, ecrivains);
        if (fd >= 0)
            return fd;
        if (errno == ENOENT)
            continue;
        if (errno != EAGAIN || !remplacable(dossier, vu))
            return -1;
        return creer_verrou(dossier, ecrivains, true);
    }
    return -1;
}

// A stop while the lock is held would hold every other save as long: the
// stop waits until the lock is let go. Whether SIGTSTP was held before.
static bool arret_retenu_avant = false;

static void retenir_arret(bool retenir)
{
    sigset_t seul;
    sigemptyset(&seul);
    sigaddset(&seul, SIGTSTP);
    sigprocmask(retenir ? SIG_BLOCK : SIG_UNBLOCK, &seul, nullptr);
}

static double secondes_depuis(const struct timespec &debut)
{
    struct timespec maintenant;
    clock_gettime(CLOCK_MONOTONIC, &maintenant);
    return static_cast<double>(maintenant.tv_sec - debut.tv_sec) +
           static_cast<double>(maintenant.tv_nsec - debut.tv_nsec) / 1e9;
}

// The words of one line of the table of locks.
static std::vector<std::string> mots(const std::string &ligne)
{
    std::vector<std::string> m;
    size_t debut = 0;
    while ((debut = ligne.find_first_not_of(' ', debut)) != std::string::npos) {
        size_t fin = ligne.find(' ', debut);
        if (fin == std::string::npos)
            fin = ligne.size();
        m.push_back(ligne.substr(debut, fin - debut));
        debut = fin;
    }
    return m;
}

// A number of the table written in `base`, the whole word: false otherwise.
static bool nombre(const std::string &mot, int base, unsigned long long *n)
{
    if (mot.empty() || mot.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") !=
                           std::string::npos)
        return false;
    errno = 0;
    *n = strtoull(mot.c_str(), nullptr, base);
    return errno == 0;
}

// Whether the word `lieu` of the table ("fd:01:131": the device in
// hexadecimal, then the inode) names the inode `inode` of the device
// `majeur`:`mineur`.
static bool meme_lieu(const std::string &lieu, unsigned long majeur, unsigned long mineur, unsigned long long inode)
{
    const size_t a = lieu.find(':');
    const size_t b = a == std::string::npos ? a : lieu.find(':', a + 1);
    unsigned long long maj, min, ino;
    return b != std::string::npos && nombre(lieu.substr(0, a), 16, &maj) &&
           nombre(lieu.substr(a + 1, b - a - 1), 16, &min) && nombre(lieu.substr(b + 1), 10, &ino) &&
           maj == majeur && min == mineur && ino == inode;
}

// A line reads "1: FLOCK  ADVISORY  WRITE 4242 fd:01:131 0 EOF"; one that
// waits for a lock has "->" after its number.
long detenteur_du_verrou(const std::string &verrous, unsigned long majeur, unsigned long mineur,
                         unsigned long long inode)
{
    long detenteur = 0;
    int tenants = 0;
    size_t debut = 0;
    while (debut < verrous.size()) {
        size_t fin = verrous.find('\n', debut);
        if (fin == std::string::npos)
            fin = verrous.size();
        const std::vector<std::string> m = mots(verrous.substr(debut, fin - debut));
        debut = fin + 1;
        if (m.size() < 6 || m[1] != "FLOCK" || !meme_lieu(m[5], majeur, mineur, inode))
            continue;
        unsigned long long pid;
        tenants++;
        detenteur = nombre(m[4], 10, &pid) ? static_cast<long>(pid) : 0;
    }
    return tenants == 1 ? detenteur : 0;
}

// The process that holds the lock file `fd`, or 0 where it cannot be told.
// The system gives its table a page at a time, and other processes take and
// let go their locks meanwhile: a line may be missed, or read twice. Where
// a reading names no one holder, the table is read again, a few times.
static long detenteur(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    long qui = 0;
    for (int lecture = 0; lecture < 5 && qui == 0; lecture++) {
        Descripteur table(open("/proc/locks", O_RDONLY | O_CLOEXEC));
        std::string verrous;
        if (table.fd < 0 || !lire_du_debut(table.fd, [&verrous](const char *octets, size_t taille) {
                verrous.append(octets, taille);
                return true;
            }))
            return 0;
        qui = detenteur_du_verrou(verrous, major(st.st_dev), minor(st.st_dev), st.st_ino);
    }
    return qui;
}

// What a save that waits says, once, after a second: the process it waits
// for where the system names the one holder of the lock on this machine.
static void dire_attente(int fd, const std::string &dossier)
{
    const long qui = detenteur(fd);
    if (qui > 0)
        erreur("En attente du processus %ld, qui enregistre dans %s : l'enregistrement se fera dès qu'il aura "
               "fini.\n",
               qui, dossier.c_str());
    else
        erreur("En attente d'une autre session qui enregistre dans %s : l'enregistrement se fera dès "
               "qu'elle aura fini.\n",
               dossier.c_str());
}

// Locks `fd`, as long as it takes, SIGTSTP held once it is locked. Between
// two tries the stop is let through: a user may stop a run that waits. 0,
// or -1 with errno.
static int attendre_verrou(int fd, const std::string &dossier)
{
    struct timespec debut;
    clock_gettime(CLOCK_MONOTONIC, &debut);
    bool dit = false;
    for (;;) {
        retenir_arret(true);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        const int cause = errno;
        if (!arret_retenu_avant)
            retenir_arret(false);
        if (cause != EWOULDBLOCK && cause != EINTR) {
            errno = cause;
            return -1;
        }
        if (!dit && secondes_depuis(debut) >= 1.0) {
            dire_attente(fd, dossier);
            dit = true;
        }
        struct timespec pause = {0, dit ? 50000000L : 10000000L};
        nanosleep(&pause, nullptr);
    }
}

// The lock this run's save holds, and what its checks need: the data file
// whose folder it is the lock of, and the file it was when taken.
static struct {
    int fd = -1; // -1 for none
    std::string chemin;
    struct stat etat = {};
    bool de_tous = false; // every writer of the folder can open it
    bool perdu = false;   // a check found it no longer the folder's lock
    size_t dit = 0;       // what the save had said when it was found so
} tenu;

static void lacher_le_verrou(void)
{
    if (tenu.fd < 0)
        return;
    close(tenu.fd);
    tenu.fd = -1;
    if (!arret_retenu_avant)
        retenir_arret(false);
}

// For a save that a signal ends: the lock let go, if one is held, and the
// held lines said.
static void lacher_la_tenue(void)
{
    lacher_le_verrou();
    sortie_rendre();
}

// Once the lock is taken, and until it is let go, the save writes nothing
// (a stream that does not take its bytes would hold the other saves as
// long) and a signal that would end the run waits for it.
static int tenir(int verrou)
{
    entrer_en_sauvegarde();
    lacher_avant_de_finir(lacher_la_tenue);
    sortie_retenir();
    tenu.fd = verrou;
    return verrou;
}

// Whether the lock held is the file at the lock's name in `dossier`.
static bool au_nom_du_verrou(int dossier)
{
    struct stat present;
    return fstatat(dossier, NOM_VERROU, &present, AT_SYMLINK_NOFOLLOW) == 0 && meme_fichier(present, tenu.etat);
}

// Whether the path of the data file, walked again from the working folder,
// still leads to the place its save acts in (the same folder, the same name
// in it) and the lock held is still the file at the lock's name there.
static bool toujours_le_verrou(void)
{
    const Emplacement *lieu = lieu_de_sauvegarde(tenu.chemin.c_str());
    Emplacement e;
    struct stat celui_ci, le_sien;
    return lieu && atteindre(tenu.chemin.c_str(), &e) == 0 && e.nom == lieu->nom &&
           fstat(e.dossier.fd, &celui_ci) == 0 && fstat(lieu->dossier.fd, &le_sien) == 0 &&
           meme_fichier(celui_ci, le_sien) && au_nom_du_verrou(e.dossier.fd);
}

static bool encore_tenu(void)
{
    const size_t dit = sortie_erreur_retenue();
    if (!tenu.perdu && !toujours_le_verrou()) {
        tenu.perdu = true;
        tenu.dit = dit;
    }
    return !tenu.perdu;
}

// Whether every writer can open the lock file open at `fd`, of status `st`.
static bool ouvert_a_tous(int fd, const struct stat &st, const Ecrivains &ecrivains)
{
    std::string acl;
    return lire_acl(fd, &acl) && ouvert_a_tous(st, acl, ecrivains);
}

// What a try at the lock gives: the lock held; a lock no longer the
// folder's once taken, to be tried again; or a save that goes on unlocked.
enum Prise { PRIS, A_REPRENDRE, NON_PRIS };

// Takes the lock that stands in the folder that a walk of `chemin` reaches,
// once (and on the `dernier` try, one to be tried again is not taken).
static Prise prendre_une_fois(const char *chemin, bool dernier)
{
    const Emplacement *lieu = parcourir_pour_sauver(chemin);
    if (!lieu)
        return NON_PRIS;
    const int dossier_fd = lieu->dossier.fd;
    const std::string dossier = dossier_nomme(*lieu);
    // One who may not write the folder cannot save in it either: its save
    // fails by itself, without a word of the lock.
    const bool peut_ecrire = faccessat(dossier_fd, ".", W_OK, AT_EACCESS) == 0;
    // A folder whose writers cannot be told is one that cannot be reached.
    Ecrivains ecrivains;
    if (!lire_ecrivains(dossier_fd, &ecrivains))
        return NON_PRIS;
    // One who may write it only as others is not one of its writers: he
    // saves unlocked.
    if (geteuid() != 0 && !parmi_les_ecrivains(ecrivains)) {
        if (peut_ecrire)
            signaler_inutilisable(dossier + NOM_VERROU);
        return NON_PRIS;
    }
    Descripteur v(ouvrir_verrou(dossier_fd, ecrivains));
    if (v.fd >= 0 && attendre_verrou(v.fd, dossier) == 0) {
        tenir(v.lacher());
        tenu.chemin = chemin;
        tenu.perdu = false;
        const bool vu = fstat(tenu.fd, &tenu.etat) == 0;
        tenu.de_tous = vu && ouvert_a_tous(tenu.fd, tenu.etat, ecrivains);
        if (vu && au_nom_du_verrou(dossier_fd))
            return PRIS;
        rendre_verrou(tenu.fd);
        if (!dernier)
            return A_REPRENDRE;
    } else if (v.fd >= 0 && sans_verrous(errno)) {
        return NON_PRIS;
    }
    if (peut_ecrire)
        signaler_inutilisable(dossier + NOM_VERROU);
    return NON_PRIS;
}

int prendre_verrou(const char *chemin)
{
    sigset_t masque;
    sigprocmask(SIG_SETMASK, nullptr, &masque);
    arret_retenu_avant = sigismember(&masque, SIGTSTP) == 1;
    for (int essai = 0;; essai++) {
        const Prise prise = prendre_une_fois(chemin, essai == 99);
        if (prise == NON_PRIS)
            return SANS_VERROU;
        if (prise == PRIS)
            return tenu.fd;
    }
}

// The lines come once the lock is let go, and once the save is over: a
// signal that comes while they are written ends the run at once, and one
// that came during the save ends it after them.
void rendre_verrou(int verrou)
{
    if (verrou == SANS_VERROU)
        return;
    lacher_le_verrou();
    sortir_de_sauvegarde();
    sortie_rendre();
}

const Garde *garde_du_verrou(void)
{
    static Garde garde;
    if (tenu.fd < 0)
        return nullptr;
    garde = Garde{encore_tenu, tenu.de_tous};
    return &garde;
}

// What the save said under the lock it lost, up to its last check, is not
// said: the save made again says what it has to. What the check's walk said
// (a link it would not follow, said once a run) stays.
bool reprendre_verrou(const char *chemin, int *verrou)
{
    if (*verrou == SANS_VERROU || *verrou != tenu.fd || !tenu.perdu)
        return false;
    sortie_oublier(tenu.dit);
    rendre_verrou(*verrou);
    *verrou = prendre_verrou(chemin);
    return true;
}

void oublier_verrous(void)
{
    signales.clear();
    tenu.fd = -1;
    tenu.perdu = false;
}
