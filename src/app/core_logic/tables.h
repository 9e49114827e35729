// The tables' common ground: their capacity, the removal of an entry from
// parallel arrays, and the one place where each load and each change of the
// catalogue or the register in memory is told, so that the merge knows which
// loaded record each entry is (kept in the record of the table's file,
// donnees.h) and the kept texts (textes_gardes.h) know, by the table's
// generation, that what they were made from has changed.
#ifndef BOUTIQUE_TABLES_H
#define BOUTIQUE_TABLES_H

#include "app/io/enregistrements.h"

// Capacity of every table: catalogue, client register and basket.
const int CAPACITE = ENREGISTREMENTS_MAX;

enum Table { TABLE_ARTICLES, TABLE_CLIENTS };

// Removes entry `i` of the parallel arrays of a table of `n` entries: the
// entries after it move down by one, in every array; the caller counts one
// entry less.
template <typename... Tableaux>
void retirer_entree(int i, int n, Tableaux *...tableaux)
{
    for (int j = i; j < n - 1; j++)
        ((tableaux[j] = tableaux[j + 1]), ...);
}

// The generation of table `t`: it moves on with every load and every change
// of the table's entries, and never comes back in a process, so that a text
// made from a table is still right while its generation stands, even from
// an earlier run in the same process.
unsigned long long generation_table(Table t);

// The load of table `t` from the data file `chemin` read these records:
// what the merge needs of them, and of each change after, is kept in the
// file's record (donnees.h).
void table_chargee(Table t, const char *chemin, const Enregistrements &lus);
// A record went to the end of table `t`.
void entree_ajoutee(Table t);
// The record at `i` left table `t`.
void entree_retiree(Table t, int i);
// Removes entry `i` of table `t`, among its `*n` entries, from its parallel
// arrays: the table counts one entry less.
template <typename... Tableaux>
void retirer_de_table(Table t, int i, int *n, Tableaux *...tableaux)
{
    retirer_entree(i, *n, tableaux...);
    (*n)--;
    entree_retiree(t, i);
}
// Fields of an entry of table `t` were changed in place.
void entree_changee(Table t);
// Starts a run afresh: no table loaded (the generations go on).
void oublier_tables(void);

#endif
