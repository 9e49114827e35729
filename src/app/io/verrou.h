// Two runs that save the same file: the lock that one save holds while it
// reads the file as it stands and writes it, and the look at whether the
// file still holds what this run loaded.
//
// The lock is the file `.verrou` of the folder that holds the data file
// (after its links). flock works on any descriptor, so what keeps the
// others out is who may open that file: it opens for the folder's writers
// alone (ecrivains.h). It is made by the first save that needs it, never
// removed, and used as it stands where it gives access to nobody else; a
// writer's save puts a new one over anything else at its name. A lock
// guards only while it is the file at its name: a save checks so after it
// takes it and last before its rename, and where it is not, takes the one
// that stands there and makes its save again.
#ifndef BOUTIQUE_VERROU_H
#define BOUTIQUE_VERROU_H

#include <functional>
#include <string>

#include "chargement.h"
#include "disque.h"

// Takes the lock of the folder that holds `chemin`, waiting as long as
// another save holds it (saying so after a second), and holds SIGTSTP until
// it is let go. -1 where the save goes on unlocked: a file system without
// locks, a folder that cannot be reached (the save then fails by itself), a
// runner who may write the folder only as others, or a lock that cannot be
// used nor replaced (both said once). The lock taken is the one at its name
// once taken: one removed or replaced meanwhile is let go, and the one there
// taken.
// While it is held, what the save says is held too (see sortie_retenir),
// and so are SIGTERM, SIGINT and SIGHUP (see interruption.h); rendre_verrou
// lets it go, then says the lines in their order.
int prendre_verrou(const char *chemin);
void rendre_verrou(int verrou);
// For a save that a signal ends: the lock let go, if one is held, and the
// held lines said.
void lacher_la_tenue(void);

// The process that holds the lock of `inode` on the device `majeur`:`mineur`
// by the system's table of locks `verrous` (the text of /proc/locks): the
// one whose flock(2) lock is the only one there on that file, where the
// system could name it; else 0 (no lock seen there, a holder on another
// machine or out of sight of this run's namespace, several holders).
long detenteur_du_verrou(const std::string &verrous, unsigned long majeur, unsigned long mineur,
                         unsigned long long inode);

// For the write of a save under the lock taken: its last check, and the
// sweep it allows (see Garde); nullptr where the save goes on unlocked.
const Garde *garde_du_verrou(void);
// After a save under `*verrou`: where its last check found the lock no
// longer the folder's (removed, replaced, its folder moved), lets it go,
// takes the one that stands there in `*verrou` (made anew where there is
// none) and returns true: the save is to be made again, from its look at
// the file. False otherwise.
bool reprendre_verrou(const char *chemin, int *verrou);

// What the load of `chemin` reads, from the open file `fd` (-1 for a file
// that was not there): its digest, taken before the load reads the records,
// so that a change made while it reads them shows at the save as a changed
// file.
void noter_chargement(const char *chemin, int fd);
// Opens `chemin` as it stands, to look at it and read it again: 0 with
// `*fd` (-1 where there is no file and its load found none, which reads as
// an empty one) and whether it holds the bytes its load read; else the
// failure as ouvrir_ordinaire gives it, errno telling why for -1 (ENOENT
// where a file that its load found is no longer at its path).
int regarder(const char *chemin, int *fd, bool *inchange);
// Starts a run afresh: no lock file said unusable, no load noted.
void oublier_verrous(void);
// Readies `f` to read the records of the open file `fd` again from its
// start, as the load reads them: false, errno telling why, when the file
// cannot be read; a later read error is left in f->lecteur.erreur.
bool relire_donnees(FichierDonnees *f, const char *chemin, int fd);
// What a save's look at the file as it stands gave: the bytes its load
// read, or the file read again, whole or not, or a failure.
enum Relecture { INCHANGE, RELU, RELU_EN_PARTIE, RELECTURE_ECHOUEE };

// Under the lock, the look at the data file `chemin` as it stands:
// INCHANGE where it holds the bytes its load read, or where its load was
// refused (the save then fails with the load's cause); else the file read
// again by `lire`, the load's own reader of its records, which returns
// whether a record came past the table. RELU_EN_PARTIE where the read stops
// before the end (a record it cannot read, or more than the table holds):
// writing it would lose what follows. A look or a read that fails is said
// by `echec`, with the look's result (-1, errno telling why, for a read).
Relecture relire(const char *chemin, const std::function<bool(FichierDonnees *f)> &lire,
                 void (*echec)(const char *chemin, int resultat));

#endif
