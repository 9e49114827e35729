// Faults that once passed every other test: a link loop at a data file and
// a backup path that cannot be reached, each behind a regular-looking name;
// boutique-init where donnee/ is missing or cannot be made; the help and the
// version written to a full device.
#include <gtest/gtest.h>

#include <vector>

#include "commun.h"

namespace {

// ------------------------------------------------------------------ links

// A data file behind a path that cannot be read as one, a session, and what
// must follow: the texts standard error must hold and must not hold, and
// donnee/ after the run.
struct Lien {
    const char *nom;
    Inventaire avant;
    const char *entree;
    std::vector<std::string> erreurs;   // texts standard error must hold
    std::vector<std::string> interdits; // texts it must not hold
    Inventaire apres;
};

void PrintTo(const Lien &l, std::ostream *os) { *os << l.nom; }

class Liens : public testing::TestWithParam<Lien> {};

TEST_P(Liens, SelonLeChemin)
{
    const Lien &l = GetParam();
    Dossier d;
    d.installer(l.avant);
    const Resultat r = d.executer(l.entree);
    EXPECT_EQ(0, r.statut);
    for (const std::string &e : l.erreurs)
        EXPECT_NE(std::string::npos, r.erreur.find(e)) << "« " << e << " » absent de : " << r.erreur;
    for (const std::string &e : l.interdits)
        EXPECT_EQ(std::string::npos, r.erreur.find(e)) << "« " << e << " » dans : " << r.erreur;
    EXPECT_EQ(l.apres, inventaire(d.donnee()));
}

const char BOUCLE[] = "fopen: Too many levels of symbolic links\n";
const char ARTICLES_ARRETES[] = "7 1.5 2 2.5\nx\n8 1 1 1\n";

const Lien liens[] = {
    // A loop of links where the catalogue should be: the load says so with
    // the system's text for a loop, not that of a missing file, and the file
    // counts as one that could not be read: the quit leaves the loop as it
    // is, and still saves the register.
    {"boucle_a_la_place_du_catalogue",
     {{"articles.txt", "-> articles.txt"}, {"client.txt", CLIENTS}, {"mdp.txt", MDP}},
     QUITTE,
     {BOUCLE, FIN_ARTICLES},
     {"No such file"},
     {{"articles.txt", "-> articles.txt"}, {"client.txt", CLIENTS_SAUVES}, {"mdp.txt", MDP}}},
    // The same at the client interface, which never saves the catalogue.
    {"boucle_a_la_place_du_catalogue_cote_client",
     {{"articles.txt", "-> articles.txt"}, {"client.txt", CLIENTS}},
     CLIENT_QUITTE,
     {BOUCLE},
     {"No such file"},
     {{"articles.txt", "-> articles.txt"}, {"client.txt", CLIENTS_SAUVES}}},
    // A catalogue read only up to a bad line, whose backup path is a link
    // into the catalogue itself taken as a folder (its lstat fails with
    // ENOTDIR): no copy can be made there, so the records past the stop
    // exist in the catalogue alone, which the quit must leave as it is.
    {"copie_de_secours_injoignable",
     {{"articles.txt", ARTICLES_ARRETES},
      {"articles.txt.bak", "-> articles.txt/x"},
      {"client.txt", CLIENTS},
      {"mdp.txt", MDP}},
     QUITTE,
     {FIN_ARTICLES},
     {"copié"},
     {{"articles.txt", ARTICLES_ARRETES},
      {"articles.txt.bak", "-> articles.txt/x"},
      {"client.txt", CLIENTS_SAUVES},
      {"mdp.txt", MDP}}},
};

INSTANTIATE_TEST_SUITE_P(Chemins, Liens, testing::ValuesIn(liens),
                         [](const testing::TestParamInfo<Lien> &i) { return std::string(i.param.nom); });

// ------------------------------------------------------------ boutique-init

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

// ------------------------------------------------------ help and version

struct Option {
    const char *nom;
    const char *programme;
    const char *argument;
};

void PrintTo(const Option &o, std::ostream *os) { *os << o.nom; }

class OptionSortiePleine : public testing::TestWithParam<Option> {};

// A help or a version that cannot be written is an error: status 1, and
// one line on standard error that names the program.
TEST_P(OptionSortiePleine, Statut1EtMessage)
{
    const Option &p = GetParam();
    Dossier d;
    d.installer(Inventaire{});
    Options o;
    o.programme = p.programme;
    o.arguments = {p.argument};
    o.sortie_pleine = true;
    const Resultat r = d.executer("", o);
    EXPECT_EQ(1, r.statut);
    const std::string nom = fs::path(p.programme).filename().string();
    EXPECT_EQ(nom + " : erreur d'écriture sur la sortie standard : No space left on device\n", r.erreur);
    EXPECT_EQ(Inventaire{}, inventaire(d.donnee()));
}

const Option options[] = {
    {"boutique_aide", BINAIRE_BOUTIQUE, "--help"},
    {"boutique_version", BINAIRE_BOUTIQUE, "--version"},
    {"init_aide", BINAIRE_INIT, "--help"},
    {"init_version", BINAIRE_INIT, "--version"},
};

INSTANTIATE_TEST_SUITE_P(Options, OptionSortiePleine, testing::ValuesIn(options),
                         [](const testing::TestParamInfo<Option> &i) { return std::string(i.param.nom); });

} // namespace
