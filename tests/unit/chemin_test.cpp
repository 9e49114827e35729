// The walk of a data path names the folder it reaches as it went: the path
// up to that folder, each link met written as its text, after its folder
// where the text is relative, in place of all before it where it is
// absolute. The links it follows, by the rule on their status and their
// folder's.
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

// Who may have put a link at its name or moved it there, from the status
// of the link and of its folder alone: made-up values, whoever runs the test.
enum Qui { MOI, ROOT, AUTRE };

struct CasLien {
    const char *nom;
    Qui lien;
    nlink_t noms;
    Qui dossier;
    mode_t mode; // of the folder; the group bits are an ACL's mask where it has one
    bool suivi;
};

void PrintTo(const CasLien &c, std::ostream *os) { *os << c.nom; }

const CasLien cas_liens[] = {
    {"le_mien_chez_moi", MOI, 1, MOI, 0755, true},
    {"de_root_chez_root", ROOT, 1, ROOT, 0755, true},
    {"le_mien_chez_root", MOI, 1, ROOT, 0700, true},
    {"de_root_chez_moi", ROOT, 1, MOI, 0500, true},
    {"d_un_autre", AUTRE, 1, MOI, 0755, false},
    {"d_un_autre_chez_lui", AUTRE, 1, AUTRE, 0755, false},
    {"deux_noms", MOI, 2, MOI, 0755, false},
    {"dans_un_dossier_d_un_autre", MOI, 1, AUTRE, 0755, false},
    {"dossier_ecrit_par_son_groupe", MOI, 1, MOI, 0775, false},
    {"dossier_ecrit_par_les_autres", MOI, 1, MOI, 0757, false},
    {"dossier_ecrit_par_le_groupe_seul", MOI, 1, MOI, 0020, false},
    {"dossier_ecrit_par_les_autres_seuls", MOI, 1, MOI, 0002, false},
    // An ACL whose mask gives write lets a named user or group write.
    {"masque_d_acl_en_ecriture", MOI, 1, MOI, 0730, false},
    {"masque_d_acl_sans_ecriture", MOI, 1, MOI, 0750, true},
    // In a sticky folder, an entry is renamed by its owner or the folder's.
    {"dossier_collant_ouvert_a_tous", ROOT, 1, ROOT, 01777, true},
    {"le_mien_dans_un_dossier_collant", MOI, 1, ROOT, 01777, true},
    {"dossier_collant_du_groupe", MOI, 1, MOI, 01770, true},
    {"d_un_autre_dans_un_dossier_collant", AUTRE, 1, ROOT, 01777, false},
    {"deux_noms_dans_un_dossier_collant", MOI, 2, ROOT, 01777, false},
    {"dossier_collant_d_un_autre", MOI, 1, AUTRE, 01777, false},
};

uid_t uid_de(Qui q)
{
    const uid_t moi = geteuid();
    if (q == MOI)
        return moi;
    if (q == ROOT)
        return 0;
    return moi == 4242 ? 4243 : 4242;
}

class RegleDesLiens : public testing::TestWithParam<CasLien> {};

TEST_P(RegleDesLiens, SuiviSeulementSiPersonneDAutreNaPuLePoser)
{
    const CasLien &c = GetParam();
    struct stat lien = {}, dossier = {};
    lien.st_mode = S_IFLNK | 0777;
    lien.st_uid = uid_de(c.lien);
    lien.st_nlink = c.noms;
    dossier.st_mode = S_IFDIR | c.mode;
    dossier.st_uid = uid_de(c.dossier);
    dossier.st_nlink = 2;
    EXPECT_EQ(c.suivi, lien_permis(lien, dossier));
}

INSTANTIATE_TEST_SUITE_P(Chemins, RegleDesLiens, testing::ValuesIn(cas_liens),
                         [](const testing::TestParamInfo<CasLien> &i) { return std::string(i.param.nom); });

// The links of /proc state a size of 0, shorter than their text (that of
// /proc/self is the process's number): the walk reads their whole text all
// the same. One of the process's descriptors leads back to the scratch folder.
TEST(Parcours, LienDontLaTailleAnnonceeEstTropCourte)
{
    struct stat soi;
    ASSERT_EQ(0, lstat("/proc/self", &soi)) << strerror(errno);
    if (static_cast<size_t>(soi.st_size) >= std::to_string(getpid()).size())
        GTEST_SKIP() << "/proc/self annonce ici la taille de son texte";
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
