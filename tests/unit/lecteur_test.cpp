// The token reader: each row an input, the kind asked for, the outcome, the
// value and the bytes left for the next read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/io/lecteur.h"
#include "outils/noms.h"

namespace {

struct CasLecture {
    const char *entree;
    char genre; // 'd' int, 'f' float, 'l' double, 's' word
    Lecture attendu;
    double valeur; // the number read, or the length of the word
    const char *reste;
};

class LectureJeton : public testing::TestWithParam<CasLecture> {};

TEST_P(LectureJeton, ValeurEtReste)
{
    const CasLecture &c = GetParam();
    Lecteur l;
    lecteur_sur_memoire(&l, c.entree, strlen(c.entree));
    Lecture r = LECTURE_FIN;
    double lu = 0;
    if (c.genre == 'd') {
        int v = 0;
        r = lecteur_entier(&l, &v);
        lu = v;
    } else if (c.genre == 'f') {
        float v = 0;
        r = lecteur_flottant(&l, &v);
        lu = v;
    } else if (c.genre == 'l') {
        double v = 0;
        r = lecteur_double(&l, &v);
        lu = v;
    } else {
        char mot[4];
        size_t longueur = 0;
        r = lecteur_mot(&l, mot, sizeof mot, &longueur);
        lu = static_cast<double>(longueur);
    }
    EXPECT_EQ(c.attendu, r);
    if (r == LECTURE_OK) {
        EXPECT_EQ(c.valeur, lu);
    }
    EXPECT_EQ(std::string(c.reste), l.tampon.substr(l.pos));
}

const CasLecture cas_lecture[] = {
    {"  42\n", 'd', LECTURE_OK, 42, "\n"},
    {"\t\v\f\r\n-7 x", 'd', LECTURE_OK, -7, " x"},
    {"+5", 'd', LECTURE_OK, 5, ""},
    {"12abc", 'd', LECTURE_OK, 12, "abc"},
    {"1,5", 'd', LECTURE_OK, 1, ",5"},
    {" abc", 'd', LECTURE_INVALIDE, 0, "abc"},
    {" -", 'd', LECTURE_INVALIDE, 0, "-"},
    {"- 3", 'd', LECTURE_INVALIDE, 0, "- 3"},
    {"2147483647", 'd', LECTURE_OK, 2147483647, ""},
    {"-2147483648", 'd', LECTURE_OK, -2147483648.0, ""},
    {"2147483648", 'd', LECTURE_INVALIDE, 0, "2147483648"},
    {"-2147483649", 'd', LECTURE_INVALIDE, 0, "-2147483649"},
    {"99999999999999999999999", 'd', LECTURE_INVALIDE, 0, "99999999999999999999999"},
    {"   \n\t ", 'd', LECTURE_FIN, 0, ""},
    {"", 'd', LECTURE_FIN, 0, ""},
    {"1,5", 'f', LECTURE_OK, 1, ",5"},
    {"1.5kg", 'f', LECTURE_OK, 1.5, "kg"},
    {"0.1", 'f', LECTURE_OK, static_cast<double>(0.1f), ""},
    {"1e3x", 'f', LECTURE_OK, 1000, "x"},
    {"1e+", 'f', LECTURE_OK, 1, "e+"},
    {".5", 'f', LECTURE_OK, 0.5, ""},
    {"3.4e38", 'f', LECTURE_OK, static_cast<double>(3.4e38f), ""},
    {"1e39", 'f', LECTURE_INVALIDE, 0, "1e39"},
    {"inf", 'f', LECTURE_INVALIDE, 0, "inf"},
    {"-infinity", 'f', LECTURE_INVALIDE, 0, "-infinity"},
    {"nan", 'f', LECTURE_INVALIDE, 0, "nan"},
    {"abc", 'f', LECTURE_INVALIDE, 0, "abc"},
    {"1e39", 'l', LECTURE_OK, 1e39, ""},
    {"1e309", 'l', LECTURE_INVALIDE, 0, "1e309"},
    {"NaN", 'l', LECTURE_INVALIDE, 0, "NaN"},
    {"100.1 x", 'l', LECTURE_OK, 100.1, " x"},
    {" mot reste", 's', LECTURE_OK, 3, " reste"},
    {"motlongdevingtoctets+ x", 's', LECTURE_OK, 21, " x"},
    {"\n\n", 's', LECTURE_FIN, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Jetons, LectureJeton, testing::ValuesIn(cas_lecture),
                         [](const testing::TestParamInfo<CasLecture> &i) {
                             return nom_de_ligne({std::string(1, i.param.genre), i.param.entree});
                         });

TEST(LectureMot, GardeLesOctetsNulsEtNeDepassePasLaCapacite)
{
    const char entree[] = "a\0b\xc3\xa9z suite";
    Lecteur l;
    lecteur_sur_memoire(&l, entree, sizeof entree - 1);
    char mot[4] = {'#', '#', '#', '#'};
    size_t longueur = 0;
    ASSERT_EQ(LECTURE_OK, lecteur_mot(&l, mot, 3, &longueur));
    EXPECT_EQ(6u, longueur);
    EXPECT_EQ(std::string("a\0b", 3), std::string(mot, 3));
    EXPECT_EQ('#', mot[3]);
}

TEST(ViderLigne, SArreteApresLeRetourALaLigneOuEnFin)
{
    Lecteur l;
    lecteur_sur_memoire(&l, "abc\ndef", 7);
    EXPECT_TRUE(lecteur_vider_ligne(&l));
    EXPECT_EQ("def", l.tampon.substr(l.pos));
    EXPECT_FALSE(lecteur_vider_ligne(&l));
    EXPECT_EQ(l.tampon.size(), l.pos);
}

} // namespace
