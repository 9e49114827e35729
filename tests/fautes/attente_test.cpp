// What a save says of the lock it cannot take: while another holds it, the
// process that holds it where the system's table of locks names one, and
// the folder of the lock as the walk to the data file went (each link
// written as its text); the same folder in the line of a lock that cannot
// be used.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sessions_commun.h"

namespace {

// Where the register is: in donnee/, or in prive/ beside it through a link
// of donnee/client.txt.
enum Chemin { SANS_LIEN, LIEN_RELATIF, LIEN_ABSOLU };
// What is at the lock's name: a lock that the test holds alone, one that
// it holds shared by two descriptors (two holders, whom the wait cannot
// name), a folder (a lock that cannot be used).
enum Verrou { TENU, PARTAGE, DOSSIER };

struct CasAttente {
    const char *nom;
    Chemin chemin;
    Verrou verrou;
};

void PrintTo(const CasAttente &c, std::ostream *os) { *os << c.nom; }

const CasAttente cas_attente[] = {
    {"tenu", SANS_LIEN, TENU},
    {"tenu_par_deux", SANS_LIEN, PARTAGE},
    {"tenu_derriere_un_lien_relatif", LIEN_RELATIF, TENU},
    {"tenu_derriere_un_lien_absolu", LIEN_ABSOLU, TENU},
    {"tenu_par_deux_derriere_un_lien", LIEN_RELATIF, PARTAGE},
    {"inutilisable_derriere_un_lien_relatif", LIEN_RELATIF, DOSSIER},
    {"inutilisable_derriere_un_lien_absolu", LIEN_ABSOLU, DOSSIER},
};

class Attente : public Sessions, public testing::WithParamInterface<CasAttente> {};

TEST_P(Attente, NommeQuiEtOu)
{
    const CasAttente &c = GetParam();
    Dossier d;
    d.installer(boutique(DEUX));
    std::string raison;
    if (c.verrou == TENU && !verrous_nommes_comme_stat(d.chemin(), &raison))
        GTEST_SKIP() << raison;
    // The folder of the register, and how the lines name it.
    fs::path dossier = d.donnee();
    std::string nomme = "donnee/";
    if (c.chemin != SANS_LIEN) {
        dossier = fs::canonical(d.travail()) / "prive";
        fs::create_directory(dossier);
        fs::rename(d.donnee() / "client.txt", dossier / "client.txt");
        const std::string texte = c.chemin == LIEN_RELATIF ? "../prive/client.txt" : (dossier / "client.txt").string();
        fs::create_symlink(texte, d.donnee() / "client.txt");
        nomme = c.chemin == LIEN_RELATIF ? "donnee/../prive/" : dossier.string() + "/";
    }
    const fs::path verrou = dossier / ".verrou";
    std::vector<int> tenus;
    if (c.verrou == DOSSIER) {
        ASSERT_EQ(0, mkdir(verrou.c_str(), 0700));
    } else {
        ecrire(verrou, "");
        ASSERT_EQ(0, chmod(verrou.c_str(), 0600));
        for (int i = 0; i < (c.verrou == PARTAGE ? 2 : 1); i++) {
            tenus.push_back(open(verrou.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_GE(tenus.back(), 0);
            ASSERT_EQ(0, flock(tenus.back(), c.verrou == PARTAGE ? LOCK_SH : LOCK_EX));
        }
    }
    const std::string attendue =
        c.verrou == DOSSIER ? "Attention : " + nomme + ".verrou n'est pas utilisable : enregistrement sans verrou.\n"
        : c.verrou == TENU  ? attente_de(getpid(), nomme)
                            : "En attente d'une autre session qui enregistre dans " + nomme +
                                 " : l'enregistrement se fera dès qu'elle aura fini.\n";
    Tenue a(d, CLIENT_12, Options());
    ASSERT_TRUE(a.prete()) << a.deja_ecrit();
    // Both lines of a wait end so; the run waits as long as the test holds
    // the lock, and the test holds it until the run has said its line.
    const bool dit = a.donner_et_guetter_erreur(c.verrou == DOSSIER ? "verrou.\n" : "fini.\n");
    for (int fd : tenus)
        close(fd);
    const Resultat r = a.finir();
    EXPECT_TRUE(dit);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(attendue, r.erreur);
    EXPECT_EQ(seule(boutique(DEUX), CLIENT_12).sortie, r.sortie);
    EXPECT_EQ(DEUX_APRES, lire(dossier / "client.txt"));
}

INSTANTIATE_TEST_SUITE_P(Sessions, Attente, testing::ValuesIn(cas_attente),
                         [](const testing::TestParamInfo<CasAttente> &i) { return std::string(i.param.nom); });

} // namespace
