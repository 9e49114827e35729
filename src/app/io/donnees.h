// What a run knows of each data file it loads (the catalogue, the register,
// the password file): one record per file, from its load to its saves.
//
// The record holds whether the load found the file and the digest of what
// it read, so that a save tells whether another writer changed the file
// meanwhile; and whether the file's saves are refused, why, and which file
// is at fault: a file whose load met something it could not read (or whose
// partial load could not be copied to its backup) is never replaced by
// that run, whose saves of it fail with the load's cause. And what the merge
// needs of its load, and where the walk of the save under way led.
#ifndef BOUTIQUE_DONNEES_H
#define BOUTIQUE_DONNEES_H

#include <cstddef>

#include "cause.h"
#include "chemin.h"
#include "disque.h"
#include "enregistrements.h"

// Opens the data file `chemin` to load it, as ouvrir_ordinaire does
// (disque.h): a new load, for which what the last one met no longer
// counts. Any failure but an absent file (ENOENT) refuses its saves.
Cause ouvrir_pour_charger(const char *chemin, int *fd);
// What the load of `chemin` reads, from the open file `fd` (-1 for a file
// that was not there): its digest, taken before the load reads the records,
// so that a change made while it reads them shows at the save as a changed
// file.
void noter_chargement(const char *chemin, int fd);
// The loaded file cannot be kept whole: its saves are refused with `cause`,
// which concerns the file `en_cause` (its backup), or the file itself when
// that is null.
void refuser_sauvegardes(const char *chemin, Cause cause, const char *en_cause);
// The cause of the refusal of the saves of `chemin` since its load,
// AUCUNE_CAUSE when they are not refused.
Cause cause_du_refus(const char *chemin);
// The file that the cause of a refused save concerns: `chemin` itself
// where its saves are not refused.
const char *chemin_en_cause(const char *chemin);

// A save walks the path of its file once: the lock, the look and the write
// act in the folder that walk reached, held open, whatever is moved or
// renamed on the path meanwhile (the lock's last check walks it again).

// Walks `chemin` afresh for a save, as atteindre does (chemin.h), and keeps
// where it led in the record: the place, or nullptr where the walk failed,
// whose cause the look and the write of the save then fail with.
const Emplacement *parcourir_pour_sauver(const char *chemin);
// The place that the save of `chemin` under way reached (walked now where
// none was), or nullptr as above.
const Emplacement *lieu_de_sauvegarde(const char *chemin);
// Opens the file as it stands at that place, to look at it and read it
// again: AUCUNE_CAUSE with `*fd` (-1 where there is no file and its load
// found none, which reads as an empty one) and whether it holds the bytes
// its load read; else why not (ENOENT where a file that its load found is
// no longer at its path).
Cause regarder(const char *chemin, int *fd, bool *inchange);
// Writes the file at that place, as ecrire_fichier_atomique does (disque.h)
// under `garde`.
Cause ecrire_donnees(const char *chemin, const char *octets, size_t taille, const Garde *garde);
// The save of `chemin` is over: the folder it reached is let go.
void finir_sauvegarde(const char *chemin);
// What the merge needs of the load of `chemin`: the records it read, and
// for each entry of the table as this run holds it, the loaded record it
// is. retenir_lus notes the load (each record its own origin); a record
// that goes to the end of the table, or the one at `i` that leaves it, is
// noted as it happens.
void retenir_lus(const char *chemin, const Enregistrements &lus);
void noter_ajout(const char *chemin);
void noter_retrait(const char *chemin, int i);
// The records that the load of `chemin` read (none before a load), and the
// origin of each of the first `*nb` entries of its table: the index of a
// loaded record, or -1 for one added since.
const Enregistrements &lus_au_chargement(const char *chemin);
const int *origines(const char *chemin, int *nb);

// Starts a run afresh: no file loaded.
void oublier_donnees(void);

#endif
