// A data file, or a folder on its path, gone from under a session that
// loaded it (moved, renamed, removed by someone else meanwhile): its quit
// finds nothing there, which is not an empty file. Nothing is written, no
// record is said deleted by another session, and the save fails as a
// failed write of that file says. A file that the load did not find is
// created, as it always was.
#include <gtest/gtest.h>

#include <functional>

#include "sessions_commun.h"

namespace {

const char PROBLEME[] = "\n Problème ouverture ficher\n";
const char ABSENT[] = "fopen: No such file or directory\n";
const char ARTICLES_SAUVEGARDES[] = "Sauvegarde des articles effectuée.\n";
const char CLIENTS_SAUVEGARDES[] = "Sauvegarde des clients effectuée.\n";

struct CasDisparition {
    const char *nom;
    Inventaire avant;                           // the working folder before the run
    Role role;
    std::function<void(const fs::path &travail)> changer; // while the run waits at its menu
    std::string erreur;                         // standard error of the run, whole
    std::vector<std::string> non_dites;         // lines of the run alone that this one does not write
    Inventaire apres;                           // the working folder after the run
};

void PrintTo(const CasDisparition &c, std::ostream *os) { *os << c.nom; }

// The shop in donnee/, or with the register in ailleurs/ through a link.
Inventaire boutique_en(const std::string &dossier, const Inventaire &b = boutique(DEUX))
{
    Inventaire inv = {{dossier, MARQUE_DOSSIER}};
    for (const auto &f : b)
        inv[dossier + "/" + f.first] = f.second;
    return inv;
}

Inventaire registre_ailleurs()
{
    Inventaire inv = boutique_en("donnee");
    inv["ailleurs"] = MARQUE_DOSSIER;
    inv["ailleurs/client.txt"] = inv["donnee/client.txt"];
    inv["donnee/client.txt"] = "-> ../ailleurs/client.txt";
    return inv;
}

Inventaire sans(Inventaire inv, const std::string &nom)
{
    inv.erase(nom);
    return inv;
}

void renommer(const fs::path &de, const fs::path &vers) { fs::rename(de, vers); }

std::vector<CasDisparition> cas_disparitions()
{
    // The manager changes article 101 and suspends client 30: where the
    // files were read as empty, both would be said deleted meanwhile.
    const Role change = responsable(modification_article(101, "1", "1", "6") + "9\n30\n0\n");
    const std::string change_apres = "12 10.00 0\n30 5.00 1\n";
    const std::string article_change = std::string("\t 101\t  1.00\t 1.00\t 6.00\n") + LIGNE_102;
    return {
        {"dossier_renomme_sous_un_client", boutique_en("donnee"), CLIENT_12,
         [](const fs::path &t) { renommer(t / "donnee", t / "range"); }, std::string(ABSENT) + FIN_CLIENTS, {},
         boutique_en("range")},
        {"registre_supprime_sous_un_client", boutique_en("donnee"), CLIENT_12,
         [](const fs::path &t) { fs::remove(t / "donnee/client.txt"); }, std::string(ABSENT) + FIN_CLIENTS, {},
         sans(boutique_en("donnee"), "donnee/client.txt")},
        // The folder that a link leads to.
        {"dossier_du_lien_renomme_sous_un_client", registre_ailleurs(), CLIENT_12,
         [](const fs::path &t) { renommer(t / "ailleurs", t / "range"); }, std::string(ABSENT) + FIN_CLIENTS, {},
         [] {
             Inventaire inv = sans(sans(registre_ailleurs(), "ailleurs"), "ailleurs/client.txt");
             inv["range"] = MARQUE_DOSSIER;
             inv["range/client.txt"] = DEUX;
             return inv;
         }()},
        {"dossier_renomme_sous_le_responsable", boutique_en("donnee"), change,
         [](const fs::path &t) { renommer(t / "donnee", t / "range"); },
         std::string(PROBLEME) + ABSENT + FIN_ARTICLES + FIN_CLIENTS, {ARTICLES_SAUVEGARDES, CLIENTS_SAUVEGARDES},
         boutique_en("range")},
        // Each file on its own: the other one is saved.
        {"catalogue_supprime_sous_le_responsable", boutique_en("donnee"), change,
         [](const fs::path &t) { fs::remove(t / "donnee/articles.txt"); }, std::string(PROBLEME) + FIN_ARTICLES,
         {ARTICLES_SAUVEGARDES},
         sans(boutique_en("donnee", boutique(change_apres)), "donnee/articles.txt")},
        {"registre_supprime_sous_le_responsable", boutique_en("donnee"), change,
         [](const fs::path &t) { fs::remove(t / "donnee/client.txt"); }, std::string(ABSENT) + FIN_CLIENTS,
         {CLIENTS_SAUVEGARDES},
         sans(boutique_en("donnee", boutique(DEUX, article_change)), "donnee/client.txt")},
        // A register that the load did not find (as the load says) is made
        // by the quit.
        {"registre_absent_des_le_chargement", sans(boutique_en("donnee"), "donnee/client.txt"),
         responsable("8\n42\n"), [](const fs::path &) {}, ABSENT, {},
         boutique_en("donnee", boutique("42 0.00 0\n"))},
    };
}

class Disparition : public Sessions, public testing::WithParamInterface<CasDisparition> {};

TEST_P(Disparition, EnregistrementEchoue)
{
    const CasDisparition &c = GetParam();
    Dossier d, seule;
    for (Dossier *x : {&d, &seule}) {
        x->installer(Inventaire{});
        poser(x->travail(), c.avant);
    }
    Tenue tenue(d, c.role, Options());
    ASSERT_TRUE(tenue.prete()) << tenue.deja_ecrit();
    c.changer(d.travail());
    const Resultat r = tenue.finir();
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.erreur, r.erreur);
    // What the run says on the same files where nothing is gone.
    std::string sortie = seule.executer(c.role.debut + c.role.suite).sortie;
    for (const std::string &l : c.non_dites) {
        const size_t p = sortie.find(l);
        ASSERT_NE(std::string::npos, p) << l;
        sortie.erase(p, l.size());
    }
    EXPECT_EQ(sortie, r.sortie);
    EXPECT_EQ(c.apres, inventaire(d.travail()));
}

INSTANTIATE_TEST_SUITE_P(Sessions, Disparition, testing::ValuesIn(cas_disparitions()),
                         [](const testing::TestParamInfo<CasDisparition> &i) { return std::string(i.param.nom); });

} // namespace
