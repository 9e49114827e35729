// Data files on disk: whole-file reads, atomic saves and the record loader
// shared by the article file and the client file.
#ifndef BOUTIQUE_FICHIER_H
#define BOUTIQUE_FICHIER_H

#include <cstddef>
#include <string>

#include "lecteur.h"
#include "sortie.h"

// Mode argument of ecrire_fichier_atomique: keep the bits of the file being
// replaced, or those of a plain create when there is none.
const int MODE_HERITE = -1;

// Replaces `chemin` by `taille` bytes in one step: a new temporary file in the
// same directory is written, synced and renamed over it. Returns 0, or -1 with
// errno telling why; the former file is then intact and no temporary is left.
int ecrire_fichier_atomique(const char *chemin, const char *octets, size_t taille, int mode);

// Reads a whole file; -1 with errno when it cannot be opened or read.
int lire_fichier_entier(const char *chemin, std::string *contenu);

// A data file being loaded record by record.
enum EtatChargement { CHARGEMENT_EN_COURS, CHARGEMENT_COMPLET, CHARGEMENT_ARRETE, CHARGEMENT_PLEIN };
struct FichierDonnees {
    const char *chemin;
    Lecteur lecteur; // holds the whole file
    EtatChargement etat;
};

// Opens a data file for loading; false (after the "fopen" report) when it
// cannot be read.
bool ouvrir_donnees(FichierDonnees *f, const char *chemin);
// Scans one record whose fields are given by `champs`, 'd' for an int and
// 'f' for a float, into `entiers` and `reels` in that order. False at the end
// of the file or at a record that cannot be read whole.
bool lire_enregistrement(FichierDonnees *f, const char *champs, int *entiers, float *reels);
// A record was read while the table was full.
void signaler_plein(FichierDonnees *f);
// Ends the load of `n` records; a load that stopped before the end of the file
// copies the file to its backup and says so.
void fermer_donnees(FichierDonnees *f, int n);

#endif
