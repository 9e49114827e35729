/*
 * Picks the first candidate locale that is installed and suits the tests, without changing the
 * locale of the process.
 */
#include "locale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

const std::string &locale_francaise()
{
    // The search runs once, at the first call; later calls return the same string.
    static const std::string nom = [] {
        for (const char *candidat : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_BE.UTF-8", "fr_CA.UTF-8", "fr_LU.UTF-8"}) {
            locale_t l = newlocale(LC_ALL_MASK, candidat, nullptr);
            if (!l)
                continue;
            // Compared before freelocale, which may invalidate the strings.
            const bool convient = std::strcmp(nl_langinfo_l(RADIXCHAR, l), ",") == 0 &&
                                  std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") == 0;
            freelocale(l);
            if (convient)
                return std::string(candidat);
        }
        return std::string();
    }();
    return nom;
}
