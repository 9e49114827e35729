// Names of the rows of a value-parameterised table, made from what the row
// holds: the same at every build, and a failing row can be named again
// (ctest -R, --rerun-failed).
#ifndef BOUTIQUE_OUTILS_NOMS_H
#define BOUTIQUE_OUTILS_NOMS_H

#include <initializer_list>
#include <string>

// The parts joined by "__", each kept to letters, digits and underscores: a
// minus sign becomes "m", any other byte "_" and its two hex digits.
std::string nom_de_ligne(std::initializer_list<std::string> parties);

#endif
