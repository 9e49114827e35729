#include "tables.h"

#include <string>

#include "app/io/donnees.h"

// What a run knows of a table itself: the file its load read, whose record
// keeps what the merge needs; and its generation, which a new run does not
// reset.
struct FicheTable {
    std::string chemin; // empty before a load
    unsigned long long generation = 0;
};
static FicheTable tables[2];

unsigned long long generation_table(Table t) { return tables[t].generation; }

void table_chargee(Table t, const char *chemin, const Enregistrements &lus)
{
    tables[t].chemin = chemin;
    retenir_lus(chemin, lus);
    tables[t].generation++;
}

void entree_ajoutee(Table t)
{
    if (!tables[t].chemin.empty())
        noter_ajout(tables[t].chemin.c_str());
    tables[t].generation++;
}

void entree_retiree(Table t, int i)
{
    if (!tables[t].chemin.empty())
        noter_retrait(tables[t].chemin.c_str(), i);
    tables[t].generation++;
}

void entree_changee(Table t) { tables[t].generation++; }

void oublier_tables(void)
{
    for (FicheTable &f : tables)
        f.chemin.clear();
}
