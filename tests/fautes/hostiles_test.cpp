// Data files too big to commit, made at test time: a single enormous line,
// ten thousand records, a file of blanks only. Each loads by the load rules,
// with the backup of a partial load holding the file whole.
#include <gtest/gtest.h>

#include <cstdio>

#include "commun.h"

namespace {

std::string articles(int n)
{
    std::string texte;
    char ligne[64];
    for (int i = 1; i <= n; i++) {
        snprintf(ligne, sizeof ligne, "%d %d.25 2 3.5\n", i, i % 7);
        texte += ligne;
    }
    return texte;
}

std::string clients(int n)
{
    std::string texte;
    char ligne[64];
    for (int i = 1; i <= n; i++) {
        snprintf(ligne, sizeof ligne, "%d %d.50 %d\n", i, i, i % 2 == 0);
        texte += ligne;
    }
    return texte;
}

// The listing of the first `n` articles of articles(), as the program shows it.
std::string liste_articles(int n)
{
    std::string texte = "\t Ref\t Poids\t Volume\t Prix\n";
    char ligne[96];
    for (int i = 1; i <= n; i++) {
        snprintf(ligne, sizeof ligne, "\t %d\t  %d.25\t  2.00\t  3.50\n\n", i, i % 7);
        texte += ligne;
    }
    return texte + "\n+-------------+";
}

std::string arret(const char *fichier, int n)
{
    return std::string("Attention : lecture de donnee/") + fichier + " arrêtée après " + std::to_string(n) +
           " enregistrements ; fichier complet copié dans donnee/" + fichier + ".bak\n";
}

struct CasVolumineux {
    const char *nom;
    std::string articles, clients;
    int articles_lus;                 // articles shown by the listing
    std::string erreur;               // standard error, whole
    std::string clients_enregistres;  // donnee/client.txt after the quit
};

std::vector<CasVolumineux> cas_volumineux()
{
    const std::string petit = "12 10.00 1\n"; // suspended: the checkout asks nothing
    return {
        {"ligne_enorme_de_chiffres", std::string(8 << 20, '7') + "\n", petit, 0, arret("articles.txt", 0), petit},
        {"mot_enorme_apres_un_article", articles(1) + std::string(4 << 20, 'x'), petit, 1, arret("articles.txt", 1),
         petit},
        {"blancs_seulement", std::string(1 << 20, '\n') + std::string(1 << 20, ' '), petit, 0, "", petit},
        {"dix_mille_articles", articles(10000), petit, 100, "Tableau plein\n" + arret("articles.txt", 100), petit},
        {"dix_mille_clients", articles(3), clients(10000), 3, "Tableau plein\n" + arret("client.txt", 100),
         clients(100)},
    };
}

void PrintTo(const CasVolumineux &c, std::ostream *os) { *os << c.nom; }

class FichierVolumineux : public testing::TestWithParam<CasVolumineux> {};

TEST_P(FichierVolumineux, ChargeSelonLesRegles)
{
    const CasVolumineux &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", c.articles}, {"client.txt", c.clients}});
    const Resultat r = d.executer("2\n12\n0\n1\n1\n2\n9\n");
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.erreur, r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find(liste_articles(c.articles_lus))) << "liste des articles";
    EXPECT_TRUE(r.sortie.size() >= 12 && r.sortie.compare(r.sortie.size() - 12, 12, "Au revoir !\n") == 0);
    Inventaire attendu = {{"articles.txt", c.articles}, {"client.txt", c.clients_enregistres}};
    if (c.erreur.find("articles.txt.bak") != std::string::npos)
        attendu["articles.txt.bak"] = c.articles;
    if (c.erreur.find("client.txt.bak") != std::string::npos)
        attendu["client.txt.bak"] = c.clients;
    const Inventaire apres = inventaire(d.donnee());
    EXPECT_TRUE(attendu == apres) << "fichiers de donnee/ inattendus";
}

std::string nom_de(const testing::TestParamInfo<CasVolumineux> &info) { return info.param.nom; }

INSTANTIATE_TEST_SUITE_P(Generes, FichierVolumineux, testing::ValuesIn(cas_volumineux()), nom_de);

} // namespace

namespace {

// A megabyte of numbers stuck together with no blank between them ("7+7+1+1+1"
// modifies article 7 again and again): each read must cost the length of its
// number, not of the rest of the input, or the run never ends in practice.
TEST(SaisieVolumineuse, NombresColles)
{
    const int tours = 100000;
    std::string entree = "1\nsecret\n";
    for (int i = 0; i < tours; i++)
        entree += "7+7+1+1+1+";
    entree += "\n12\n";
    Dossier d;
    d.installer(Inventaire{{"articles.txt", "7 2 2 2\n"}, {"client.txt", ""}, {"mdp.txt", "vhfuhw 3"}});
    const Resultat r = d.executer(entree);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ("\t 7\t  1.00\t 1.00\t 1.00\n", inventaire(d.donnee()).at("articles.txt"));
    size_t modifications = 0;
    for (size_t p = r.sortie.find("Quel est le nouveau prix"); p != std::string::npos;
         p = r.sortie.find("Quel est le nouveau prix", p + 1))
        modifications++;
    EXPECT_EQ(static_cast<size_t>(tours), modifications);
}

} // namespace
