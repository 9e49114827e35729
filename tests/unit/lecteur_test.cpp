// The token reader: short tokens in a table (the kind asked for, the
// outcome, the value and the bytes left for the next read); numbers of any
// length against strtof and strtod; and tokens far longer than the reader's
// window, read through a pipe in bounded memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/io/lecteur.h"
#include "outils/noms.h"

namespace {

// Reads one token of `genre` ('d' int, 'f' float, 'l' double, 's' word, into
// a buffer of 4 bytes): the outcome, and in `lu` the number read or the
// length of the word.
Lecture lire_genre(Lecteur *l, char genre, double *lu)
{
    Lecture r;
    *lu = 0;
    if (genre == 'd') {
        int v = 0;
        r = lecteur_entier(l, &v);
        *lu = v;
    } else if (genre == 'f') {
        float v = 0;
        r = lecteur_flottant(l, &v);
        *lu = v;
    } else if (genre == 'l') {
        r = lecteur_double(l, lu);
    } else {
        char mot[4];
        size_t longueur = 0;
        r = lecteur_mot(l, mot, sizeof mot, &longueur);
        *lu = static_cast<double>(longueur);
    }
    return r;
}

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
    double lu = 0;
    Lecture r = lire_genre(&l, c.genre, &lu);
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

// Numbers read from long words: the reader converts only the start of a word,
// and must still take exactly the number that the whole word begins with,
// wherever the number ends against the part it looked at.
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
        Lecture r = lire_genre(&l, genre, &lu);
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

// Numbers of any length in bounded memory: the reader keeps a bounded part of
// a number, and must still give what strtof and strtod give for the whole
// text (value, validity and bytes consumed).
// What strtof or strtod make of the whole text, as the reader must take it:
// a finite number of at least one byte, or nothing.
template <typename T>
void comparer(const std::string &texte, T (*convertir)(const char *, char **),
              Lecture (*lire)(Lecteur *, T *))
{
    size_t blancs = 0;
    while (blancs < texte.size() && est_blanc(static_cast<unsigned char>(texte[blancs])))
        blancs++;
    char *fin = nullptr;
    T attendu = convertir(texte.c_str() + blancs, &fin);
    size_t longueur = static_cast<size_t>(fin - (texte.c_str() + blancs));
    bool nombre = longueur > 0 && std::isfinite(attendu);

    Lecteur l;
    lecteur_sur_memoire(&l, texte.data(), texte.size());
    T lu = 0;
    Lecture r = lire(&l, &lu);
    SCOPED_TRACE(texte.size() > 200 ? texte.substr(0, 100) + "..." + texte.substr(texte.size() - 100) : texte);
    if (blancs == texte.size()) {
        EXPECT_EQ(LECTURE_FIN, r);
        return;
    }
    ASSERT_EQ(nombre ? LECTURE_OK : LECTURE_INVALIDE, r);
    if (nombre) {
        // Bit for bit: the sign of a zero counts too.
        EXPECT_EQ(0, memcmp(&attendu, &lu, sizeof lu)) << attendu << " " << lu;
        EXPECT_EQ(blancs + longueur, l.pos);
    } else {
        EXPECT_EQ(blancs, l.pos);
    }
}

float vers_float(const char *t, char **f) { return strtof(t, f); }
double vers_double(const char *t, char **f) { return strtod(t, f); }

void comparer_les_deux(const std::string &texte)
{
    comparer<float>(texte, vers_float, lecteur_flottant);
    comparer<double>(texte, vers_double, lecteur_double);
}

// Short words of the characters numbers are made of, every mix of them.
TEST(LectureCommeStrtod, MotsCourts)
{
    const char alphabet[] = "0123456789..eE+-xXpPabfinIN \n";
    std::mt19937 hasard(12345);
    for (int i = 0; i < 200000; i++) {
        std::string mot(1 + hasard() % 14, ' ');
        for (char &c : mot)
            c = alphabet[hasard() % (sizeof alphabet - 1)];
        comparer_les_deux(mot);
    }
}

// The exact decimal text of `x`, with `chiffres` digits after the point.
std::string exact(long double x, int chiffres)
{
    std::string s(chiffres + 64, '\0');
    int n = snprintf(&s[0], s.size(), "%.*Le", chiffres, x);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Its mantissa, without the exponent, and the exponent alone.
std::string mantisse(const std::string &s) { return s.substr(0, s.find('e')); }
std::string exposant(const std::string &s) { return s.substr(s.find('e')); }

// Halfway points between neighbouring floats and doubles, normal and
// subnormal, written out exactly: a tie goes to the even neighbour, a tie
// with a non-zero digit far past the kept digits goes up, one with zeros
// only stays a tie. The mantissas are longer than the digits the reader keeps.
TEST(LectureCommeStrtod, PointsMilieuxLongs)
{
    const double doubles[] = {1.0, 0.1, 3.0e300, 1.7976931348623157e308, 2.2250738585072014e-308,
                              4.9406564584124654e-324, 1.23e-310, 123456789.0};
    const float floats[] = {1.0f, 0.1f, 3.0e38f, 1.17549435e-38f, 1.4e-45f, 1.0e-40f, 16777216.0f};
    std::vector<std::string> milieux;
    for (double d : doubles)
        milieux.push_back(exact((static_cast<long double>(d) + std::nextafter(d, 0.0)) / 2, 1100));
    for (float f : floats)
        milieux.push_back(exact((static_cast<long double>(f) + std::nextafter(f, 0.0f)) / 2, 1100));
    for (const std::string &m : milieux) {
        const std::string ma = mantisse(m), ex = exposant(m);
        for (const std::string &texte :
             {m, ma + std::string(3000, '0') + ex, ma + std::string(3000, '0') + "1" + ex,
              "-" + ma + std::string(2000, '0') + "3" + ex + " x", ma + "9" + ex}) {
            comparer_les_deux(texte);
        }
    }
}

// Long runs of zeros and digits around the point and in the exponent.
TEST(LectureCommeStrtod, NombresLongs)
{
    const std::string z(5000, '0'), n(5000, '9');
    for (const std::string &texte :
         {z + "12.5e-1x", "0." + z + "15e+5003", "-." + z + "7e5001", "1" + z + "e-5000", "1" + z + "e-5001", "1" + z,
          "1" + z + "." + z + "1", n + "e-5000", n + "." + n, "1e" + z + "5", "1e-" + z + "1", "1e" + n, "1e-" + n,
          "0x" + z + "1.8p" + z + "1", "0x1" + z + "p-20000", "0x." + z + "1p20004", "0x" + std::string(5000, 'f'),
          "0x1" + std::string(40, '0') + "1p0", "-0." + z, "0x" + z, "1" + z + "e+", "1" + z + "e-x", "." + z + "e5",
          z + "." + z}) {
        comparer_les_deux(texte);
    }
}

// A reader over a pipe that a thread fills with a long token; the buffer's
// size is taken before each read.
struct Source {
    Lecteur l;
    int tube[2];
    std::thread ecrivain;
};

Source *source_mesuree = nullptr;
size_t plus_grand_tampon = 0;

void mesurer(void)
{
    plus_grand_tampon = std::max(plus_grand_tampon, source_mesuree->l.tampon.capacity());
}

// `debut`, then `n` times `motif`, then `fin`, through a pipe.
void ouvrir(Source *s, const std::string &debut, char motif, size_t n, const std::string &fin)
{
    ASSERT_EQ(0, pipe(s->tube));
    source_mesuree = s;
    plus_grand_tampon = 0;
    lecteur_sur_fd(&s->l, s->tube[0], mesurer);
    int fd = s->tube[1];
    s->ecrivain = std::thread([fd, debut, motif, n, fin]() {
        std::string bloc(65536, motif);
        bool ok = write(fd, debut.data(), debut.size()) == static_cast<ssize_t>(debut.size());
        for (size_t reste = n; ok && reste > 0;) {
            size_t k = std::min(reste, bloc.size());
            ok = write(fd, bloc.data(), k) == static_cast<ssize_t>(k);
            reste -= k;
        }
        if (ok)
            ok = write(fd, fin.data(), fin.size()) == static_cast<ssize_t>(fin.size());
        close(fd);
    });
}

const size_t LONG = 64u << 20;

// A token of LONG bytes between `debut` and `fin`, read as `genre`; then,
// after the rest of the line when `vider` is set, the word `suivant`.
struct CasBorne {
    const char *nom;
    std::string debut;
    char motif;
    std::string fin;
    char genre; // 'd' int, 'l' double, 's' word
    Lecture attendu;
    double valeur; // the number read, or the length of the word
    bool vider;
    const char *suivant;
};

class LectureBornee : public testing::TestWithParam<CasBorne> {};

TEST_P(LectureBornee, TamponBorneEtSuiteIntacte)
{
    const CasBorne &c = GetParam();
    Source s;
    ouvrir(&s, c.debut, c.motif, LONG, c.fin);
    double lu = 0;
    Lecture r = lire_genre(&s.l, c.genre, &lu);
    EXPECT_EQ(c.attendu, r);
    if (r == LECTURE_OK) {
        EXPECT_EQ(c.valeur, lu);
    }
    if (c.vider) {
        EXPECT_TRUE(lecteur_vider_ligne(&s.l));
    }
    char mot[8];
    size_t longueur = 0;
    EXPECT_EQ(LECTURE_OK, lecteur_mot(&s.l, mot, sizeof mot, &longueur));
    EXPECT_EQ(c.suivant, std::string(mot, longueur));
    s.ecrivain.join();
    close(s.tube[0]);
    EXPECT_LT(plus_grand_tampon, 1u << 20) << "tampon du lecteur";
}

const CasBorne cas_bornes[] = {
    {"entier_de_zeros", " -", '0', "12 suite", 'd', LECTURE_OK, -12, false, "suite"},
    {"entier_trop_long", "7", '7', "\nfin", 'd', LECTURE_INVALIDE, 0, true, "fin"},
    {"reel_long", "25", '0', "e-" + std::to_string(LONG) + " suite", 'l', LECTURE_OK, 25, false, "suite"},
    {"mot_long", "", 'm', " suite", 's', LECTURE_OK, static_cast<double>(LONG), false, "suite"},
};

INSTANTIATE_TEST_SUITE_P(Jetons, LectureBornee, testing::ValuesIn(cas_bornes),
                         [](const testing::TestParamInfo<CasBorne> &i) { return std::string(i.param.nom); });

// What is to be done before a read that may wait (the output written out) is
// done before each read of a pipe, never for a regular file, whose reads do
// not wait: a long session from a file writes whole blocks.
int avant_attente_appels = 0;
void compter_avant_attente(void) { avant_attente_appels++; }

TEST(AvantAttente, AvantChaqueLectureDUnTubeJamaisDUnFichier)
{
    const std::string texte = "7 8\n";
    int tube[2];
    ASSERT_EQ(0, pipe(tube));
    ASSERT_EQ(static_cast<ssize_t>(texte.size()), write(tube[1], texte.data(), texte.size()));
    close(tube[1]);
    FILE *fichier = tmpfile();
    ASSERT_NE(nullptr, fichier);
    ASSERT_EQ(static_cast<ssize_t>(texte.size()), write(fileno(fichier), texte.data(), texte.size()));
    ASSERT_EQ(0, lseek(fileno(fichier), 0, SEEK_SET));
    const struct {
        const char *nom;
        int fd;
        int appels; // the first read, and the one that finds the end
    } sources[] = {{"tube", tube[0], 2}, {"fichier", fileno(fichier), 0}};
    for (const auto &source : sources) {
        Lecteur l;
        lecteur_sur_fd(&l, source.fd, compter_avant_attente);
        avant_attente_appels = 0;
        int a = 0, b = 0, c = 0;
        EXPECT_EQ(LECTURE_OK, lecteur_entier(&l, &a)) << source.nom;
        EXPECT_EQ(LECTURE_OK, lecteur_entier(&l, &b)) << source.nom;
        EXPECT_EQ(LECTURE_FIN, lecteur_entier(&l, &c)) << source.nom;
        EXPECT_EQ(7, a) << source.nom;
        EXPECT_EQ(8, b) << source.nom;
        EXPECT_EQ(source.appels, avant_attente_appels) << source.nom;
    }
    close(tube[0]);
    fclose(fichier);
}

} // namespace
