#include "fichier.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static std::string dossier_de(const std::string &chemin)
{
    size_t barre = chemin.rfind('/');
    if (barre == std::string::npos)
        return ".";
    return barre == 0 ? "/" : chemin.substr(0, barre);
}

static std::string nom_de(const std::string &chemin)
{
    size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

static bool meme_fichier(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ------------------------------------------------------------ refused saves

// The paths whose load met a file it could not read, with the cause (an
// errno, or ECHEC_NON_ORDINAIRE): their saves fail with it.
static const int NB_REFUS = 4;
static std::string refus_chemin[NB_REFUS];
static int refus_cause[NB_REFUS];

static int refus_pour(const char *chemin)
{
    for (int i = 0; i < NB_REFUS; i++)
        if (refus_cause[i] != 0 && refus_chemin[i] == chemin)
            return refus_cause[i];
    return 0;
}

// A cause of 0 lifts the refusal.
static void noter_refus(const char *chemin, int cause)
{
    int libre = -1;
    for (int i = 0; i < NB_REFUS; i++) {
        if (refus_cause[i] != 0 && refus_chemin[i] == chemin) {
            refus_cause[i] = cause;
            return;
        }
        if (refus_cause[i] == 0 && libre < 0)
            libre = i;
    }
    if (cause != 0 && libre >= 0) {
        refus_chemin[libre] = chemin;
        refus_cause[libre] = cause;
    }
}

void refuser_sauvegardes(const char *chemin, int cause)
{
    noter_refus(chemin, cause);
}

void signaler_fopen(const char *chemin, int resultat)
{
    if (resultat == ECHEC_NON_ORDINAIRE)
        erreur("fopen: %s n'est pas un fichier ordinaire\n", chemin);
    else
        erreur("fopen: %s\n", strerror(errno));
}

// ------------------------------------------------------------------ links

// The path an open would reach from `chemin`, its links followed. A link is
// followed only when it belongs to the user running the program or to the
// owner of the folder that holds it, the rule the kernel applies in shared
// sticky folders: whoever may write a shop folder cannot make another user's
// run write a file elsewhere. 0, or -1 with errno (EACCES for a link that is
// not followed). The path reached may not exist.
static int suivre_liens(const char *chemin, std::string *cible)
{
    std::string c = chemin;
    for (int sauts = 0; sauts <= 40; sauts++) {
        struct stat lien;
        if (lstat(c.c_str(), &lien) != 0 || !S_ISLNK(lien.st_mode)) {
            *cible = c;
            return 0;
        }
        std::string dossier = dossier_de(c);
        struct stat st;
        if (lien.st_uid != geteuid() && (stat(dossier.c_str(), &st) != 0 || st.st_uid != lien.st_uid)) {
            errno = EACCES;
            return -1;
        }
        char texte[PATH_MAX];
        ssize_t n = readlink(c.c_str(), texte, sizeof texte);
        if (n < 0)
            return -1;
        if (static_cast<size_t>(n) == sizeof texte) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::string vers(texte, static_cast<size_t>(n));
        c = vers[0] == '/' ? vers : dossier + "/" + vers;
    }
    errno = ELOOP;
    return -1;
}

// ------------------------------------------------------------------ loads

// Opens the regular file `chemin` leads to for reading. The open never
// blocks (a FIFO) and nothing that is not a regular file is read: a device
// could give bytes without end.
static int ouvrir_ordinaire(const char *chemin)
{
    std::string cible;
    if (suivre_liens(chemin, &cible) != 0)
        return -1;
    struct stat st;
    if (lstat(cible.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return ECHEC_NON_ORDINAIRE;
    int fd = open(cible.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int resultat = fd;
    int drapeaux = 0;
    if (fstat(fd, &st) != 0)
        resultat = -1;
    else if (S_ISDIR(st.st_mode))
        errno = EISDIR, resultat = -1;
    else if (!S_ISREG(st.st_mode))
        resultat = ECHEC_NON_ORDINAIRE;
    else if ((drapeaux = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK) != 0)
        resultat = -1;
    if (resultat != fd) {
        int cause = errno;
        close(fd);
        errno = cause;
    }
    return resultat;
}

int ouvrir_pour_charger(const char *chemin)
{
    noter_refus(chemin, 0);
    int fd = ouvrir_ordinaire(chemin);
    if (fd == ECHEC_NON_ORDINAIRE || (fd < 0 && errno != ENOENT)) {
        int cause = errno;
        noter_refus(chemin, fd == ECHEC_NON_ORDINAIRE ? ECHEC_NON_ORDINAIRE : cause);
        errno = cause;
    }
    return fd;
}

// ------------------------------------------------------------------ saves

// What a save writes: bytes in memory, or the whole of an open file.
struct Contenu {
    const char *octets;
    size_t taille;
    int fd; // >= 0: the file's bytes from its start
};

// The bits, owner and group the new file must end with.
struct Attributs {
    bool connus; // false for a plain create
    mode_t bits;
    bool proprietaire;
    uid_t uid;
    gid_t gid;
};

static bool ecrire_tout(int fd, const char *octets, size_t taille)
{
    while (taille > 0) {
        ssize_t n = write(fd, octets, taille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        octets += n;
        taille -= static_cast<size_t>(n);
    }
    return true;
}

static bool copier_contenu(int fd, const Contenu &c)
{
    if (c.fd < 0)
        return ecrire_tout(fd, c.octets, c.taille);
    if (lseek(c.fd, 0, SEEK_SET) != 0)
        return false;
    char bloc[65536];
    for (;;) {
        ssize_t n = read(c.fd, bloc, sizeof bloc);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!ecrire_tout(fd, bloc, static_cast<size_t>(n)))
            return false;
    }
}

// A copy takes the attributes of the file it copies; a replacement those of
// the file it replaces; an imposed mode overrides the bits.
static bool attributs_de(const Contenu &c, bool existe, const struct stat &remplace, int mode, Attributs *a)
{
    struct stat source;
    *a = {false, 0, false, 0, 0};
    if (c.fd >= 0) {
        if (fstat(c.fd, &source) != 0)
            return false;
        *a = {true, static_cast<mode_t>(source.st_mode & 07777), true, source.st_uid, source.st_gid};
    } else if (existe && S_ISREG(remplace.st_mode)) {
        *a = {true, static_cast<mode_t>(remplace.st_mode & 07777), true, remplace.st_uid, remplace.st_gid};
    }
    if (mode != MODE_HERITE) {
        a->connus = true;
        a->bits = static_cast<mode_t>(mode);
    }
    return true;
}

// The owner and group where the system allows it (only root gives a file to
// another user; a member of a group may give it that group), then the bits,
// which a change of owner could have cleared.
static bool appliquer(int fd, const Attributs &a)
{
    if (!a.connus)
        return true;
    if (a.proprietaire && fchown(fd, a.uid, a.gid) != 0) {
        if (errno != EPERM)
            return false;
        if (fchown(fd, static_cast<uid_t>(-1), a.gid) != 0 && errno != EPERM)
            return false;
    }
    return fchmod(fd, a.bits) == 0;
}

// A temporary of a killed save is stale: nobody holds its lock. One that a
// running save writes is locked, and left alone.
static void retirer_abandonnes(const std::string &dossier, const std::string &prefixe)
{
    DIR *d = opendir(dossier.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (strncmp(e->d_name, prefixe.c_str(), prefixe.size()) != 0)
            continue;
        std::string nom = dossier + "/" + e->d_name;
        int fd = open(nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat ouvert, present;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &ouvert) == 0 && S_ISREG(ouvert.st_mode) &&
            lstat(nom.c_str(), &present) == 0 && meme_fichier(ouvert, present))
            unlink(nom.c_str());
        close(fd);
    }
    closedir(d);
}

// Closes and removes a temporary that cannot be used: -1, errno kept.
static int abandonner(int fd, const std::string &nom)
{
    int cause = errno;
    close(fd);
    unlink(nom.c_str());
    errno = cause;
    return -1;
}

// Creates a temporary file in `dossier`, named after the file it will become
// and starting with a dot, so that no load ever takes it for a data file. It
// is locked as long as it is open. A stale-temporary sweep may remove it
// between its creation and its lock: it is then no longer at its name, and
// another is made.
static int creer_temporaire(const std::string &dossier, const std::string &prefixe, std::string *nom, mode_t mode)
{
    static unsigned compteur = 0;
    for (int essai = 0; essai < 100; essai++) {
        char suffixe[64];
        snprintf(suffixe, sizeof suffixe, "%ld.%u", static_cast<long>(getpid()), compteur++);
        *nom = dossier + "/" + prefixe + suffixe;
        int fd = open(nom->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        struct stat ouvert, present;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (fstat(fd, &ouvert) == 0 && lstat(nom->c_str(), &present) == 0) {
                if (meme_fichier(ouvert, present))
                    return fd;
            } else if (errno != ENOENT) {
                return abandonner(fd, *nom);
            }
        } else if (errno != EWOULDBLOCK) {
            return abandonner(fd, *nom);
        }
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Puts the finished temporary at `cible`. An exclusive create never replaces
// a file that is there, whoever made it.
static bool poser(const std::string &temporaire, const std::string &cible, bool exclusif)
{
    if (!exclusif)
        return rename(temporaire.c_str(), cible.c_str()) == 0;
    if (renameat2(AT_FDCWD, temporaire.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without that rename: a hard link is made only where no
    // name is.
    if (link(temporaire.c_str(), cible.c_str()) != 0)
        return false;
    unlink(temporaire.c_str());
    return true;
}

static int remplacer(const char *chemin, const Contenu &c, int mode, bool exclusif)
{
    int refus = refus_pour(chemin);
    if (refus == ECHEC_NON_ORDINAIRE)
        return ECHEC_NON_ORDINAIRE;
    if (refus != 0) {
        errno = refus;
        return -1;
    }
    // The save writes where an open for writing would: at the end of the
    // links, which stay.
    std::string cible;
    if (suivre_liens(chemin, &cible) != 0)
        return -1;
    struct stat st;
    bool existe = lstat(cible.c_str(), &st) == 0;
    if (!existe && errno != ENOENT)
        return -1;
    if (existe && exclusif) {
        errno = EEXIST;
        return -1;
    }
    if (existe && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return ECHEC_NON_ORDINAIRE;
    // A file the user could not open for writing is not replaced either.
    if (existe && S_ISREG(st.st_mode) && faccessat(AT_FDCWD, cible.c_str(), W_OK, AT_EACCESS) != 0)
        return -1;
    Attributs a;
    if (!attributs_de(c, existe, st, mode, &a))
        return -1;

    const std::string dossier = dossier_de(cible);
    const std::string prefixe = "." + nom_de(cible) + ".tmp.";
    retirer_abandonnes(dossier, prefixe);
    std::string temporaire;
    int fd = creer_temporaire(dossier, prefixe, &temporaire, a.connus ? (a.bits & 0600) : 0666);
    if (fd < 0)
        return -1;
    // The temporary is closed, and its lock let go, only once it is in place.
    bool ok = appliquer(fd, a) && copier_contenu(fd, c) && fsync(fd) == 0 && poser(temporaire, cible, exclusif);
    int cause = errno;
    if (!ok)
        unlink(temporaire.c_str());
    close(fd);
    if (!ok) {
        errno = cause;
        return -1;
    }
    // The rename is done; syncing the folder makes it last over a crash.
    int d = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    return 0;
}

int ecrire_fichier_atomique(const char *chemin, const char *octets, size_t taille, int mode)
{
    return remplacer(chemin, Contenu{octets, taille, -1}, mode, false);
}

int creer_fichier_exclusif(const char *chemin, const char *octets, size_t taille, int mode)
{
    return remplacer(chemin, Contenu{octets, taille, -1}, mode, true);
}

int lire_fichier_entier(const char *chemin, std::string *contenu)
{
    contenu->clear();
    int fd = open(chemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char bloc[65536];
    for (;;) {
        ssize_t n = read(fd, bloc, sizeof bloc);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int cause = errno;
            close(fd);
            contenu->clear();
            errno = cause;
            return -1;
        }
        if (n == 0)
            break;
        contenu->append(bloc, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

// ------------------------------------------------------------ record loader

bool ouvrir_donnees(FichierDonnees *f, const char *chemin)
{
    f->chemin = chemin;
    f->etat = CHARGEMENT_EN_COURS;
    f->fd = ouvrir_pour_charger(chemin);
    if (f->fd < 0) {
        signaler_fopen(chemin, f->fd);
        f->fd = -1;
        return false;
    }
    // A byte-order mark that some editors write is not data.
    char debut[3];
    if (pread(f->fd, debut, sizeof debut, 0) == 3 && memcmp(debut, "\xEF\xBB\xBF", 3) == 0)
        lseek(f->fd, 3, SEEK_SET);
    lecteur_sur_fd(&f->lecteur, f->fd, nullptr);
    return true;
}

bool lire_enregistrement(FichierDonnees *f, const char *champs, int *entiers, float *reels)
{
    if (!lecteur_sauter_blancs(&f->lecteur)) {
        f->etat = CHARGEMENT_COMPLET;
        return false;
    }
    for (const char *c = champs; *c; c++) {
        Lecture r = *c == 'd' ? lecteur_entier(&f->lecteur, entiers++) : lecteur_flottant(&f->lecteur, reels++);
        if (r != LECTURE_OK) {
            f->etat = CHARGEMENT_ARRETE;
            return false;
        }
    }
    return true;
}

void signaler_plein(FichierDonnees *f)
{
    erreur("Tableau plein");
    f->etat = CHARGEMENT_PLEIN;
}

int fermer_donnees(FichierDonnees *f, int n)
{
    int garde = n;
    if (f->lecteur.erreur != 0) {
        // The file could not be read whole: nothing of it is kept.
        erreur("fopen: %s\n", strerror(f->lecteur.erreur));
        refuser_sauvegardes(f->chemin, f->lecteur.erreur);
        garde = 0;
    } else {
        if (f->etat == CHARGEMENT_PLEIN)
            erreur("\n");
        if (f->etat == CHARGEMENT_ARRETE || f->etat == CHARGEMENT_PLEIN) {
            // The copy is read from the file itself, as it stands; when it
            // fails, the records past the stop exist in the file only, which
            // the saves of this run then leave as it is.
            std::string copie = std::string(f->chemin) + ".bak";
            int r = remplacer(copie.c_str(), Contenu{nullptr, 0, f->fd}, MODE_HERITE, false);
            if (r != 0)
                refuser_sauvegardes(f->chemin, r == ECHEC_NON_ORDINAIRE ? ECHEC_NON_ORDINAIRE : errno);
            erreur("Attention : lecture de %s arrêtée après %d enregistrements ; %s %s%s\n", f->chemin, n,
                   r == 0 ? "fichier complet copié dans" : "la copie dans", copie.c_str(), r == 0 ? "" : " a échoué");
        }
    }
    close(f->fd);
    f->fd = -1;
    lecteur_sur_memoire(&f->lecteur, "", 0);
    f->lecteur.tampon.shrink_to_fit();
    return garde;
}
