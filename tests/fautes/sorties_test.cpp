// A standard stream that refuses output: the help and the version of both
// programs written to a full device.
#include <gtest/gtest.h>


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

} // namespace
