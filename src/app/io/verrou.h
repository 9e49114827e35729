// Two runs that save the same file: the lock that one save holds while it
// reads the file as it stands and writes it, and the look at whether the
// file still holds what this run loaded.
#ifndef BOUTIQUE_VERROU_H
#define BOUTIQUE_VERROU_H

#include <cstdint>

// The descriptor that holds the lock of the folder holding `chemin` (after
// its links), or -1 where none could be had (a file system without locks, a
// folder that cannot be read, a lock held too long by another): the save
// goes on without it.
int verrouiller_dossier_de(const char *chemin);
void deverrouiller(int verrou);
// A digest of the bytes of the open file `fd`, from its start.
bool empreinte_descripteur(int fd, uint64_t *empreinte);
// Whether `chemin` can be read and holds bytes of that digest.
bool fichier_inchange(const char *chemin, uint64_t empreinte);

#endif
