#include "chemin.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "sortie.h"

void Descripteur::fermer()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void Descripteur::prendre(int f)
{
    fermer();
    fd = f;
}

int Descripteur::lacher()
{
    int f = fd;
    fd = -1;
    return f;
}

bool meme_fichier(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static bool de_confiance(uid_t proprietaire)
{
    return proprietaire == geteuid() || proprietaire == 0;
}

// A link is followed only where nobody but the user running the program and
// root could have put it at its name or moved it there: whoever may write a
// folder may rename every entry in it, and a link with a second name may
// have been made anywhere. So the link belongs to the user or root, has one
// name, and lies in a folder of the user's or root's that nobody else may
// write, unless the folder is sticky (its entries are then renamed by their
// owner or the folder's alone). With an ACL, the group bits of a folder are
// its mask, which bounds every other user and group it names.
bool lien_permis(const struct stat &lien, const struct stat &dossier)
{
    if (!de_confiance(lien.st_uid) || lien.st_nlink != 1 || !de_confiance(dossier.st_uid))
        return false;
    return (dossier.st_mode & S_ISVTX) != 0 || (dossier.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The paths whose walk met a link it would not follow: the user is told once
// a run, by the first walk of each.
static std::vector<std::string> liens_signales;

void oublier_liens_signales(void)
{
    liens_signales.clear();
}

static void signaler_lien_refuse(const char *chemin)
{
    for (const std::string &c : liens_signales)
        if (c == chemin)
            return;
    liens_signales.push_back(chemin);
    erreur("Lien non suivi : %s (un autre utilisateur a pu le poser ou le déplacer).\n", chemin);
}

// A link that is not followed is a file that cannot be opened.
static int refuser_lien(const char *chemin)
{
    signaler_lien_refuse(chemin);
    errno = EACCES;
    return -1;
}

// Puts the parts of `texte` on `restes`, the first one last, where the walk
// takes them from.
static void empiler_parties(const std::string &texte, std::vector<std::string> *restes)
{
    size_t fin = texte.size();
    while (fin > 0) {
        size_t barre = texte.rfind('/', fin - 1);
        size_t debut = barre == std::string::npos ? 0 : barre + 1;
        if (fin > debut)
            restes->push_back(texte.substr(debut, fin - debut));
        if (barre == std::string::npos)
            break;
        fin = barre;
    }
}

// The text of the link `lien` (a descriptor of the link itself), whatever
// its length.
static bool lire_lien(int lien, size_t taille_annoncee, std::string *texte)
{
    std::vector<char> tampon(taille_annoncee + 1);
    for (;;) {
        ssize_t n = readlinkat(lien, "", tampon.data(), tampon.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < tampon.size()) {
            texte->assign(tampon.data(), static_cast<size_t>(n));
            return true;
        }
        tampon.resize(tampon.size() * 2);
    }
}

// The part that a link's text ending in a slash leaves to be walked: the
// folder it names, as "." would, but not written where the walk is named
// (no part of a path is empty).
static const char DOSSIER_ATTENDU[] = "";

static int ouvrir_racine(bool absolu)
{
    return open(absolu ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Walks `chemin` from the working folder (or from / for an absolute path)
// one part at a time, as the kernel would, but following only the links
// that may be followed (a link met in a link's text included), and stops at
// the folder that holds the last part. 0, or -1 with errno: EACCES for a
// link that is not followed, ELOOP past 40 links. The last part may not
// exist; when it does, its status is kept.
int atteindre(const char *chemin, Emplacement *e, bool suivre_derniere)
{
    std::vector<std::string> restes;
    empiler_parties(chemin, &restes);
    e->dossier.prendre(ouvrir_racine(chemin[0] == '/'));
    if (e->dossier.fd < 0)
        return -1;
    e->parcouru = chemin[0] == '/' ? "/" : "";
    e->nom.clear();
    e->existe = false;
    e->etat = {};
    int liens = 0;
    while (!restes.empty()) {
        std::string partie = std::move(restes.back());
        restes.pop_back();
        const bool derniere = restes.empty();
        if (partie == "." || partie == ".." || partie == DOSSIER_ATTENDU) {
            if (derniere) {
                errno = EISDIR;
                return -1;
            }
            if (partie == "..")
                e->dossier.prendre(openat(e->dossier.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (e->dossier.fd < 0)
                return -1;
            if (partie != DOSSIER_ATTENDU)
                e->parcouru += partie + "/";
            continue;
        }
        Descripteur p(openat(e->dossier.fd, partie.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (p.fd < 0 && derniere && errno == ENOENT) {
            e->nom = partie; // to be created
            return 0;
        }
        if (p.fd < 0 || fstat(p.fd, &st) != 0)
            return -1;
        if (S_ISLNK(st.st_mode) && (suivre_derniere || !derniere)) {
            std::string texte;
            struct stat dossier;
            if (fstat(e->dossier.fd, &dossier) != 0)
                return -1;
            if (!lien_permis(st, dossier))
                return refuser_lien(chemin);
            if (++liens > 40) {
                errno = ELOOP;
                return -1;
            }
            if (!lire_lien(p.fd, static_cast<size_t>(st.st_size), &texte))
                return -1;
            if (texte.empty()) {
                errno = ENOENT;
                return -1;
            }
            if (texte[0] == '/') {
                e->dossier.prendre(ouvrir_racine(true));
                if (e->dossier.fd < 0)
                    return -1;
                e->parcouru = "/";
            }
            // A link's text ending in a slash names a folder.
            if (texte.back() == '/')
                restes.push_back(DOSSIER_ATTENDU);
            empiler_parties(texte, &restes);
            continue;
        }
        if (derniere) {
            e->nom = partie;
            e->existe = true;
            e->etat = st;
            return 0;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        e->dossier.prendre(p.fd);
        p.fd = -1;
        e->parcouru += partie + "/";
    }
    // No part at all: the path names a folder.
    errno = EISDIR;
    return -1;
}

int revoir(const char *chemin, Emplacement *e)
{
    struct stat st;
    if (fstatat(e->dossier.fd, e->nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return -1;
        e->existe = false;
        e->etat = {};
        return 0;
    }
    if (S_ISLNK(st.st_mode))
        return atteindre(chemin, e);
    e->existe = true;
    e->etat = st;
    return 0;
}
