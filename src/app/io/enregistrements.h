// The records of a data file as its load reads them, as the merge sees
// them and as a save writes them: each one's key and its fields (an int
// field held as a double, which holds it exactly).
#ifndef BOUTIQUE_ENREGISTREMENTS_H
#define BOUTIQUE_ENREGISTREMENTS_H

// The most records a data file's load keeps: the capacity of a table.
const int ENREGISTREMENTS_MAX = 100;
const int CHAMPS_MAX = 3;

struct Enregistrements {
    int n = 0;
    int nb_champs = 0;
    int cle[ENREGISTREMENTS_MAX];
    double champ[ENREGISTREMENTS_MAX][CHAMPS_MAX];
};

#endif
