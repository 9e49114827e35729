// The walk of a data path, one part at a time from the working folder, and
// the links it may follow. What follows a walk is done in the folder it
// reached, held open, never through the path again, so that no part of the
// path can be swapped between the check of its links and their use.
#ifndef BOUTIQUE_CHEMIN_H
#define BOUTIQUE_CHEMIN_H

#include <string>
#include <sys/stat.h>

// A descriptor closed at the end of its scope.
struct Descripteur {
    int fd = -1;
    Descripteur() = default;
    explicit Descripteur(int f) : fd(f) {}
    Descripteur(const Descripteur &) = delete;
    Descripteur &operator=(const Descripteur &) = delete;
    Descripteur(Descripteur &&autre) noexcept : fd(autre.lacher()) {}
    Descripteur &operator=(Descripteur &&autre) noexcept
    {
        if (this != &autre)
            prendre(autre.lacher());
        return *this;
    }
    ~Descripteur() { fermer(); }
    void fermer();
    // Takes `f` in place of the one held.
    void prendre(int f);
    // Gives the descriptor up: the caller closes it.
    int lacher();
};

// Where a path leads: the folder that holds its last part, held open, the
// name of that part in it, and what that part was when the walk looked at
// it. The folder is also named as the walk went: the path up to it, each
// link met written as its text (a relative text after the link's folder,
// an absolute one in place of all before it), ending in a slash, or "" for
// the working folder.
struct Emplacement {
    Descripteur dossier; // opened with O_PATH
    std::string parcouru;
    std::string nom;
    bool existe = false;
    struct stat etat = {}; // when it exists
};

// Walks `chemin` from the working folder (or from / for an absolute path),
// following only the links that may be followed, a link met in a link's
// text included, up to the folder that holds the last part. 0, or -1 with
// errno: EACCES for a link that is not followed (the user is told of it
// once a run for each path, on standard error), ELOOP past 40 links. The
// last part may not exist; when it does, its status is kept. With
// `suivre_derniere` false, a link at the last part is not followed: it is
// the place itself (its status is then the link's).
int atteindre(const char *chemin, Emplacement *e, bool suivre_derniere = true);
// Looks again at the last part of `*e`, which a walk of `chemin` reached,
// in the folder that walk holds: what stands at its name now (another save
// may have renamed a new file over it, or removed it). Where a link now
// stands there, `chemin` is walked again. Returns as atteindre.
int revoir(const char *chemin, Emplacement *e);

// Starts a run afresh: the links refused by earlier walks are told again.
void oublier_liens_signales(void);

// Whether the walk follows the link whose status is `lien`, in the folder
// whose status is `dossier`: the link belongs to the user or root and has
// one name, in a folder of the user's or root's that nobody else may write
// (the group bits being an ACL's mask where it has one), or that is sticky.
bool lien_permis(const struct stat &lien, const struct stat &dossier);

bool meme_fichier(const struct stat &a, const struct stat &b);

#endif
