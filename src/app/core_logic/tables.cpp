#include "tables.h"

#include "fusion.h"

static unsigned long long generations[2];

unsigned long long generation_table(Table t) { return generations[t]; }

void table_chargee(Table t, const Enregistrements &lus)
{
    retenir_chargement(t, lus);
    generations[t]++;
}

void entree_ajoutee(Table t)
{
    noter_ajout(t);
    generations[t]++;
}

void entree_retiree(Table t, int i)
{
    noter_retrait(t, i);
    generations[t]++;
}

void entree_changee(Table t) { generations[t]++; }
