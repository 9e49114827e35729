#include "chemin.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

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

// A link is followed only when it belongs to the user running the program
// or to root: whoever owns or may write a folder that the run goes through
// cannot make it read or write a file elsewhere.
static bool lien_permis(const struct stat &lien)
{
    return lien.st_uid == geteuid() || lien.st_uid == 0;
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
    int liens = 0;
    while (!restes.empty()) {
        std::string partie = std::move(restes.back());
        restes.pop_back();
        const bool derniere = restes.empty();
        if (partie == "." || partie == "..") {
            if (derniere) {
                errno = EISDIR;
                return -1;
            }
            if (partie == "..")
                e->dossier.prendre(openat(e->dossier.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (e->dossier.fd < 0)
                return -1;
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
            if (!lien_permis(st)) {
                errno = EACCES;
                return -1;
            }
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
            }
            // A link's text ending in a slash names a folder.
            if (texte.back() == '/')
                restes.push_back(".");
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
    }
    // No part at all: the path names a folder.
    errno = EISDIR;
    return -1;
}
