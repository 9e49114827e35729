/*
 * Encodes arbitrary strings as a test name: {"1.5", "-2", ""} gives "1_2e5__m2__vide".
 */
#include "noms.h"

#include <cctype>

static void ajouter_partie(std::string *nom, const std::string &partie)
{
    static const char hexa[] = "0123456789abcdef";
    // Unsigned, because isalnum must not be given a negative value and c >> 4 must stay within 0
    // to 15 as an index.
    for (unsigned char c : partie) {
        if (std::isalnum(c)) {
            nom->push_back(static_cast<char>(c));
        } else if (c == '-') {
            nom->push_back('m');
        } else {
            nom->push_back('_');
            nom->push_back(hexa[c >> 4]);
            nom->push_back(hexa[c & 15]);
        }
    }
}

std::string nom_de_ligne(std::initializer_list<std::string> parties)
{
    std::string nom;
    for (const std::string &p : parties) {
        if (!nom.empty())
            nom += "__";
        ajouter_partie(&nom, p.empty() ? std::string("vide") : p);
    }
    return nom;
}
