// What a run knows of a data file it loads: whether the file still holds
// the bytes its load read, and whether its saves are refused, why, and for
// which file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/io/disque.h"
#include "app/io/donnees.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

namespace {

// The file at the load, then at the look (nullptr where there is none).
struct CasRegard {
    const char *nom;
    const char *charge, *present;
    int cause; // of regarder's failure, 0 where it did not fail
    bool inchange;
};

void PrintTo(const CasRegard &c, std::ostream *os) { *os << c.nom; }

const CasRegard cas_regard[] = {
    {"memes_octets", "12 3 0\n", "12 3 0\n", 0, true},
    {"un_octet_change", "12 3 0\n", "12 4 0\n", 0, false},
    {"un_octet_ajoute", "12 3 0\n", "12 3 0\n\n", 0, false},
    {"vide_puis_vide", "", "", 0, true},
    {"absent_puis_absent", nullptr, nullptr, 0, true},
    // No file reads as an empty one; a file gone is not one.
    {"absent_puis_vide", nullptr, "", 0, true},
    {"absent_puis_fait", nullptr, "12 3 0\n", 0, false},
    {"vide_puis_absent", "", nullptr, ENOENT, false},
    {"present_puis_absent", "12 3 0\n", nullptr, ENOENT, false},
};

class Regard : public testing::TestWithParam<CasRegard> {};

void poser_fichier(const fs::path &chemin, const char *texte)
{
    fs::remove(chemin);
    if (texte)
        ecrire(chemin, texte);
}

TEST_P(Regard, DitSiLeFichierTientCeQueLeChargementALu)
{
    const CasRegard &c = GetParam();
    DossierJetable d;
    const std::string chemin = (d.donnee() / "client.txt").string();
    oublier_donnees();
    poser_fichier(chemin, c.charge);
    int charge;
    const Cause ouverture = ouvrir_pour_charger(chemin.c_str(), &charge);
    ASSERT_EQ(c.charge != nullptr, charge >= 0) << strerror(ouverture.valeur);
    noter_chargement(chemin.c_str(), charge);
    if (charge >= 0)
        close(charge);
    poser_fichier(chemin, c.present);

    int fd = -2;
    bool inchange = !c.inchange;
    errno = 0;
    const Cause r = regarder(chemin.c_str(), &fd, &inchange);
    EXPECT_EQ(c.cause, r.valeur) << strerror(r.valeur);
    EXPECT_EQ(c.inchange, inchange);
    // The file is open where there is one to read again.
    EXPECT_EQ(!r && c.present != nullptr, fd >= 0);
    if (fd >= 0)
        close(fd);
    EXPECT_EQ(0, cause_du_refus(chemin.c_str()).valeur);
}

INSTANTIATE_TEST_SUITE_P(Fichiers, Regard, testing::ValuesIn(cas_regard),
                         [](const testing::TestParamInfo<CasRegard> &i) { return std::string(i.param.nom); });

// What stands at the path of a data file when it is opened for its load.
enum class Chose { absent, fichier, dossier, tube };

struct CasRefus {
    const char *nom;
    Chose chose;
    int cause; // of the refusal, 0 for none
};

void PrintTo(const CasRefus &c, std::ostream *os) { *os << c.nom; }

const CasRefus cas_refus[] = {
    {"fichier", Chose::fichier, 0},
    {"absent", Chose::absent, 0},
    {"dossier", Chose::dossier, EISDIR},
    {"tube", Chose::tube, ECHEC_NON_ORDINAIRE.valeur},
};

class Refus : public testing::TestWithParam<CasRefus> {};

TEST_P(Refus, UnChargementQuiNePeutLireRefuseLesSauvegardes)
{
    const CasRefus &c = GetParam();
    DossierJetable d;
    const std::string chemin = (d.donnee() / "articles.txt").string();
    if (c.chose == Chose::fichier)
        ecrire(chemin, "7 1 2 3\n");
    if (c.chose == Chose::dossier)
        fs::create_directory(chemin);
    if (c.chose == Chose::tube) {
        ASSERT_EQ(0, mkfifo(chemin.c_str(), 0600)) << strerror(errno);
    }
    oublier_donnees();
    int fd;
    ouvrir_pour_charger(chemin.c_str(), &fd);
    if (fd >= 0)
        close(fd);
    EXPECT_EQ(c.cause, cause_du_refus(chemin.c_str()).valeur);
    EXPECT_EQ(chemin, chemin_en_cause(chemin.c_str()));
    // The refusal is the file's alone, and a run that starts afresh has none.
    EXPECT_EQ(0, cause_du_refus((d.donnee() / "client.txt").c_str()).valeur);
    oublier_donnees();
    EXPECT_EQ(0, cause_du_refus(chemin.c_str()).valeur);
}

INSTANTIATE_TEST_SUITE_P(Chemins, Refus, testing::ValuesIn(cas_refus),
                         [](const testing::TestParamInfo<CasRefus> &i) { return std::string(i.param.nom); });

// A refusal that concerns the backup names it, until the next load of the
// file, which starts from nothing.
TEST(RefusDUneCopie, NommeLaCopieJusquAuChargementSuivant)
{
    DossierJetable d;
    const std::string chemin = (d.donnee() / "client.txt").string();
    const std::string copie = chemin + ".bak";
    ecrire(chemin, "12 3 0\n");
    oublier_donnees();
    int fd;
    ASSERT_FALSE(ouvrir_pour_charger(chemin.c_str(), &fd));
    close(fd);
    refuser_sauvegardes(chemin.c_str(), Cause{ENOSPC}, copie.c_str());
    EXPECT_EQ(ENOSPC, cause_du_refus(chemin.c_str()).valeur);
    EXPECT_EQ(copie, chemin_en_cause(chemin.c_str()));
    ASSERT_FALSE(ouvrir_pour_charger(chemin.c_str(), &fd));
    close(fd);
    EXPECT_EQ(0, cause_du_refus(chemin.c_str()).valeur);
    EXPECT_EQ(chemin, chemin_en_cause(chemin.c_str()));
}

} // namespace
