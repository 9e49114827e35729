// Numbers read from long words: the reader converts only the start of a word,
// and must still take exactly the number that the whole word begins with,
// wherever the number ends against the part it looked at.
#include <gtest/gtest.h>

#include <string>

#include "app/io/lecteur.h"

namespace {

struct CasLong {
    const char *nom;
    std::string entree;
    Lecture attendu;
    double valeur;
    size_t lus; // bytes consumed
};

std::string zeros(size_t n) { return std::string(n, '0'); }

std::string colles(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += "1+";
    return s;
}

void PrintTo(const CasLong &c, std::ostream *os) { *os << c.nom; }

class LectureLongue : public testing::TestWithParam<CasLong> {};

TEST_P(LectureLongue, NombreEntier)
{
    const CasLong &c = GetParam();
    for (char genre : {'f', 'l'}) {
        Lecteur l;
        lecteur_sur_memoire(&l, c.entree.data(), c.entree.size());
        double lu = 0;
        Lecture r;
        if (genre == 'f') {
            float v = 0;
            r = lecteur_flottant(&l, &v);
            lu = v;
        } else {
            r = lecteur_double(&l, &lu);
        }
        SCOPED_TRACE(genre);
        EXPECT_EQ(c.attendu, r);
        if (r == LECTURE_OK) {
            EXPECT_EQ(genre == 'f' ? static_cast<double>(static_cast<float>(c.valeur)) : c.valeur, lu);
        }
        EXPECT_EQ(c.lus, l.pos);
    }
}

const CasLong cas_longs[] = {
    // 61 digits then an exponent cut after "e+" by the first look.
    {"exposant_a_cheval", "0." + zeros(59) + "1e+61", LECTURE_OK, 10, 66},
    {"mantisse_longue", "1" + zeros(70) + "e-70x", LECTURE_OK, 1, 75},
    {"point_a_cheval", zeros(62) + ".5", LECTURE_OK, 0.5, 64},
    {"hexadecimal_a_cheval", "0x" + zeros(60) + "1p+4", LECTURE_OK, 16, 66},
    {"nombres_colles", colles(100000), LECTURE_OK, 1, 1},
    {"trop_grand_pour_un_float", "1" + zeros(400) + "!", LECTURE_INVALIDE, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Mots, LectureLongue, testing::ValuesIn(cas_longs),
                         [](const testing::TestParamInfo<CasLong> &i) { return std::string(i.param.nom); });

} // namespace
