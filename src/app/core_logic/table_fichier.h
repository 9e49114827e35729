// The file of a table, loaded, then saved at the quit under the lock of its
// folder: the file as it stands looked at, written as this run holds the
// table where it holds what the load read, else read again with this run's
// changes merged onto it, the whole made again under a lock replaced
// meanwhile. One pipeline for the catalogue and the register, each
// described by data.
#ifndef BOUTIQUE_TABLE_FICHIER_H
#define BOUTIQUE_TABLE_FICHIER_H

#include <functional>

#include "fusion.h"

// A table's file: where it is, its fields ('d' an int, 'f' a float, the
// key first, an int), how its lines are written (the texts before the key,
// after it, and after each field), how the merge names its records, what
// is said where the merge meets a file it could not read again whole, and
// what a failed look, read or write of it says (for `cause`, an errno or
// the value of another cause of cause.h).
struct TableFichier {
    Table table;
    const char *chemin;
    const char *champs;
    const char *separateurs[CHAMPS_MAX + 2];
    Libelles libelles;
    const char *relu_en_partie;
    void (*echec)(const char *chemin, int cause);
};

// The "fopen" line of a failed open, read or save of `chemin` for `cause`:
// an errno, or the value of ECHEC_NON_ORDINAIRE (cause.h).
void signaler_fopen(const char *chemin, int cause);

// Loads up to `tPhysique` (at most CAPACITE) records of the file into `e`
// and keeps them for the merge: how many are kept (0 where the file could
// not be read whole). What the load meets is said: an open or a read that
// fails, a full table, a stop before the end of the file and the copy of the
// file to its backup.
int charger_table(const TableFichier &t, Enregistrements *e, int tPhysique);

// What a save gives: the file written; not written, the file keeping its
// former content (the failure said); left as it stands by the merge, which
// said why.
enum SauvegardeTable { TABLE_ENREGISTREE, TABLE_NON_ENREGISTREE, TABLE_LAISSEE };

// A save's merge, given the file as it stands read again (`partiel` where
// the read stopped before its end): puts onto `fichier` what this run
// changed in `miens` and returns true, the file then to be written; or says
// why it leaves the file as it stands and returns false.
using Fusion = std::function<bool(const Enregistrements &miens, Enregistrements *fichier, bool partiel)>;
// What a save says once its merge is written.
using ApresFusion = std::function<void(const Enregistrements &ecrit)>;

// Saves `miens`, the table as this run holds it, with the merge of
// records and fields (fusion.h), or with `fusion` then `apres`.
SauvegardeTable sauvegarder_table(const TableFichier &t, const Enregistrements &miens);
SauvegardeTable sauvegarder_table(const TableFichier &t, const Enregistrements &miens, const Fusion &fusion,
                                  const ApresFusion &apres);

#endif
