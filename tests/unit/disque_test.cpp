// The atomic save: the permission bits it leaves and what a failure keeps.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "app/io/acl.h"
#include "app/io/disque.h"
#include "outils/acl.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

namespace {

class SauvegardeAtomique : public testing::Test {
protected:
    mode_t mode_de(const std::string &c)
    {
        struct stat st;
        EXPECT_EQ(0, stat(c.c_str(), &st));
        return st.st_mode & 07777;
    }
    std::string contenu(const std::string &c) { return lire(c); }
    size_t nombre_de_fichiers() { return static_cast<size_t>(std::distance(fs::directory_iterator(dossier), {})); }

    DossierJetable jetable;
    const fs::path dossier = jetable.donnee();
    const std::string chemin = (dossier / "donnee.txt").string();
};

TEST_F(SauvegardeAtomique, GardeLesDroitsDuFichierRemplace)
{
    std::ofstream(chemin) << "ancien";
    ASSERT_EQ(0, chmod(chemin.c_str(), 0640));
    ASSERT_EQ(0, ecrire_fichier_atomique(chemin.c_str(), "nouveau", 7, MODE_HERITE).valeur);
    EXPECT_EQ("nouveau", contenu(chemin));
    EXPECT_EQ(0640u, mode_de(chemin));
    EXPECT_EQ(1u, nombre_de_fichiers());
}

TEST_F(SauvegardeAtomique, UnNouveauFichierPrendLesDroitsDUneCreationOrdinaire)
{
    mode_t masque = umask(022);
    ASSERT_EQ(0, ecrire_fichier_atomique(chemin.c_str(), "x", 1, MODE_HERITE).valeur);
    umask(masque);
    EXPECT_EQ(0644u, mode_de(chemin));
}

TEST_F(SauvegardeAtomique, UnModeImposeRemplaceLesDroitsExistants)
{
    std::ofstream(chemin) << "ancien";
    ASSERT_EQ(0, chmod(chemin.c_str(), 0666));
    ASSERT_EQ(0, ecrire_fichier_atomique(chemin.c_str(), "secret", 6, 0600).valeur);
    EXPECT_EQ(0600u, mode_de(chemin));
}

TEST_F(SauvegardeAtomique, UnEchecLaisseLAncienFichierEtAucunTemporaire)
{
    // A directory in place of the file: the rename fails after the temporary
    // file was written.
    fs::create_directory(chemin);
    std::ofstream(fs::path(chemin) / "garde") << "intact";
    EXPECT_NE(0, ecrire_fichier_atomique(chemin.c_str(), "nouveau", 7, MODE_HERITE).valeur);
    EXPECT_EQ("intact", contenu(chemin + "/garde"));
    EXPECT_EQ(1u, nombre_de_fichiers());
}

TEST_F(SauvegardeAtomique, UnDossierAbsentEstUnEchec)
{
    std::string absent = (dossier / "absent" / "f.txt").string();
    EXPECT_EQ(ENOENT, ecrire_fichier_atomique(absent.c_str(), "x", 1, MODE_HERITE).valeur);
}

// What a new file carries of the folder's default ACL: a first save all of
// it, as any new file; the password file (an imposed mode) none of it; a
// replacement exactly the ACL of the file it replaces, none included.
struct CasAcl {
    const char *nom;
    bool existant;       // a file stands at the path before the save
    bool acl_existant;   // and it has an ACL naming another user
    int mode;            // of the save
    bool acl_attendue;   // the new file has the folder's default ACL
    bool acl_du_remplace; // the new file has the replaced file's ACL
};

class AclDesSauvegardes : public testing::TestWithParam<CasAcl> {};

TEST_P(AclDesSauvegardes, SelonCeQuiEtaitLa)
{
    const CasAcl &c = GetParam();
    DossierJetable jetable;
    const fs::path dossier = jetable.donnee();
    const std::string chemin = (dossier / "donnee.txt").string();
    const std::string par_defaut = acl_brute(0755, 4321, 7), du_remplace = acl_brute(0640, 1234, 6);
    if (!poser_attribut(dossier, ACL_DEFAUT, par_defaut))
        GTEST_SKIP() << "ce système de fichiers ne garde pas d'ACL";
    if (c.existant) {
        // Made in the folder, it has the default ACL: that is replaced, or
        // taken off.
        std::ofstream(chemin) << "ancien";
        if (c.acl_existant) {
            ASSERT_TRUE(poser_attribut(chemin, ACL_ACCES, du_remplace));
        } else {
            ASSERT_EQ(0, removexattr(chemin.c_str(), ACL_ACCES));
        }
    }
    ASSERT_EQ(0, ecrire_fichier_atomique(chemin.c_str(), "nouveau", 7, c.mode).valeur);
    const std::string acl = acl_de(chemin);
    if (c.acl_attendue)
        EXPECT_NE("", acl);
    else if (c.acl_du_remplace)
        EXPECT_EQ(du_remplace, acl);
    else
        EXPECT_EQ("", acl);
    EXPECT_EQ("nouveau", lire(chemin));
}

const CasAcl cas_acl[] = {
    {"premiere_sauvegarde", false, false, MODE_HERITE, true, false},
    {"premier_mot_de_passe", false, false, 0600, false, false},
    {"remplace_sans_acl", true, false, MODE_HERITE, false, false},
    {"remplace_avec_acl", true, true, MODE_HERITE, false, true},
    {"mot_de_passe_remplace", true, true, 0600, false, false},
};

INSTANTIATE_TEST_SUITE_P(Fichiers, AclDesSauvegardes, testing::ValuesIn(cas_acl),
                         [](const testing::TestParamInfo<CasAcl> &i) { return std::string(i.param.nom); });

// Where the new file cannot carry its source's ACL, its group gets no more
// than the source's owning group had, whatever the ACL's mask gave.
struct CasBits {
    mode_t bits;
    unsigned groupe; // the owning group's entry
    mode_t attendus;
};

class BitsSansAcl : public testing::TestWithParam<CasBits> {};

TEST_P(BitsSansAcl, GroupeCoupe)
{
    const CasBits &c = GetParam();
    // The mask, in the bits, gives rwx to the named user.
    const std::string acl = acl_brute(static_cast<mode_t>((c.bits & 0707) | (c.groupe << 3)), 1234, 7);
    EXPECT_EQ(c.attendus, bits_sans_acl(c.bits, acl));
}

INSTANTIATE_TEST_SUITE_P(Fichiers, BitsSansAcl,
                         testing::Values(CasBits{0670, 4, 0640}, CasBits{0770, 0, 0700}, CasBits{04775, 5, 04755},
                                         CasBits{0640, 6, 0640}));

} // namespace
