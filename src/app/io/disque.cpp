#include "disque.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "acl.h"
#include "chemin.h"
#include "ecriture.h"
#include "interruption.h"

// ------------------------------------------------------------------ loads

// Opens the regular file `chemin` leads to for reading. The open never
// blocks (a FIFO) and nothing that is not a regular file is read: a device
// could give bytes without end.
Cause ouvrir_ordinaire(const char *chemin, int *fd)
{
    *fd = -1;
    Emplacement e;
    if (atteindre(chemin, &e) != 0)
        return cause_errno();
    return ouvrir_ordinaire(e, fd);
}

Cause ouvrir_ordinaire(const Emplacement &e, int *fd)
{
    *fd = -1;
    if (e.existe && !S_ISREG(e.etat.st_mode) && !S_ISDIR(e.etat.st_mode))
        return ECHEC_NON_ORDINAIRE;
    struct stat st;
    Descripteur f(openat(e.dossier.fd, e.nom.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (f.fd < 0)
        return cause_errno();
    int drapeaux = 0;
    if (fstat(f.fd, &st) != 0)
        return cause_errno();
    if (S_ISDIR(st.st_mode))
        return Cause{EISDIR};
    if (!S_ISREG(st.st_mode))
        return ECHEC_NON_ORDINAIRE;
    if ((drapeaux = fcntl(f.fd, F_GETFL)) < 0 || fcntl(f.fd, F_SETFL, drapeaux & ~O_NONBLOCK) != 0)
        return cause_errno();
    *fd = f.lacher();
    return AUCUNE_CAUSE;
}

// ------------------------------------------------------------------ saves

// What a save writes: bytes in memory, or the whole of an open file.
struct Contenu {
    const char *octets;
    size_t taille;
    int fd;             // >= 0: the file's bytes from its start
    const char *source; // the path that file was opened by
};

// The bits, owner, group and access ACL the new file must end with.
struct Attributs {
    bool connus; // false for a plain create, which keeps what a create gives
    mode_t bits;
    bool proprietaire;
    uid_t uid;
    gid_t gid;
    std::string acl; // empty: none
};

static bool copier_contenu(int fd, const Contenu &c)
{
    if (c.fd < 0)
        return ecrire_ou_echouer(fd, c.octets, c.taille);
    return lire_du_debut(c.fd,
                         [fd](const char *octets, size_t taille) { return ecrire_ou_echouer(fd, octets, taille); });
}

// The ACL of the regular file `nom` of `dossier` that the walk saw as `vu`.
static bool acl_du_remplace(int dossier, const char *nom, const struct stat &vu, std::string *acl)
{
    Descripteur f(openat(dossier, nom, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (f.fd < 0 || fstat(f.fd, &st) != 0)
        return false;
    if (!meme_fichier(st, vu)) { // replaced since the walk: its attributes are unknown
        errno = EAGAIN;
        return false;
    }
    return lire_acl(f.fd, acl);
}

// Whether the file that `source` leads to lies in the folder `dossier`,
// after the links of both: false where it cannot be told.
static bool dans_le_dossier(const char *source, int dossier)
{
    Emplacement s;
    struct stat sien, celui_ci;
    return atteindre(source, &s) == 0 && fstat(s.dossier.fd, &sien) == 0 && fstat(dossier, &celui_ci) == 0 &&
           meme_fichier(sien, celui_ci);
}

// A copy takes the attributes of the file it copies; a replacement those of
// the file it replaces. An imposed mode (the password file's) overrides the
// bits, with no ACL: nobody else may read a secret. A copy put in another
// folder than its file's (the file was reached through a link) is for the
// file's owner alone: the folders on the file's path may keep it from those
// who may open the copy's.
static bool attributs_de(const Contenu &c, const Emplacement &e, int mode, Attributs *a)
{
    struct stat source;
    *a = {false, 0, false, 0, 0, std::string()};
    if (c.fd >= 0) {
        if (fstat(c.fd, &source) != 0 || !lire_acl(c.fd, &a->acl))
            return false;
        a->connus = true;
        if (!dans_le_dossier(c.source, e.dossier.fd)) {
            source.st_mode &= S_IRWXU;
            a->acl.clear();
        }
    } else if (e.existe && S_ISREG(e.etat.st_mode)) {
        source = e.etat;
        if (!acl_du_remplace(e.dossier.fd, e.nom.c_str(), e.etat, &a->acl))
            return false;
        a->connus = true;
    }
    if (a->connus) {
        a->bits = static_cast<mode_t>(source.st_mode & 07777);
        a->proprietaire = true;
        a->uid = source.st_uid;
        a->gid = source.st_gid;
    }
    if (mode != MODE_HERITE) {
        a->connus = true;
        a->bits = static_cast<mode_t>(mode);
        a->acl.clear();
    }
    return true;
}

// The owner and group where the system allows it (only root gives a file to
// another user; a member of a group may give it that group), the ACL, then
// the bits, which a change of owner could have cleared; the set-user-ID and
// set-group-ID bits only with the owner and group they were given by. A file
// that keeps another group than its source's gives that group no more than
// the source gave others. A file system that cannot carry the ACL gets bits
// that give the group no more than the ACL gave the owning group.
static bool appliquer(int fd, const Attributs &a)
{
    if (!a.connus)
        return true;
    mode_t bits = a.bits;
    std::string acl = a.acl;
    if (a.proprietaire && fchown(fd, a.uid, a.gid) != 0) {
        if (errno != EPERM)
            return false;
        if (fchown(fd, static_cast<uid_t>(-1), a.gid) != 0 && errno != EPERM)
            return false;
        // A new file of another owner or group than its source's never
        // takes the set-user-ID or set-group-ID bit: it would run as the
        // runner, with what its source held.
        struct stat st;
        if (fstat(fd, &st) != 0)
            return false;
        if (st.st_uid != a.uid)
            bits &= ~static_cast<mode_t>(S_ISUID);
        if (st.st_gid != a.gid) {
            bits &= ~static_cast<mode_t>(S_ISGID);
            // With an ACL, the group bits are its mask, for the named
            // entries too: the owning group's entry is cut instead.
            if (acl.empty())
                bits = bits_pour_autre_groupe(bits);
            else
                acl = acl_pour_autre_groupe(acl);
        }
    }
    bool non_porte;
    if (!poser_acl(fd, acl, &non_porte)) {
        if (!non_porte)
            return false;
        bits = bits_sans_acl(bits, acl);
    }
    return fchmod(fd, bits) == 0;
}

bool sans_verrous(int cause)
{
    return cause == ENOLCK || cause == EOPNOTSUPP || cause == EINVAL;
}

// A temporary of a killed save is stale: nobody holds its lock. One that a
// running save writes is locked, and left alone. Where locks are not
// supported, live and stale cannot be told apart, and nothing is removed.
// With `tous` (see Garde), each one is stale, whoever holds it open.
static void retirer_abandonnes(int dossier, const std::string &prefixe, bool tous)
{
    int lisible = openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lisible < 0)
        return;
    DIR *d = fdopendir(lisible);
    if (!d) {
        close(lisible);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        if (strncmp(e->d_name, prefixe.c_str(), prefixe.size()) != 0)
            continue;
        Descripteur t(openat(lisible, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (t.fd < 0)
            continue;
        if (!tous && flock(t.fd, LOCK_EX | LOCK_NB) != 0) {
            if (sans_verrous(errno))
                break;
            continue;
        }
        struct stat ouvert, present;
        if (fstat(t.fd, &ouvert) == 0 && S_ISREG(ouvert.st_mode) &&
            fstatat(lisible, e->d_name, &present, AT_SYMLINK_NOFOLLOW) == 0 && meme_fichier(ouvert, present))
            unlinkat(lisible, e->d_name, 0);
    }
    closedir(d);
}

// Closes and removes a temporary that cannot be used: -1, errno kept.
static int abandonner(int fd, int dossier, const std::string &nom)
{
    int cause = errno;
    close(fd);
    unlinkat(dossier, nom.c_str(), 0);
    errno = cause;
    return -1;
}

static const size_t LONGUEUR_SUFFIXE = 16;

bool suffixe_aleatoire(std::string *suffixe)
{
    unsigned char alea[LONGUEUR_SUFFIXE / 2];
    size_t lu = 0;
    while (lu < sizeof alea) {
        ssize_t n = getrandom(alea + lu, sizeof alea - lu, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        lu += static_cast<size_t>(n);
    }
    static const char hexa[] = "0123456789abcdef";
    suffixe->clear();
    for (unsigned char o : alea) {
        suffixe->push_back(hexa[o >> 4]);
        suffixe->push_back(hexa[o & 15]);
    }
    return true;
}

// Creates a temporary file in `dossier`, named after the file it will become
// and starting with a dot, so that no load ever takes it for a data file. It
// is locked as long as it is open, where the file system has locks. A
// stale-temporary sweep may remove it between its creation and its lock: it
// is then no longer at its name, and another is made; so is one whose name
// is taken.
static int creer_temporaire(int dossier, const std::string &prefixe, std::string *nom, mode_t mode)
{
    for (int essai = 0; essai < 100; essai++) {
        std::string suffixe;
        if (!suffixe_aleatoire(&suffixe))
            return -1;
        *nom = prefixe + suffixe;
        int fd = openat(dossier, nom->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && !sans_verrous(errno)) {
            if (errno != EWOULDBLOCK)
                return abandonner(fd, dossier, *nom);
            close(fd);
            continue;
        }
        struct stat ouvert, present;
        if (fstat(fd, &ouvert) != 0)
            return abandonner(fd, dossier, *nom);
        if (fstatat(dossier, nom->c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0) {
            if (meme_fichier(ouvert, present))
                return fd;
        } else if (errno != ENOENT) {
            return abandonner(fd, dossier, *nom);
        }
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Puts the finished temporary at `nom`. An exclusive create never replaces
// a file that is there, whoever made it.
static bool poser(int dossier, const std::string &temporaire, const std::string &nom, bool exclusif)
{
    if (!exclusif)
        return renameat(dossier, temporaire.c_str(), dossier, nom.c_str()) == 0;
    if (renameat2(dossier, temporaire.c_str(), dossier, nom.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without that rename: a hard link is made only where no
    // name is.
    if (linkat(dossier, temporaire.c_str(), dossier, nom.c_str(), 0) != 0)
        return false;
    unlinkat(dossier, temporaire.c_str(), 0);
    return true;
}

// Syncing the folder makes a rename in it last over a crash.
static void synchroniser_dossier(int dossier)
{
    Descripteur d(openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0)
        fsync(d.fd);
}

// The prefix of the temporaries of `nom`: its name after a dot, cut where
// the name would pass what the folder's file system allows.
static std::string prefixe_des_temporaires(int dossier, const std::string &nom)
{
    long maximum = fpathconf(dossier, _PC_NAME_MAX);
    if (maximum <= 0)
        maximum = 255;
    const size_t hors_nom = 1 + std::strlen(".tmp.") + LONGUEUR_SUFFIXE;
    const size_t garde = static_cast<size_t>(maximum) > hors_nom ? static_cast<size_t>(maximum) - hors_nom : 0;
    return "." + nom.substr(0, garde) + ".tmp.";
}

// Replaces the last part of the place `e` by the content `c`, in the
// folder that `e` holds: its status is that of the file replaced.
static Cause remplacer(const Emplacement &e, const Contenu &c, int mode, bool exclusif, const Garde *garde)
{
    const int dossier = e.dossier.fd;
    const char *nom = e.nom.c_str();
    const struct stat &st = e.etat;
    if (e.existe && exclusif)
        return Cause{EEXIST};
    const bool lien = e.existe && S_ISLNK(st.st_mode);
    if (e.existe && !lien && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return ECHEC_NON_ORDINAIRE;
    // A file the user could not open for writing is not replaced either.
    if (e.existe && S_ISREG(st.st_mode) && faccessat(dossier, nom, W_OK, AT_EACCESS) != 0)
        return cause_errno();
    Attributs a;
    if (!attributs_de(c, e, mode, &a))
        return cause_errno();

    const std::string prefixe = prefixe_des_temporaires(dossier, e.nom);
    retirer_abandonnes(dossier, prefixe, garde && garde->seul_a_ecrire);
    entrer_en_sauvegarde();
    std::string temporaire;
    int fd = creer_temporaire(dossier, prefixe, &temporaire, a.connus ? (a.bits & 0600) : 0666);
    if (fd < 0) {
        const Cause cause = cause_errno();
        sortir_de_sauvegarde();
        return cause;
    }
    // The temporary is closed, and its lock let go, only once it is in place.
    bool ok = appliquer(fd, a) && copier_contenu(fd, c) && fsync(fd) == 0;
    // Nothing but the rename comes after the last check of the lock, and
    // after the look at a signal, which makes no call: one that came
    // meanwhile ends the run with the file as it was.
    if (ok && garde && !garde->encore_tenu()) {
        abandonner(fd, dossier, temporaire);
        sortir_de_sauvegarde();
        return ECHEC_VERROU_PERDU;
    }
    if (ok && interruption_recue()) {
        abandonner(fd, dossier, temporaire);
        finir_sur_interruption();
    }
    ok = ok && poser(dossier, temporaire, e.nom, exclusif);
    if (!ok) {
        const Cause cause = cause_errno();
        abandonner(fd, dossier, temporaire);
        sortir_de_sauvegarde();
        return cause;
    }
    close(fd);
    synchroniser_dossier(dossier);
    sortir_de_sauvegarde();
    return AUCUNE_CAUSE;
}

// Replaces what `chemin` leads to. With `suivre_lien` false (a backup), a
// link at the last part is not followed: the new file takes its name.
static Cause remplacer(const char *chemin, const Contenu &c, int mode, bool exclusif, bool suivre_lien)
{
    // The save writes where an open for writing would: at the end of the
    // links, which stay.
    Emplacement e;
    if (atteindre(chemin, &e, suivre_lien) != 0)
        return cause_errno();
    return remplacer(e, c, mode, exclusif, nullptr);
}

Cause ecrire_fichier_atomique(const char *chemin, const char *octets, size_t taille, int mode)
{
    return remplacer(chemin, Contenu{octets, taille, -1, nullptr}, mode, false, true);
}

Cause ecrire_fichier_atomique(const Emplacement &lieu, const char *octets, size_t taille, const Garde *garde)
{
    return remplacer(lieu, Contenu{octets, taille, -1, nullptr}, MODE_HERITE, false, garde);
}

Cause creer_fichier_exclusif(const char *chemin, const char *octets, size_t taille, int mode)
{
    return remplacer(chemin, Contenu{octets, taille, -1, nullptr}, mode, true, true);
}

Cause copier_fichier(const char *copie, int fd, const char *source)
{
    return remplacer(copie, Contenu{nullptr, 0, fd, source}, MODE_HERITE, false, false);
}
