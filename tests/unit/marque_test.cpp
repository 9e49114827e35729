// The byte-order mark that some editors write at the start of a data file
// (EF BB BF) is skipped before the records; any other start is data.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app/io/chargement.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace {

struct CasMarque {
    const char *nom;
    std::string debut;
    off_t apres; // where the records start
};

void PrintTo(const CasMarque &c, std::ostream *os) { *os << c.nom; }

const CasMarque cas_marque[] = {
    {"marque", "\xEF\xBB\xBF" "12 10 0\n", 3},
    {"marque_seule", "\xEF\xBB\xBF", 3},
    {"sans_marque", "12 10 0\n", 0},
    {"vide", "", 0},
    {"deux_premiers_octets_seuls", "\xEF\xBB", 0},
    {"troisieme_octet_autre", "\xEF\xBB" "A12 10 0\n", 0},
    {"troisieme_octet_voisin", "\xEF\xBB\xBE" "12 10 0\n", 0},
    {"premier_octet_autre", "\xEE\xBB\xBF" "12 10 0\n", 0},
    {"deuxieme_octet_autre", "\xEF\xBA\xBF" "12 10 0\n", 0},
};

class Marque : public testing::TestWithParam<CasMarque> {};

TEST_P(Marque, SauteeSeulementEntiere)
{
    const CasMarque &c = GetParam();
    DossierJetable d;
    const auto chemin = d.chemin() / "client.txt";
    ecrire(chemin, c.debut);
    const int fd = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << strerror(errno);
    const bool lu = sauter_marque(fd);
    const off_t position = lseek(fd, 0, SEEK_CUR);
    close(fd);
    EXPECT_TRUE(lu);
    EXPECT_EQ(c.apres, position);
}

INSTANTIATE_TEST_SUITE_P(Chargement, Marque, testing::ValuesIn(cas_marque),
                         [](const testing::TestParamInfo<CasMarque> &i) { return std::string(i.param.nom); });

} // namespace
