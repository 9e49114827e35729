// Files on disk as users keep them: the guarded open of a file to load,
// atomic saves, backup copies and the exclusive create.
//
// What a load met, and so whether a save may replace the file, is the
// caller's to tell (donnees.h): these functions write where they are told.
#ifndef BOUTIQUE_DISQUE_H
#define BOUTIQUE_DISQUE_H

#include <cstddef>
#include <string>

#include "cause.h"
#include "chemin.h"

// Mode argument of ecrire_fichier_atomique: keep the bits of the file being
// replaced, or those of a plain create when there is none.
const int MODE_HERITE = -1;

// What a save under the lock of its folder gives the write of its file.
struct Garde {
    // Called last before the rename, once the temporary is synced: false
    // where the lock held is no longer the folder's.
    bool (*encore_tenu)(void);
    // Where every writer of the folder can open the lock held, nobody's
    // save writes a temporary of the file meanwhile: the sweep then removes
    // each one there, even one that someone holds open.
    bool seul_a_ecrire;
};

// Paths are walked as chemin.h says: a link that may not be followed is a
// file that cannot be opened (EACCES).

// Replaces `chemin` by `taille` bytes in one step: a new temporary file, with
// a random name, in the folder of the file itself (after its links) is
// written, synced and renamed over it, keeping the replaced file's bits,
// owner and group where the system allows. AUCUNE_CAUSE, or why it failed
// (ECHEC_NON_ORDINAIRE for what is not a regular file); the former file is
// then intact and no temporary is left. A file the user may not write is
// never replaced.
Cause ecrire_fichier_atomique(const char *chemin, const char *octets, size_t taille, int mode);
// The same at the place a walk reached, held open (chemin.h), keeping the
// bits of the file there as the place's status saw it, for a save under the
// lock of that folder (`garde`, which may also fail it with
// ECHEC_VERROU_PERDU) or unlocked (nullptr).
Cause ecrire_fichier_atomique(const Emplacement &lieu, const char *octets, size_t taille, const Garde *garde);
// The same for a file that must not exist yet: EEXIST when it does, even
// when another run creates it meanwhile.
Cause creer_fichier_exclusif(const char *chemin, const char *octets, size_t taille, int mode);

// Opens a file to read it: the links followed only when they may be (see
// above), never blocking, a regular file only. AUCUNE_CAUSE with `*fd`, or
// why not (`*fd` then -1). (A load opens through ouvrir_pour_charger of
// donnees.h, which remembers what it met.)
Cause ouvrir_ordinaire(const char *chemin, int *fd);
// The same for the last part of a place that a walk reached.
Cause ouvrir_ordinaire(const Emplacement &lieu, int *fd);
// Puts in `copie` the whole of the open file `fd`, opened by the path
// `source`, with its bits, owner and group, as a save does; where `source`
// leads to another folder than the one that holds `copie`, the copy has the
// file's owner, the owner's bits alone and no ACL. Returns as
// ecrire_fichier_atomique.
Cause copier_fichier(const char *copie, int fd, const char *source);

// A name that nobody can guess, from the system's random source: 8 bytes in
// hexadecimal.
bool suffixe_aleatoire(std::string *suffixe);

// Whether flock failed with `cause` because the file system has no locks (a
// network mount without its lock service): the saves then go on unlocked.
bool sans_verrous(int cause);

#endif
