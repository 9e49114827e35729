// The markers of the expected texts that come from the C library's message
// catalogue: their replacement by the error's text, and their return where a
// regeneration writes the text again.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <vector>

#include "outils/textes_systeme.h"

namespace {

// The C locale's texts, the same on every release of the library.
class LocaleC : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one creates its own locale and
    // frees it once, after the test body has used it.
    void TearDown() override { freelocale(locale_c); }
    locale_t locale_c = newlocale(LC_ALL_MASK, "C", nullptr);
};

// `erreurs` lists the errno values in the order their markers stand in the text: EACCES then
// EISDIR for `deux_sur_une_ligne`.
struct CasDeveloppement {
    const char *nom;
    const char *texte;
    const char *attendu; // nullptr: the text is refused
    std::vector<int> erreurs;
};

// Text without the full `@strerror:` opening passes through unchanged, stray `@` included. Once
// opened, a marker must hold a known errno name in capitals and close on its own line, or the
// whole text is refused.
const CasDeveloppement cas_developpement[] = {
    {"une_marque", "fopen: @strerror:ENOENT@\n\nFin\n", "fopen: No such file or directory\n\nFin\n", {ENOENT}},
    {"deux_sur_une_ligne", "@strerror:EACCES@ puis @strerror:EISDIR@", "Permission denied puis Is a directory",
     {EACCES, EISDIR}},
    {"sans_marque", "a@b strerror:ENOENT @strerror\n", "a@b strerror:ENOENT @strerror\n", {}},
    {"vide", "", "", {}},
    {"erreur_inconnue", "fopen: @strerror:ENOENTE@\n", nullptr, {}},
    {"nom_en_minuscules", "fopen: @strerror:enoent@\n", nullptr, {}},
    {"fermee_a_la_ligne_suivante", "fopen: @strerror:ENOENT\n@\n", nullptr, {}},
    {"jamais_fermee", "fopen: @strerror:ENOENT", nullptr, {}},
};

// `LocaleC` already derives from `testing::Test`, so only the parameter interface is added;
// `TestWithParam` would bring in a second `Test` base.
class Developpement : public LocaleC, public testing::WithParamInterface<CasDeveloppement> {};

TEST_P(Developpement, RemplaceChaqueMarqueParSonTexte)
{
    const CasDeveloppement &c = GetParam();
    const TexteDeveloppe d = developper_marques(c.texte, locale_c);
    // A refused text needs only a non-empty `faute`; the return keeps the null `attendu` out of
    // the comparison below.
    if (!c.attendu) {
        EXPECT_NE("", d.faute);
        return;
    }
    EXPECT_EQ("", d.faute);
    EXPECT_EQ(c.attendu, d.texte);
    EXPECT_EQ(c.erreurs, d.erreurs);
}

INSTANTIATE_TEST_SUITE_P(Textes, Developpement, testing::ValuesIn(cas_developpement),
                         [](const testing::TestParamInfo<CasDeveloppement> &i) { return std::string(i.param.nom); });

// `obtenu` is the run's new output, `ancien` the expected text before it with its markers, and
// `ecrit` what the regeneration must give.
struct CasRegeneration {
    const char *nom;
    const char *obtenu;
    const char *ancien;
    const char *ecrit;
};

// Lines are matched by content, not by position: in `ligne_deplacee` the marker follows its line
// from first to second. The final newline comes from `obtenu`. In `autre_erreur` the old line
// expands to "Permission denied", which differs from the line obtained, so no marker returns.
const CasRegeneration cas_regeneration[] = {
    {"ligne_remise", "fopen: No such file or directory\n\nFin\n", "fopen: @strerror:ENOENT@\n\nFin\n",
     "fopen: @strerror:ENOENT@\n\nFin\n"},
    {"ligne_deplacee", "Avant\nfopen: No such file or directory\n", "fopen: @strerror:ENOENT@\n",
     "Avant\nfopen: @strerror:ENOENT@\n"},
    {"sans_fin_de_ligne", "fopen: No such file or directory", "fopen: @strerror:ENOENT@\n",
     "fopen: @strerror:ENOENT@"},
    // Only a whole line that had a marker gets it back.
    {"texte_dans_une_autre_ligne", "x fopen: No such file or directory\n", "fopen: @strerror:ENOENT@\n",
     "x fopen: No such file or directory\n"},
    {"autre_erreur", "fopen: No such file or directory\n", "fopen: @strerror:EACCES@\n",
     "fopen: No such file or directory\n"},
    // A text that was pinned stays pinned.
    {"ancien_sans_marque", "fopen: No such file or directory\n", "fopen: No such file or directory\n",
     "fopen: No such file or directory\n"},
    {"ancien_absent", "fopen: No such file or directory\n", "", "fopen: No such file or directory\n"},
    {"rien_d_obtenu", "", "fopen: @strerror:ENOENT@\n", ""},
};

class Regeneration : public LocaleC, public testing::WithParamInterface<CasRegeneration> {};

TEST_P(Regeneration, RemetLesMarquesSurLesLignesQuiEnAvaient)
{
    const CasRegeneration &c = GetParam();
    EXPECT_EQ(c.ecrit, remettre_marques(c.obtenu, c.ancien, locale_c));
}

// `nom` becomes the end of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Textes, Regeneration, testing::ValuesIn(cas_regeneration),
                         [](const testing::TestParamInfo<CasRegeneration> &i) { return std::string(i.param.nom); });

} // namespace
