// The shift cipher, the test of a word against the password file and the
// save of a new password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core_logic/responsable.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"
#include "outils/noms.h"

namespace fs = std::filesystem;

namespace {

struct CasCesar {
    const char *mot;
    // Any int is allowed, negative or past 26; the letter keeps its case as long as the sum does
    // not fall below zero.
    int decalage;
    const char *attendu;
};

class Cesar : public testing::TestWithParam<CasCesar> {};

// Both names are the same forward mapping, never its inverse.
TEST_P(Cesar, ChiffreEtDechiffreDeLaMemeFacon)
{
    const CasCesar &c = GetParam();
    // Both functions rewrite the buffer they are given, so each works on its own copy of the word.
    std::string chiffre = c.mot, dechiffre = c.mot;
    chiffrementCesar(&chiffre[0], chiffre.size(), c.decalage);
    dechiffrerCesar(&dechiffre[0], dechiffre.size(), c.decalage);
    EXPECT_EQ(std::string(c.attendu), chiffre);
    EXPECT_EQ(std::string(c.attendu), dechiffre);
}

// The shift is added to the letter's rank before the remainder by 26 is taken. The order shows at
// the smallest int: z gives 25 - 2147483648 = -2147483623, which leaves -25, and 'a' - 25 is 'H'.
// A shift first reduced to -24 would give 'b'.
const CasCesar cas_cesar[] = {
    {"xyz", 1, "yza"},
    {"XYZ", 1, "YZA"},
    {"Patron", 0, "Patron"},
    {"Patron", 26, "Patron"},
    {"Patron", 1, "Qbuspo"},
    {"Patron", 27, "Qbuspo"},
    // Below zero the remainder keeps its sign and leaves the letters.
    {"abc", -1, "`ab"},
    {"ABC", -1, "@AB"},
    {"b", -27, "a"},
    // Sums past the int range: 2147483647 leaves 23, and -2147483648 -24.
    {"abz", 2147483647, "xyw"},
    {"azAZ", -2147483647 - 1, "IH)("},
    {"2024-!?_", 5, "2024-!?_"},
    {"caf\xc3\xa9", 3, "fdi\xc3\xa9"},
    {"\xc3\x89t\xc3\xa9", -30, "\xc3\x89V\xc3\xa9"},
};

INSTANTIATE_TEST_SUITE_P(Table, Cesar, testing::ValuesIn(cas_cesar), [](const testing::TestParamInfo<CasCesar> &i) {
    // Patron fills four rows, so the shift joins the word: gtest needs distinct names within a
    // suite.
    return nom_de_ligne({i.param.mot, std::to_string(i.param.decalage)});
});

// Each test runs in a fresh working directory holding an empty donnee/.
class DossierMdp : public testing::Test {
protected:
    void SetUp() override
    {
        // The password functions take no path, so the process itself has to move to the folder
        // where they will find CHEMIN_MDP.
        ancien = fs::current_path();
        fs::current_path(racine);
    }
    // Runs before the members are destroyed, so the process has left the folder by the time
    // dossier goes.
    void TearDown() override { fs::current_path(ancien); }
    // The temporary stream closes at the end of the statement, so the content is on file before
    // the tested function reads it.
    void poser_mdp(const std::string &contenu) { std::ofstream(racine / CHEMIN_MDP, std::ios::binary) << contenu; }
    DossierJetable dossier;
    // Must stay declared after dossier, whose travail() initialises it.
    const fs::path racine = dossier.travail();
    fs::path ancien;
};

struct CasDecodage {
    const char *fichier; // nullptr: no password file
    const char *mot;
    // 0 when the word matches, -2 when it differs, -1 when the file gives no usable word and
    // shift.
    int attendu;
};

class Decodage : public DossierMdp, public testing::WithParamInterface<CasDecodage> {};

TEST_P(Decodage, Resultat)
{
    const CasDecodage &c = GetParam();
    // A null pointer leaves the file absent, while "" creates an empty one; both must give -1.
    if (c.fichier)
        poser_mdp(c.fichier);
    std::string mot = c.mot;
    EXPECT_EQ(c.attendu, decodageMDP(&mot[0], mot.size()));
}

// Twenty letters is the longest stored word accepted: a typed word of 21 is merely different (-2),
// a stored one makes the file unusable (-1).
const CasDecodage cas_decodage[] = {
    {"Sdwurq 3", "Patron", 0},
    {"Sdwurq 3", "patron", -2},
    {"Sdwurq 3", "Patro", -2},
    {"Sdwurq 3", "Patronn", -2},
    {"Sdwurq\n3\n", "Patron", 0},
    {" \tSdwurq  3 et la suite", "Patron", 0},
    {"Patron 26", "Patron", 0},
    {"Qbuspo 27", "Patron", 0},
    {"`ab -1", "abc", 0},
    {"2024 17", "2024", 0},
    {"abcdefghijklmnopqrst 0", "abcdefghijklmnopqrst", 0},
    {"abcdefghijklmnopqrst 0", "abcdefghijklmnopqrstu", -2},
    {nullptr, "Patron", -1},
    {"", "Patron", -1},
    {"Sdwurq", "Patron", -1},
    {"Sdwurq trois", "Patron", -1},
    {"Sdwurq 99999999999", "Patron", -1},
    {"abcdefghijklmnopqrstu 0", "abcdefghijklmnopqrstu", -1},
};

INSTANTIATE_TEST_SUITE_P(Table, Decodage, testing::ValuesIn(cas_decodage),
                         [](const testing::TestParamInfo<CasDecodage> &i) {
                             // A std::string cannot be built from a null pointer, hence the
                             // substitute name.
                             return nom_de_ligne({i.param.fichier ? i.param.fichier : "sans_fichier", i.param.mot});
                         });

TEST_F(DossierMdp, SauvegardeEcritLeChiffreEtLeDecalagePourLeProprietaireSeul)
{
    poser_mdp("ancien 1");
    // Starts from wider rights, so that the 0600 found below has to come from the save.
    chmod(CHEMIN_MDP, 0644);
    char mdp[] = "Patron";
    ASSERT_EQ(0, enregistrerMotDePasse(mdp, 6, 3));
    EXPECT_STREQ("Sdwurq", mdp);
    EXPECT_EQ("Sdwurq 3", lire(CHEMIN_MDP));
    struct stat st;
    ASSERT_EQ(0, stat(CHEMIN_MDP, &st));
    EXPECT_EQ(0600, static_cast<int>(st.st_mode & 07777));
    // A new buffer is needed because the save left mdp enciphered.
    char essai[] = "Patron";
    EXPECT_EQ(0, decodageMDP(essai, 6));
}

// Without its folder the save cannot even start; the word stays clear.
TEST_F(DossierMdp, SauvegardeImpossibleLaisseLeMot)
{
    fs::remove_all(racine / "donnee");
    char mdp[] = "Nouveau";
    EXPECT_EQ(-1, enregistrerMotDePasse(mdp, 7, 3));
    EXPECT_STREQ("Nouveau", mdp);
    EXPECT_FALSE(fs::exists(racine / CHEMIN_MDP));
}

TEST_F(DossierMdp, ConfirmationDifferenteNeTouchePasAuFichier)
{
    poser_mdp("Sdwurq 3");
    char mdp[] = "Nouveau";
    // First a different length, then the same length with one letter in another case.
    EXPECT_EQ(-1, verifModifMDP(mdp, 7, "Nouveaux", 8, 3));
    EXPECT_EQ(-1, verifModifMDP(mdp, 7, "nouveau", 7, 3));
    EXPECT_STREQ("Nouveau", mdp);
    EXPECT_EQ("Sdwurq 3", lire(CHEMIN_MDP));
    // Shift 0 stores the word as typed, which also shows that the two refusals left mdp usable.
    EXPECT_EQ(0, verifModifMDP(mdp, 7, "Nouveau", 7, 0));
    EXPECT_EQ("Nouveau 0", lire(CHEMIN_MDP));
}

} // namespace
