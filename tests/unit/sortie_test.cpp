// The buffered standard output: what each call writes, and when the buffer
// reaches the descriptor.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>

#include "app/io/console.h"
#include "app/io/sortie.h"

namespace {

// The console writing to a scratch file; `ecrit` returns what reached it
// since the last call.
class Sortie : public testing::Test {
protected:
    // Holds both output streams of the console for one test; tmpfile gives an unnamed file that
    // disappears when TearDown closes it.
    FILE *fichier = nullptr;
    int fd = -1;
    // Offset of the first byte that ecrit has not returned yet; it only moves forward, so each
    // check sees just the new text.
    off_t lu = 0;
    void SetUp() override
    {
        fichier = tmpfile();
        ASSERT_NE(fichier, nullptr);
        fd = fileno(fichier);
        // Standard output and errors share one descriptor, so the file also shows the order in
        // which the two streams were written.
        console_ouvrir(-1, fd, fd);
    }
    void TearDown() override
    {
        // Text still in the buffer has to leave while the descriptor is open and the console
        // points at it; the usual descriptors 0, 1 and 2 come back before fclose ends this one.
        sortie_vider();
        console_ouvrir(0, 1, 2);
        fclose(fichier);
    }
    // Does not empty the buffer itself, so a test can see that text is still waiting: an empty
    // result means nothing new reached the file.
    std::string ecrit()
    {
        std::string texte;
        char bloc[4096];
        ssize_t n;
        // pread reads at its own offset and leaves the descriptor's position alone. A plain read
        // would start where the last write ended and find nothing.
        while ((n = pread(fd, bloc, sizeof bloc, lu)) > 0) {
            texte.append(bloc, static_cast<size_t>(n));
            lu += n;
        }
        return texte;
    }
};

struct CasSortie {
    const char *nom;
    std::function<void()> appel;
    const char *attendu;
};

const CasSortie cas_sortie[] = {
    {"texte_fixe", [] { sortie("|| Que voulez-vous faire ?\t||\n"); }, "|| Que voulez-vous faire ?\t||\n"},
    {"pourcent_double", [] { sortie("100%% sûr"); }, "100% sûr"},
    {"argument_non_interprete", [] { sortie("%s", "a%db%%"); }, "a%db%%"},
    {"deux_arguments", [] { sortie("%s%s", "a", "b"); }, "ab"},
    {"nombres", [] { sortie("%d : %.2f", 3, 2.5f); }, "3 : 2.50"},
};

TEST_F(Sortie, ChaqueAppelEcritSonTexteExact)
{
    for (const CasSortie &c : cas_sortie) {
        c.appel();
        // Emptied after each case, so that ecrit returns the text of this case alone and a failure
        // carries the right name.
        sortie_vider();
        EXPECT_EQ(ecrit(), c.attendu) << c.nom;
    }
}

TEST_F(Sortie, RienNAtteintLeDescripteurAvantUnVidage)
{
    sortie("Vous choisissez: ");
    EXPECT_EQ(ecrit(), "");
    // There is no sortie_vider here: the error call alone must push out the waiting prompt, then
    // its own text.
    erreur("E\n");
    EXPECT_EQ(ecrit(), "Vous choisissez: E\n") << "la sortie standard passe avant l'erreur";
}

TEST_F(Sortie, UnTexteQuiDepasseLeTamponGardeLOrdreDesOctets)
{
    // 70003 bytes in one argument, more than the 65536 that the buffer end test below fills; the
    // closing "fin" would reveal a lost or misplaced tail.
    std::string long_texte(70000, 'x');
    long_texte += "fin";
    sortie("debut ");
    sortie("%s", long_texte.c_str());
    sortie(" suite");
    sortie_vider();
    EXPECT_EQ(ecrit(), "debut " + long_texte + " suite");
}

TEST_F(Sortie, LInviteEstEcriteAvantLaLectureQuiPourraitAttendre)
{
    int entree[2];
    ASSERT_EQ(pipe(entree), 0);
    // The answer is in the pipe before the read, so saisir_entier finds a full line and the test
    // cannot block.
    ASSERT_EQ(write(entree[1], "7\n", 2), 2);
    console_ouvrir(entree[0], fd, fd);
    sortie("Entrez : ");
    int valeur = 0;
    EXPECT_TRUE(saisir_entier(&valeur));
    EXPECT_EQ(valeur, 7);
    // Nothing here empties the output explicitly, so the prompt can only be in the file if the
    // input call sent it.
    EXPECT_EQ(ecrit(), "Entrez : ");
    close(entree[0]);
    close(entree[1]);
}

// While a save holds its lock, nothing reaches the streams; once it is let
// go, they receive what they would have, in its order: the lines said, the
// output that went before each one, a buffer that filled meanwhile. What
// is still in the buffer stays there, as it would have.
TEST_F(Sortie, RetenueRienAvantLeRenduPuisLesMemesOctets)
{
    const std::string long_texte(70000, 'x');
    const struct {
        const char *nom;
        std::function<void()> appels;
    } cas[] = {
        {"une_ligne", [] { erreur("Le client %d n'est plus au registre.\n", 12); }},
        {"sortie_puis_lignes", [] { sortie("Au revoir !\n"); erreur("L1\n"); sortie("entre"); erreur("L2\n"); }},
        {"tampon_plein", [&long_texte] { sortie("%s", long_texte.c_str()); erreur("L\n"); }},
        {"sortie_seule", [] { sortie("reste au tampon"); }},
    };
    for (const auto &c : cas) {
        c.appels();
        sortie_vider();
        const std::string libre = ecrit();
        sortie_retenir();
        c.appels();
        EXPECT_EQ("", ecrit()) << c.nom;
        sortie_rendre();
        sortie_vider();
        EXPECT_EQ(libre, ecrit()) << c.nom;
    }
}

// The printf-style formats, against snprintf given the same arguments:
// every conversion the program writes, with fields wider and narrower than
// the value, on both streams.
template <typename... Arguments>
std::string printf_de(const char *format, Arguments... arguments)
{
    char texte[512];
    // snprintf returns the length the full text needs, even when it cuts it, so results must stay
    // under 512 bytes. The longest line here, with 1e300, takes 315.
    int n = snprintf(texte, sizeof texte, format, arguments...);
    return std::string(texte, static_cast<size_t>(n));
}

// The arguments are expanded four times, so they must have no side effects. The erreur half has no
// sortie_vider: its text is expected in the file as soon as the call returns.
#define COMPARER(format, ...)                                                                                        \
    do {                                                                                                             \
        sortie(format, __VA_ARGS__);                                                                                 \
        sortie_vider();                                                                                             \
        EXPECT_EQ(printf_de(format, __VA_ARGS__), ecrit()) << "sortie " << format;                                  \
        erreur(format, __VA_ARGS__);                                                                                 \
        EXPECT_EQ(printf_de(format, __VA_ARGS__), ecrit()) << "erreur " << format;                                  \
    } while (0)

TEST_F(Sortie, LesFormatsEcriventCeQuePrintfEcrit)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Signs, roundings and extremes: -0.0f keeps its sign as "-0.00", 0.125f is an exact tie, and
    // 2.675f is stored slightly below 2.675, so it gives "2.67".
    for (float v : {0.0f, -0.0f, 0.125f, 2.675f, 1e-45f, 1e15f, -FLT_MAX, FLT_MAX, inf, -inf, nan, -nan}) {
        COMPARER("[%.2f]", static_cast<double>(v));
        COMPARER("[%9.2f|%-9.2f|%1.2f]", static_cast<double>(v), static_cast<double>(v), static_cast<double>(v));
    }
    // A double that no float holds keeps its own digits.
    COMPARER("%.2f %.2f %.2f", 0.125000001, 1e300, -2.675);
    for (int v : {0, -1, 7, INT_MIN, INT_MAX}) {
        COMPARER("%d|%12d|%-12d|%2d|%u", v, v, v, v, static_cast<unsigned>(v));
        // The factor 4096 takes the long past the range of int, and -1 cast to size_t becomes the
        // largest value, so a conversion that kept only 32 bits would show.
        COMPARER("%ld|%zu|%lu", static_cast<long>(v) * 4096, static_cast<size_t>(v), static_cast<unsigned long>(v));
    }
    COMPARER("%s|%8s|%-8s|%2s|100%%|%s", "mot", "mot", "mot", "mot", "");
    COMPARER("\t %d\t\t %.2f\t\t %d\n\n", 4, 30.0, 1);
}

// The typed pieces give the bytes of the format they replace.
TEST_F(Sortie, LesMorceauxEcriventCeQueLeFormatEcrit)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float v : {0.0f, -0.0f, 0.125f, 2.675f, 1e-45f, 1e15f, FLT_MAX, -FLT_MAX, inf, nan, -nan}) {
        for (int n : {INT_MIN, 0, INT_MAX}) {
            // The type of each piece picks its conversion, hence the casts; with INT_MIN, the long
            // piece is one below what an int can hold.
            sortie_morceaux("\t ", n, "\t  ", v, "|", static_cast<long>(n) - 1, "|", static_cast<unsigned>(n), "|",
                            static_cast<size_t>(n), "\n");
            sortie_vider();
            EXPECT_EQ(printf_de("\t %d\t  %.2f|%ld|%u|%zu\n", n, static_cast<double>(v), static_cast<long>(n) - 1,
                                static_cast<unsigned>(n), static_cast<size_t>(n)),
                      ecrit());
        }
    }
}

// Pieces appended to a text, as the data files are made: each line after the
// ones before it, its room trimmed to what it took.
TEST(Morceaux, AjoutesAUnTexteCommeLeFormat)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::string texte = "debut\n", attendu = texte;
    for (float v : {0.0f, -0.0f, 3.999f, 7.125f, 1e-45f, -FLT_MAX, FLT_MAX, inf, nan}) {
        for (int n : {INT_MIN, 0, 12, INT_MAX}) {
            ajouter_morceaux(&texte, "\t ", n, "\t  ", v, "\t ", v, "\t ", v, "\n");
            ajouter_morceaux(&texte, n, " ", v, " ", n, "\n");
            const double d = static_cast<double>(v);
            // The expected text grows alongside and is compared once at the end, so an append that
            // damaged an earlier line would show too.
            attendu += printf_de("\t %d\t  %.2f\t %.2f\t %.2f\n", n, d, d, d) + printf_de("%d %.2f %d\n", n, d, n);
        }
    }
    EXPECT_EQ(attendu, texte);
}

// A conversion that meets the end of the buffer: the buffer goes out first,
// and no byte is lost or doubled, wherever the buffer stands.
TEST_F(Sortie, UneConversionAuBoutDuTamponGardeSesOctets)
{
    // With two decimals this is the longest finite float text: a sign, 39 digits, the point and 2
    // decimals, 43 bytes.
    const float grand = -FLT_MAX;
    for (size_t reste : {size_t{0}, size_t{1}, size_t{10}, TAILLE_CONVERSION - 1, TAILLE_CONVERSION,
                         TAILLE_CONVERSION + 1, size_t{100}}) {
        // Leaves `reste` bytes free out of 65536: with 10, the filler is 65526 bytes and the 43
        // byte number cannot fit behind it. The values around TAILLE_CONVERSION test both sides of
        // that limit.
        std::string remplissage(65536 - reste, 'x');
        sortie("%s", remplissage.c_str());
        sortie_morceaux(grand, "|", INT_MIN, "\n");
        sortie("%.2f|%d\n", static_cast<double>(grand), INT_MIN);
        sortie_vider();
        std::string ligne = printf_de("%.2f|%d\n", static_cast<double>(grand), INT_MIN);
        EXPECT_EQ(remplissage + ligne + ligne, ecrit()) << "reste " << reste;
    }
}

} // namespace
