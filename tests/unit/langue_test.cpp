// The programs' locale: French system texts in UTF-8 under a French
// environment, and numbers still with a decimal point.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "langue.h"
#include "outils/locale.h"

namespace {

TEST(Langue, MessagesDuSystemeEnFrancaisNombresAvecUnPoint)
{
    const std::string fr = locale_francaise();
    if (fr.empty())
        GTEST_SKIP() << "aucune locale française installée : test sauté";
    locale_t l = newlocale(LC_ALL_MASK, fr.c_str(), nullptr);
    const std::string attendu = strerror_l(EACCES, l); // in UTF-8, the locale's character set
    freelocale(l);
    if (attendu == "Permission denied")
        GTEST_SKIP() << "pas de traduction française des messages du système : test sauté";

    for (const char *v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_CTYPE"})
        unsetenv(v);
    setenv("LANG", fr.c_str(), 1);
    langue_des_messages();
    const std::string message = strerror(EACCES);
    char nombre[16];
    std::snprintf(nombre, sizeof nombre, "%.2f", 3.5);
    const double lu = std::strtod("1.25", nullptr);
    std::setlocale(LC_MESSAGES, "C");
    unsetenv("LANG");

    // "Permission non accordée": its accented letter comes as UTF-8, not '?'.
    EXPECT_EQ(attendu, message);
    EXPECT_STREQ("3.50", nombre);
    EXPECT_EQ(1.25, lu);
}

} // namespace
