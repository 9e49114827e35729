// A run of the program in the same process as an earlier one (as the
// fuzzer runs it) starts afresh: it shows its own tables, never what the
// earlier run kept of its tables (the two runs of a case load tables of the
// same size, so that the tables lie where the earlier ones lay), and tells
// again what the earlier one told once.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "outils/dossier_jetable.h"
#include "outils/en_processus.h"

namespace {

struct Donnees {
    const char *articles;
    const char *clients;
};

struct CasGarde {
    const char *nom;
    const char *entree;
    Donnees premiere, seconde;
    // In the second run's output.
    const char *attendu;
};

const CasGarde cas_gardes[] = {
    {"liste_des_articles", "2\n12\n0\n10\n10\n2\n9\n0\n", {"7 1 2 3\n", "12 3 0\n"}, {"7 4 5 6\n", "12 3 0\n"},
     "\t 7\t  4.00\t  5.00\t  6.00\n\n"},
    {"ligne_du_recapitulatif", "2\n12\n0\n10\n10\n3\n7\n1\n1\n9\n0\n", {"7 1 2 3\n", "12 3 0\n"},
     {"7 4 5 6\n", "12 3 0\n"}, "7\t 1\t 4.00\t 5.00\t 6.00\t 4.00\t 5.00\t 6.00\n"},
    {"liste_des_clients", "1\nPatron\n4\n12\n", {"7 1 2 3\n", "12 3 0\n"}, {"7 1 2 3\n", "12 5 1\n"},
     "\t 12\t\t 5.00\t\t 1\n\n"},
    {"liste_du_responsable", "1\nPatron\n1\n12\n", {"7 1 2 3\n", "12 3 0\n"}, {"7 4 5 6\n", "12 3 0\n"},
     "\t 7\t  4.00\t  5.00\t  6.00\n\n"},
};

void ecrire(const std::filesystem::path &chemin, const std::string &texte)
{
    std::ofstream(chemin, std::ios::binary) << texte;
}

// How many times `motif` stands in `texte`.
size_t compter(const std::string &texte, const std::string &motif)
{
    size_t n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1))
        n++;
    return n;
}

// One whole run in this process, in `dossier`, on the data files as they
// are there.
Seance executer(const DossierJetable &dossier, const std::string &entree)
{
    Seance s;
    EXPECT_TRUE(jouer_en_processus(dossier.travail().c_str(), entree, &s)) << strerror(errno);
    EXPECT_EQ(0, s.statut);
    return s;
}

std::string executer(const DossierJetable &dossier, const Donnees &d, const std::string &entree)
{
    ecrire(dossier.donnee() / "articles.txt", d.articles);
    ecrire(dossier.donnee() / "client.txt", d.clients);
    ecrire(dossier.donnee() / "mdp.txt", "Sdwurq 3");
    return executer(dossier, entree).sortie;
}

TEST(TextesGardes, UneSecondeSeanceMontreSesPropresTables)
{
    for (const CasGarde &c : cas_gardes) {
        DossierJetable dossier;
        std::string premiere = executer(dossier, c.premiere, c.entree);
        ASSERT_NE(premiere.find("Au revoir !"), std::string::npos) << c.nom << premiere;
        EXPECT_EQ(premiere.find(c.attendu), std::string::npos) << c.nom;
        std::string seconde = executer(dossier, c.seconde, c.entree);
        EXPECT_NE(seconde.find(c.attendu), std::string::npos) << c.nom << "\n" << seconde;
    }
}

// A link that is not followed is told once a run: the second run tells it
// again. (In a folder that others may write, no link is followed.)
TEST(Execution, UnLienRefuseEstDitAChaqueSeance)
{
    DossierJetable dossier;
    std::filesystem::permissions(dossier.donnee(), std::filesystem::perms::all);
    std::filesystem::create_symlink("ailleurs.txt", dossier.donnee() / "articles.txt");
    ecrire(dossier.donnee() / "client.txt", "12 3 0\n");
    for (int seance = 0; seance < 2; seance++) {
        const Seance s = executer(dossier, "2\n");
        EXPECT_EQ(1u, compter(s.erreur, "Lien non suivi : donnee/articles.txt")) << "séance " << seance << "\n"
                                                                                   << s.erreur;
    }
}

} // namespace
