// The buffered standard output: what each call writes, and when the buffer
// reaches the descriptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

#include "app/io/console.h"

namespace {

// The console writing to a scratch file; `ecrit` returns what reached it
// since the last call.
class Sortie : public testing::Test {
protected:
    FILE *fichier = nullptr;
    int fd = -1;
    off_t lu = 0;
    void SetUp() override
    {
        fichier = tmpfile();
        ASSERT_NE(fichier, nullptr);
        fd = fileno(fichier);
        console_ouvrir(-1, fd, fd);
    }
    void TearDown() override
    {
        console_vider();
        console_ouvrir(0, 1, 2);
        fclose(fichier);
    }
    std::string ecrit()
    {
        std::string texte;
        char bloc[4096];
        ssize_t n;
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
        console_vider();
        EXPECT_EQ(ecrit(), c.attendu) << c.nom;
    }
}

TEST_F(Sortie, RienNAtteintLeDescripteurAvantUnVidage)
{
    sortie("Vous choisissez: ");
    EXPECT_EQ(ecrit(), "");
    erreur("E\n");
    EXPECT_EQ(ecrit(), "Vous choisissez: E\n") << "la sortie standard passe avant l'erreur";
}

TEST_F(Sortie, UnTexteQuiDepasseLeTamponGardeLOrdreDesOctets)
{
    std::string long_texte(70000, 'x');
    long_texte += "fin";
    sortie("debut ");
    sortie("%s", long_texte.c_str());
    sortie(" suite");
    console_vider();
    EXPECT_EQ(ecrit(), "debut " + long_texte + " suite");
}

TEST_F(Sortie, LInviteEstEcriteAvantLaLectureQuiPourraitAttendre)
{
    int entree[2];
    ASSERT_EQ(pipe(entree), 0);
    ASSERT_EQ(write(entree[1], "7\n", 2), 2);
    console_ouvrir(entree[0], fd, fd);
    sortie("Entrez : ");
    int valeur = 0;
    EXPECT_TRUE(saisir_entier(&valeur));
    EXPECT_EQ(valeur, 7);
    EXPECT_EQ(ecrit(), "Entrez : ");
    close(entree[0]);
    close(entree[1]);
}

} // namespace
