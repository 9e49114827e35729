// One whole run of the program in the calling process, as the fuzz target
// and the unit tests make them again and again: started afresh
// (commencer_execution), its standard input the given bytes, its standard
// output and error caught.
#ifndef BOUTIQUE_TESTS_EN_PROCESSUS_H
#define BOUTIQUE_TESTS_EN_PROCESSUS_H

#include <string>

struct Seance {
    int statut = -1; // what boutique() returned
    std::string sortie, erreur;
};

// Runs the program in the folder `dossier` (the data files as they are in
// its donnee/), then comes back to the working folder of the caller, the
// console on descriptors 0, 1 and 2 again. False, errno telling why, where
// the run could not be set up or its outputs read.
bool jouer_en_processus(const char *dossier, const std::string &entree, Seance *s);

#endif
