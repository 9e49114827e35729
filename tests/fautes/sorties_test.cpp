// A standard stream that refuses output: the help and the version of both
// programs written to a full device, a session whose output is a pipe
// closed at its other end or a full device, boutique-init with nobody
// reading its output, and both programs started with standard output and
// error closed.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "commun.h"

namespace {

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

// Output that cannot be written (a pipe closed at its other end, a full
// device) is dropped: the session still reaches its save and ends normally.
class SortieImpossible : public testing::TestWithParam<bool> {};

TEST_P(SortieImpossible, LaSessionVaJusquaSaSauvegarde)
{
    const Session &session = sessions().front();
    const std::string entree = preparer(session).octets;
    Dossier d;
    d.installer(session);
    const Resultat normal = d.executer(entree);
    const Inventaire final_ = inventaire(d.donnee());
    d.installer(session);
    Options o;
    (GetParam() ? o.sortie_fermee : o.sortie_pleine) = true;
    const Resultat r = d.executer(entree, o);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(normal.erreur, r.erreur);
    EXPECT_EQ(final_, inventaire(d.donnee()));
}

INSTANTIATE_TEST_SUITE_P(Sortie, SortieImpossible, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "tube_ferme" : "disque_plein"; });

// With nobody reading its output, boutique-init still writes the password
// file, and its status is that of the save.
TEST(Init, SortieFermee)
{
    Dossier d;
    d.installer(Inventaire{});
    Options o;
    o.programme = BINAIRE_INIT;
    o.sortie_fermee = true;
    const Resultat r = d.executer("Ferme\nFerme\n", o);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_TRUE(admis(d, "Ferme"));
}

// Started with standard output and error closed, neither program lets a
// file it opens take their place: a save's temporary never gets descriptor 1
// or 2, where a write to the console would land in it. The files are saved
// all the same.
struct CasFluxFermes {
    const char *nom;
    const char *programme;
    Inventaire donnees;
    const char *entree;
    int temporaires; // that the run creates
    std::function<void(const Dossier &d)> verifier;
};

void PrintTo(const CasFluxFermes &c, std::ostream *os) { *os << c.nom; }

const CasFluxFermes cas_flux_fermes[] = {
    {"boutique", BINAIRE_BOUTIQUE, {{"articles.txt", ARTICLES}, {"client.txt", CLIENTS}, {"mdp.txt", MDP}}, QUITTE, 2,
     [](const Dossier &d) {
         EXPECT_EQ(ARTICLES_SAUVES, lire(d.donnee() / "articles.txt"));
         EXPECT_EQ(CLIENTS_SAUVES, lire(d.donnee() / "client.txt"));
     }},
    {"boutique_init", BINAIRE_INIT, {}, "Ferme\nFerme\n", 1,
     [](const Dossier &d) { EXPECT_TRUE(admis(d, "Ferme")); }},
};

class FluxFermes : public testing::TestWithParam<CasFluxFermes> {};

TEST_P(FluxFermes, AucunTemporaireALaPlaceDUnFlux)
{
    SAUTER_SANS_STRACE();
    const CasFluxFermes &c = GetParam();
    Dossier d;
    d.installer(c.donnees);
    const fs::path journal = d.chemin() / "trace";
    Options o;
    o.programme = c.programme;
    o.sans_sortie_ni_erreur = true;
    o.prefixe = {"strace", "-o", journal.string(), "-qq", "-e", "signal=none", "-e", "trace=open,openat,creat"};
    const Resultat r = d.executer(c.entree, o);
    EXPECT_EQ(0, r.statut);
    int crees = 0;
    std::istringstream lignes(lire(journal));
    std::string ligne;
    while (std::getline(lignes, ligne)) {
        if (ligne.find(".tmp.") == std::string::npos || ligne.find("O_CREAT") == std::string::npos)
            continue;
        const int fd = descripteur_rendu(ligne);
        if (fd < 0)
            continue;
        crees++;
        EXPECT_GT(fd, 2) << ligne;
    }
    EXPECT_EQ(c.temporaires, crees) << lire(journal);
    c.verifier(d);
}

INSTANTIATE_TEST_SUITE_P(Programmes, FluxFermes, testing::ValuesIn(cas_flux_fermes),
                         [](const testing::TestParamInfo<CasFluxFermes> &i) { return std::string(i.param.nom); });

} // namespace
