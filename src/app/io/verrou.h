// Two runs that save the same file: the lock that one save holds while it
// reads the file as it stands and writes it.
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

#include <string>

#include "disque.h"

// What prendre_verrou gives where the save goes on unlocked.
const int SANS_VERROU = -1;

// Takes the lock of the folder that holds `chemin`, after a walk of its
// path that the save's look and write share (donnees.h), waiting as long as
// another save holds it (saying so after a second), and holds SIGTSTP until
// it is let go: the lock's descriptor. SANS_VERROU where the save goes on
// unlocked: a file system without locks, a folder that cannot be reached
// (the save then fails by itself), a runner who may write the folder only
// as others, or a lock that cannot be used nor replaced (both said once).
// The lock taken is the one at its name once taken: one removed or replaced
// meanwhile is let go, and the one there taken.
// While it is held, what the save says is held too (see sortie_retenir),
// and so are SIGTERM, SIGINT and SIGHUP (see interruption.h); rendre_verrou
// lets it go, then says the lines in their order.
int prendre_verrou(const char *chemin);
void rendre_verrou(int verrou);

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

// Starts a run afresh: no lock held, no lock file said unusable.
void oublier_verrous(void);

#endif
