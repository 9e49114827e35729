// Who holds a lock, read from the system's table of locks as /proc/locks
// writes it: the one process of the one flock(2) entry on the file, or
// nobody the wait can name.
#include <gtest/gtest.h>

#include <string>

#include "app/io/verrou.h"

namespace {

struct CasTable {
    const char *nom;
    std::string table; // the text of /proc/locks
    long detenteur;    // of inode 131 on the device fe:01 (254:1)
    unsigned long majeur = 0xfe, mineur = 1;
};

void PrintTo(const CasTable &c, std::ostream *os) { *os << c.nom; }

const std::string AUTRE = "1: POSIX  ADVISORY  WRITE 900 08:02:131 0 EOF\n";

const CasTable cas_table[] = {
    {"seul_detenteur", "1: FLOCK  ADVISORY  WRITE 4242 fe:01:131 0 EOF\n", 4242},
    {"parmi_d_autres_fichiers",
     "1: FLOCK  ADVISORY  WRITE 17 fe:01:130 0 EOF\n2: FLOCK  ADVISORY  WRITE 4242 fe:01:131 0 EOF\n"
     "3: FLOCK  ADVISORY  WRITE 18 fe:02:131 0 EOF\n4: FLOCK  ADVISORY  WRITE 19 0fe:01:1310 0 EOF\n" + AUTRE,
     4242},
    // The processes that wait for it hold nothing.
    {"attentes_ignorees",
     "1: FLOCK  ADVISORY  WRITE 4242 fe:01:131 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 77 fe:01:131 0 EOF\n", 4242},
    // A record lock of the same file is not the lock of a save.
    {"verrou_d_enregistrement_ignore",
     "1: POSIX  ADVISORY  WRITE 55 fe:01:131 0 EOF\n2: FLOCK  ADVISORY  WRITE 4242 fe:01:131 0 EOF\n", 4242},
    // Numbers past two hexadecimal digits, read as hexadecimal.
    {"grand_peripherique", "1: FLOCK  ADVISORY  WRITE 4242 103:1a:131 0 EOF\n", 4242, 0x103, 0x1a},
    {"grand_peripherique_lu_en_decimal", "1: FLOCK  ADVISORY  WRITE 4242 103:1a:131 0 EOF\n", 0, 103, 0x1a},
    {"aucun", AUTRE, 0},
    {"table_vide", "", 0},
    // Shared by two: neither is the one.
    {"deux_detenteurs",
     "1: FLOCK  ADVISORY  READ 4242 fe:01:131 0 EOF\n2: FLOCK  ADVISORY  READ 4343 fe:01:131 0 EOF\n", 0},
    // A process out of sight of the table's namespace, or gone.
    {"processus_invisible", "1: FLOCK  ADVISORY  WRITE 0 fe:01:131 0 EOF\n", 0},
    {"ligne_coupee", "1: FLOCK  ADVISORY  WRITE 4242 fe:01:131", 4242},
    {"lieu_illisible", "1: FLOCK  ADVISORY  WRITE 4242 fe:01:13x 0 EOF\n1: FLOCK  ADVISORY  WRITE 4243 fe01131 0 EOF\n",
     0},
};

class TableDesVerrous : public testing::TestWithParam<CasTable> {};

TEST_P(TableDesVerrous, NommeLeSeulDetenteur)
{
    const CasTable &c = GetParam();
    EXPECT_EQ(c.detenteur, detenteur_du_verrou(c.table, c.majeur, c.mineur, 131));
}

INSTANTIATE_TEST_SUITE_P(Verrous, TableDesVerrous, testing::ValuesIn(cas_table),
                         [](const testing::TestParamInfo<CasTable> &i) { return std::string(i.param.nom); });

} // namespace
