#include "tables.h"

#include "fusion.h"

// The record of a table: what its load read, the origin of each entry (-1
// for one added since), and its generation, which a new run does not reset.
struct FicheTable {
    Enregistrements lus;
    int origine[CAPACITE];
    int nb_origines = 0;
    unsigned long long generation = 0;
};
static FicheTable tables[2];

unsigned long long generation_table(Table t) { return tables[t].generation; }

void table_chargee(Table t, const Enregistrements &lus)
{
    FicheTable &f = tables[t];
    f.lus = lus;
    f.nb_origines = lus.n;
    for (int i = 0; i < lus.n; i++)
        f.origine[i] = i;
    f.generation++;
}

const Enregistrements &lus_au_chargement(Table t) { return tables[t].lus; }

const int *origines(Table t, int *nb)
{
    *nb = tables[t].nb_origines;
    return tables[t].origine;
}

void entree_ajoutee(Table t)
{
    FicheTable &f = tables[t];
    if (f.nb_origines < CAPACITE)
        f.origine[f.nb_origines++] = -1;
    f.generation++;
}

void entree_retiree(Table t, int i)
{
    FicheTable &f = tables[t];
    if (i >= 0 && i < f.nb_origines) {
        retirer_entree(i, f.nb_origines, f.origine);
        f.nb_origines--;
    }
    f.generation++;
}

void entree_changee(Table t) { tables[t].generation++; }

void oublier_tables(void)
{
    for (FicheTable &f : tables) {
        f.lus = Enregistrements();
        f.nb_origines = 0;
    }
}
