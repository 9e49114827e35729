// boutique-init as users run it: two at once, without donnee/ or where
// donnee/ cannot be made.
#include <gtest/gtest.h>


#include "commun.h"

namespace {

// A boutique-init stopped at its first prompt, its input a pipe held here:
// it has already found no password file.
class InitEnAttente {
public:
    explicit InitEnAttente(const Dossier &d) : execution(BINAIRE_INIT, dans(d), "", "Choisissez le mot de passe") {}
    bool pret() const { return execution.prete(); }
    // Gives both entries of the password and waits for the end.
    Resultat finir(const std::string &mdp) { return execution.finir(mdp + "\n" + mdp + "\n"); }

private:
    static Lancement dans(const Dossier &d)
    {
        Lancement l;
        l.dossier = d.travail();
        return l;
    }
    ExecutionEnAttente execution;
};

// Two runs that both found no file: whichever ends first creates it, the
// other is refused and keeps it.
class DeuxInit : public testing::TestWithParam<bool> {};

TEST_P(DeuxInit, UnSeulCreeLeFichier)
{
    Dossier d;
    d.installer(Inventaire{});
    InitEnAttente premier(d), second(d);
    ASSERT_TRUE(premier.pret());
    ASSERT_TRUE(second.pret());
    const bool premier_d_abord = GetParam();
    InitEnAttente &gagnant = premier_d_abord ? premier : second;
    InitEnAttente &perdant = premier_d_abord ? second : premier;
    const Resultat g = gagnant.finir("Gagnant");
    const Resultat p = perdant.finir("Perdant");
    EXPECT_EQ(0, g.statut);
    EXPECT_EQ(1, p.statut);
    EXPECT_EQ("Le fichier donnee/mdp.txt existe déjà : il n'est pas remplacé.\n", p.erreur);
    const Inventaire apres = inventaire(d.donnee());
    EXPECT_EQ(1u, apres.size()) << "un seul fichier, sans temporaire";
    EXPECT_TRUE(admis(d, "Gagnant"));
    EXPECT_FALSE(admis(d, "Perdant"));
}

INSTANTIATE_TEST_SUITE_P(Ordres, DeuxInit, testing::Bool(), [](const testing::TestParamInfo<bool> &i) {
    return i.param ? "premier_lance_finit_d_abord" : "second_lance_finit_d_abord";
});

Options init()
{
    Options o;
    o.programme = BINAIRE_INIT;
    return o;
}

// Without donnee/, boutique-init makes it and puts the password there.
TEST(InitSansDonnee, CreeLeDossier)
{
    Dossier d;
    d.installer(Inventaire{});
    fs::remove(d.donnee());
    const Resultat r = d.executer("Secret\nSecret\n", init());
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find("Mot de passe responsable enregistré")) << r.sortie;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(d.donnee())));
    EXPECT_TRUE(admis(d, "Secret"));
}

// When donnee/ cannot be made (the working folder is gone), it says so and
// gives 1, before it asks for anything.
TEST(InitSansDonnee, DossierImpossible)
{
    Dossier d;
    d.installer(Inventaire{});
    fs::remove(d.donnee());
    Options o = init();
    o.prefixe = {"/bin/sh", "-c", "rmdir -- \"$0\" && exec \"$@\"", d.travail().string()};
    const Resultat r = d.executer("Secret\nSecret\n", o);
    EXPECT_EQ(1, r.statut);
    EXPECT_EQ("Impossible de créer le dossier donnee : No such file or directory\n", r.erreur);
    EXPECT_EQ(std::string::npos, r.sortie.find("enregistré")) << r.sortie;
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.travail())));
}

} // namespace
