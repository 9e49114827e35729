// What a folder holds, as one value that tests compare and put back.
#ifndef BOUTIQUE_TESTS_INVENTAIRE_H
#define BOUTIQUE_TESTS_INVENTAIRE_H

#include <filesystem>
#include <map>
#include <string>

// Every path below the folder, relative to it, with its content; a folder
// is marked "<dossier>", a link "-> " followed by its target (links are not
// followed), and any other file that is not a regular file (a FIFO, a
// socket) "<non ordinaire>", unread. The lock file of a folder, which any
// save may make, is left out where it is as a save makes it (its bits
// checked against its folder's); anything else at its name is listed as
// any other file.
using Inventaire = std::map<std::string, std::string>;

extern const char MARQUE_DOSSIER[];
extern const char MARQUE_NON_ORDINAIRE[];
extern const char NOM_VERROU[]; // ".verrou"

// The inventory of `racine`; empty when it does not exist.
Inventaire inventaire(const std::filesystem::path &racine);
// Makes in `racine` (created if missing) what the inventory lists, but for
// the files that are not regular.
void poser(const std::filesystem::path &racine, const Inventaire &inv);

#endif
