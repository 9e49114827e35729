// The walk of a data path names the folder it reaches as it went: the path
// up to that folder, each link met written as its text, after its folder
// where the text is relative, in place of all before it where it is
// absolute.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/io/chemin.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

namespace {

// Links of the scratch folder, its path standing for "@" in their texts
// and in what is expected.
struct Lien {
    const char *nom, *texte;
};

struct CasParcours {
    const char *nom;
    std::vector<Lien> liens;
    const char *chemin;   // walked, after the scratch folder's absolute path
    const char *parcouru; // the folder as the walk names it
};

void PrintTo(const CasParcours &c, std::ostream *os) { *os << c.nom; }

const CasParcours cas_parcours[] = {
    {"sans_lien", {}, "donnee/client.txt", "@/donnee/"},
    {"fichier_absent", {}, "donnee/absent.txt", "@/donnee/"},
    {"lien_relatif", {{"donnee/client.txt", "../prive/client.txt"}}, "donnee/client.txt", "@/donnee/../prive/"},
    {"lien_absolu", {{"donnee/client.txt", "@/prive/client.txt"}}, "donnee/client.txt", "@/prive/"},
    {"lien_dans_le_dossier", {{"donnee/client.txt", "./autre.txt"}}, "donnee/client.txt", "@/donnee/./"},
    {"liens_a_la_suite", {{"donnee/client.txt", "relais"}, {"donnee/relais", "../prive/client.txt"}},
     "donnee/client.txt", "@/donnee/../prive/"},
    {"absolu_puis_relatif", {{"donnee/client.txt", "@/prive/relais"}, {"prive/relais", "../donnee/autre.txt"}},
     "donnee/client.txt", "@/prive/../donnee/"},
    // A link on the way to the file: its text takes its place.
    {"dossier_lie", {{"boutique", "donnee"}}, "boutique/client.txt", "@/donnee/"},
    {"dossier_lie_par_un_texte_a_barre", {{"boutique", "prive//"}}, "boutique/client.txt", "@/prive/"},
    {"dossier_lie_en_absolu", {{"boutique", "@/prive"}}, "boutique/client.txt", "@/prive/"},
    {"lien_dans_un_dossier_lie", {{"boutique", "donnee"}, {"donnee/client.txt", "../prive/client.txt"}},
     "boutique/client.txt", "@/donnee/../prive/"},
};

std::string remplacer(std::string texte, const std::string &racine)
{
    for (size_t p; (p = texte.find('@')) != std::string::npos;)
        texte.replace(p, 1, racine);
    return texte;
}

class Parcours : public testing::TestWithParam<CasParcours> {};

TEST_P(Parcours, DossierNommeCommeLeCheminAEteSuivi)
{
    const CasParcours &c = GetParam();
    DossierJetable d;
    const std::string racine = fs::canonical(d.chemin()).string();
    for (const char *f : {"donnee/client.txt", "donnee/autre.txt", "prive/client.txt"})
        ecrire(fs::path(racine) / f, "");
    for (const Lien &l : c.liens) {
        fs::remove(fs::path(racine) / l.nom);
        fs::create_symlink(remplacer(l.texte, racine), fs::path(racine) / l.nom);
    }
    Emplacement e;
    ASSERT_EQ(0, atteindre((racine + "/" + c.chemin).c_str(), &e)) << strerror(errno);
    EXPECT_EQ(remplacer(c.parcouru, racine), e.parcouru);
}

INSTANTIATE_TEST_SUITE_P(Chemins, Parcours, testing::ValuesIn(cas_parcours),
                         [](const testing::TestParamInfo<CasParcours> &i) { return std::string(i.param.nom); });

// The links of /proc state a size of 0, shorter than their text (that of
// /proc/self is the process's number): the walk reads their whole text all
// the same. One of the process's descriptors leads back to the scratch folder.
TEST(Parcours, LienDontLaTailleAnnonceeEstTropCourte)
{
    struct stat soi;
    ASSERT_EQ(0, lstat("/proc/self", &soi)) << strerror(errno);
    ASSERT_LT(static_cast<size_t>(soi.st_size), std::to_string(getpid()).size());
    DossierJetable d;
    const std::string racine = fs::canonical(d.chemin()).string();
    ecrire(fs::path(racine) / "donnee/client.txt", "");
    const int dossier = open(racine.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dossier, 0) << strerror(errno);
    Emplacement e;
    const int r = atteindre(("/proc/self/fd/" + std::to_string(dossier) + "/donnee/client.txt").c_str(), &e);
    const int cause = errno;
    close(dossier);
    ASSERT_EQ(0, r) << strerror(cause);
    EXPECT_EQ(racine + "/donnee/", e.parcouru);
    EXPECT_EQ("client.txt", e.nom);
    EXPECT_TRUE(e.existe);
}

} // namespace
