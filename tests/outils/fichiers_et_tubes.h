// What the test programs that run the real binary share: whole-file reads and
// writes, and the collection of a child's two output pipes.
#ifndef BOUTIQUE_TESTS_FICHIERS_ET_TUBES_H
#define BOUTIQUE_TESTS_FICHIERS_ET_TUBES_H

#include <filesystem>
#include <string>

std::string lire(const std::filesystem::path &chemin);
// What the open file `fd` holds, from its start, whatever its offset.
std::string lire_descripteur(int fd);
// Writes the file, creating the folders above it.
void ecrire(const std::filesystem::path &chemin, const std::string &texte);
// Reads both pipes to their end, whichever the program writes first; a
// descriptor of -1 is not read.
void recueillir(int fd_sortie, int fd_erreur, std::string *sortie, std::string *erreur);

#endif
