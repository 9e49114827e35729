// What a session changed in a table since its load, and how those changes
// go onto the file as another session may have left it.
//
// A loaded record is known by its key (a reference or a client number) and
// its rank k among that key's records in the file at the load; in the file
// as it stands it is the k-th record of that key, if there is one. A record
// added since the load is new, even where its key was deleted before.
#ifndef BOUTIQUE_FUSION_H
#define BOUTIQUE_FUSION_H

#include "app/io/enregistrements.h"
#include "tables.h"

// How the merge's lines name a record: "L'article" and "l'article".
struct Libelles {
    const char *sujet;
    const char *objet;
};

// Puts onto `fichier` what `miens` changed since the load that read
// `charges`: entry j of `miens` is the loaded record origine[j], or one
// added since where that is -1 or where j is past the `nb_origines` noted
// (the record of the table's file keeps them, donnees.h). The records
// deleted are removed from the file, if still there, then the fields
// changed are set on their records, then the records added go to the end,
// in order. Each change that cannot be made is said on standard error.
void fusionner(const Enregistrements &charges, const int origine[], int nb_origines, const Enregistrements &miens,
               const Libelles &l, Enregistrements *fichier);

#endif
