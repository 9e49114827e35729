// What a session changed in a table since its load, and how those changes
// go onto the file as another session may have left it.
//
// A loaded record is known by its key (a reference or a client number) and
// its rank k among that key's records in the file at the load; in the file
// as it stands it is the k-th record of that key, if there is one. A record
// added since the load is new, even where its key was deleted before.
#ifndef BOUTIQUE_FUSION_H
#define BOUTIQUE_FUSION_H

#include "tables.h"

// The records of a table as the merge sees them: each one's key and its
// fields (an int field held as a double, which holds it exactly).
const int CHAMPS_MAX = 3;
struct Enregistrements {
    int n = 0;
    int nb_champs = 0;
    int cle[CAPACITE];
    double champ[CAPACITE][CHAMPS_MAX];
};

// How the merge's lines name a record: "L'article" and "l'article".
struct Libelles {
    const char *sujet;
    const char *objet;
};

// The load of table `t` read these records: each one's origin is itself.
void retenir_chargement(Table t, const Enregistrements &charges);
// Starts a run afresh: no table loaded.
void oublier_chargements(void);
// A record went to the end of table `t`; the record at `i` was removed.
// (The changes are told through tables.h, which calls these.)
void noter_ajout(Table t);
void noter_retrait(Table t, int i);

// Puts onto `fichier` what `miens` changed since the load: the records
// deleted are removed from it, if still there, then the fields changed are
// set on their records, then the records added go to the end, in order.
// Each change that cannot be made is said on standard error.
void fusionner(Table t, const Enregistrements &miens, const Libelles &l, Enregistrements *fichier);

#endif
