// The atomic save: the permission bits it leaves and what a failure keeps.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/io/disque.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

namespace {

// Calls ecrire_fichier_atomique on real files, then checks the text, the permission bits and the
// number of entries left in the directory. Each test gets its own fixture object and prepares the
// target path before the save. Success is 0; a failure is -1 with its cause in errno.
class SauvegardeAtomique : public testing::Test {
protected:
    mode_t mode_de(const std::string &c)
    {
        struct stat st;
        EXPECT_EQ(0, stat(c.c_str(), &st));
        // The mask drops the file type bits, so the result compares directly with a mode such as
        // 0640.
        return st.st_mode & 07777;
    }
    std::string contenu(const std::string &c) { return lire(c); }
    // Direct entries only, without descending: a temporary file left beside the target would make
    // it 2.
    size_t nombre_de_fichiers() { return static_cast<size_t>(std::distance(fs::directory_iterator(dossier), {})); }

    // Declaration order matters: dossier is initialised from jetable, and chemin from dossier.
    DossierJetable jetable;
    const fs::path dossier = jetable.donnee();
    const std::string chemin = (dossier / "donnee.txt").string();
};

TEST_F(SauvegardeAtomique, GardeLesDroitsDuFichierRemplace)
{
    std::ofstream(chemin) << "ancien";
    ASSERT_EQ(0, chmod(chemin.c_str(), 0640));
    ASSERT_EQ(0, ecrire_fichier_atomique(chemin.c_str(), "nouveau", 7, MODE_HERITE));
    EXPECT_EQ("nouveau", contenu(chemin));
    EXPECT_EQ(0640u, mode_de(chemin));
    EXPECT_EQ(1u, nombre_de_fichiers());
}

TEST_F(SauvegardeAtomique, UnNouveauFichierPrendLesDroitsDUneCreationOrdinaire)
{
    // A fixed umask makes the expected mode certain: 0666 without 022 gives 0644.
    mode_t masque = umask(022);
    ASSERT_EQ(0, ecrire_fichier_atomique(chemin.c_str(), "x", 1, MODE_HERITE));
    umask(masque);
    EXPECT_EQ(0644u, mode_de(chemin));
}

TEST_F(SauvegardeAtomique, UnModeImposeRemplaceLesDroitsExistants)
{
    std::ofstream(chemin) << "ancien";
    ASSERT_EQ(0, chmod(chemin.c_str(), 0666));
    ASSERT_EQ(0, ecrire_fichier_atomique(chemin.c_str(), "secret", 6, 0600));
    EXPECT_EQ(0600u, mode_de(chemin));
}

TEST_F(SauvegardeAtomique, UnEchecLaisseLAncienFichierEtAucunTemporaire)
{
    // A directory in place of the file: the rename fails after the temporary
    // file was written.
    fs::create_directory(chemin);
    std::ofstream(fs::path(chemin) / "garde") << "intact";
    // Cleared so that a stale value cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(-1, ecrire_fichier_atomique(chemin.c_str(), "nouveau", 7, MODE_HERITE));
    EXPECT_NE(0, errno);
    EXPECT_EQ("intact", contenu(chemin + "/garde"));
    // The one entry is the directory itself; garde, inside it, is not counted.
    EXPECT_EQ(1u, nombre_de_fichiers());
}

TEST_F(SauvegardeAtomique, UnDossierAbsentEstUnEchec)
{
    std::string absent = (dossier / "absent" / "f.txt").string();
    EXPECT_EQ(-1, ecrire_fichier_atomique(absent.c_str(), "x", 1, MODE_HERITE));
    EXPECT_EQ(ENOENT, errno);
}

} // namespace
