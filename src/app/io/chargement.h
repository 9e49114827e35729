// The record loader of the article file and the client file, what it tells
// of a file it cannot read whole and the backup copy of such a file (its
// caller says it), and the same reading of a file again, under the lock of
// a save, where it no longer holds what its load read.
#ifndef BOUTIQUE_CHARGEMENT_H
#define BOUTIQUE_CHARGEMENT_H

#include <functional>
#include <string>

#include "cause.h"
#include "lecteur.h"

// A data file being loaded record by record, read as it goes.
enum EtatChargement { CHARGEMENT_EN_COURS, CHARGEMENT_COMPLET, CHARGEMENT_ARRETE, CHARGEMENT_PLEIN };
struct FichierDonnees {
    const char *chemin;
    int fd;
    Lecteur lecteur;
    EtatChargement etat;
};

// Opens a data file for loading: AUCUNE_CAUSE, or why it cannot be read,
// which the caller says. A byte-order mark at its start is skipped. What
// the load is about to read is noted (its digest, before any record is
// read), for the save to tell whether another writer changed the file
// meanwhile.
Cause ouvrir_donnees(FichierDonnees *f, const char *chemin);
// Skips the byte-order mark at the start of the open file `fd`, whose
// offset is at its start: false, errno telling why, when its first bytes
// cannot be read.
bool sauter_marque(int fd);
// Scans one record whose fields are given by `champs`, 'd' for an int and
// 'f' for a float, into `entiers` and `reels` in that order. False at the end
// of the file or at a record that cannot be read whole.
bool lire_enregistrement(FichierDonnees *f, const char *champs, int *entiers, float *reels);
// A record was read while the table was full: the load stops there.
void noter_plein(FichierDonnees *f);
// Once the records are read, what the load met, for the caller to say: the
// cause of a read that failed, or AUCUNE_CAUSE.
Cause echec_de_lecture(const FichierDonnees *f);
// Whether a load whose reads did not fail stopped before the end of the
// file: at a record it could not read, or at one past a full table.
bool arrete_avant_la_fin(const FichierDonnees *f);
// Copies the whole file of a load stopped before its end, read from the file
// as it stands, to its backup, whose path goes in `*copie`: AUCUNE_CAUSE,
// or the cause of the failure, for which the saves of this run are refused,
// the records past the stop being in the file alone.
Cause copier_en_secours(FichierDonnees *f, std::string *copie);
// Ends the load of `n` records and returns how many are kept: `n`, or 0 when
// a read failed, for which the saves of this run are refused.
int fermer_donnees(FichierDonnees *f, int n);

// Readies `f` to read the records of the open file `fd` again from its
// start, as the load reads them: false, errno telling why, when the file
// cannot be read; a later read error is left in f->lecteur.erreur.
bool relire_donnees(FichierDonnees *f, const char *chemin, int fd);
// What a save's look at the file as it stands gave: the bytes its load
// read, or the file read again, whole or not, or a failure; or a file that
// this run never replaces (see cause_du_refus of donnees.h).
enum Relecture { INCHANGE, RELU, RELU_EN_PARTIE, RELECTURE_ECHOUEE, SAUVEGARDE_REFUSEE };

// Under the lock, the look at the data file `chemin` as it stands:
// SAUVEGARDE_REFUSEE where its load met what it could not read, without a
// look; INCHANGE where it holds the bytes its load read; else the file read
// again by `lire`, the load's own reader of its records, which returns
// whether a record came past the table. RELU_EN_PARTIE where the read stops
// before the end (a record it cannot read, or more than the table holds):
// writing it would lose what follows. For a refusal, a look or a read that
// fails, `*cause` tells why (the load's cause for a refusal), for the
// caller to say.
Relecture relire(const char *chemin, const std::function<bool(FichierDonnees *f)> &lire, Cause *cause);

#endif
