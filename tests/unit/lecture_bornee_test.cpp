// Numbers of any length in bounded memory: the reader keeps a bounded part of
// a number, and must still give what strtof and strtod give for the whole
// text (value, validity and bytes consumed); and while it reads a token far
// longer than its window, its buffer stays small.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/io/console.h"

namespace {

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
TEST(LectureBornee, MotsCourtsCommeStrtod)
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
TEST(LectureBornee, PointsMilieuxLongsCommeStrtod)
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
TEST(LectureBornee, NombresLongsCommeStrtod)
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

void fermer(Source *s)
{
    s->ecrivain.join();
    close(s->tube[0]);
    EXPECT_LT(plus_grand_tampon, 1u << 20) << "tampon du lecteur";
}

const size_t LONG = 64u << 20;

// The word after the long token is read whole.
void attendre_suite(Lecteur *l)
{
    char mot[8];
    size_t longueur = 0;
    EXPECT_EQ(LECTURE_OK, lecteur_mot(l, mot, sizeof mot, &longueur));
    EXPECT_EQ("suite", std::string(mot, longueur));
}

TEST(LectureBornee, EntierDeZerosSansTout)
{
    Source s;
    ouvrir(&s, " -", '0', LONG, "12 suite");
    int v = 0;
    EXPECT_EQ(LECTURE_OK, lecteur_entier(&s.l, &v));
    EXPECT_EQ(-12, v);
    attendre_suite(&s.l);
    fermer(&s);
}

TEST(LectureBornee, EntierTropLongRefuse)
{
    Source s;
    ouvrir(&s, "7", '7', LONG, "\nfin");
    int v = 0;
    EXPECT_EQ(LECTURE_INVALIDE, lecteur_entier(&s.l, &v));
    EXPECT_TRUE(lecteur_vider_ligne(&s.l));
    EXPECT_EQ(LECTURE_INVALIDE, lecteur_entier(&s.l, &v));
    fermer(&s);
}

TEST(LectureBornee, ReelLongSansTout)
{
    Source s;
    ouvrir(&s, "25", '0', LONG, "e-" + std::to_string(LONG) + " suite");
    double v = 0;
    EXPECT_EQ(LECTURE_OK, lecteur_double(&s.l, &v));
    EXPECT_EQ(25.0, v);
    attendre_suite(&s.l);
    fermer(&s);
}

TEST(LectureBornee, MotLongSansTout)
{
    Source s;
    ouvrir(&s, "", 'm', LONG, " suite");
    char mot[4];
    size_t longueur = 0;
    EXPECT_EQ(LECTURE_OK, lecteur_mot(&s.l, mot, sizeof mot, &longueur));
    EXPECT_EQ(LONG, longueur);
    EXPECT_EQ(LECTURE_OK, lecteur_mot(&s.l, mot, sizeof mot, &longueur));
    EXPECT_EQ("suit", std::string(mot, 4));
    fermer(&s);
}

} // namespace
