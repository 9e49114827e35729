// End of input at every point of complete sessions: standard input is cut at
// each byte, and the run must stop cleanly without writing anything that the
// session had not yet saved.
#include <gtest/gtest.h>

#include <set>

#include "commun.h"

namespace {

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool finit_par(const std::string &texte, const std::string &fin)
{
    return texte.size() >= fin.size() && texte.compare(texte.size() - fin.size(), fin.size(), fin) == 0;
}

bool commence_par(const std::string &texte, const std::string &debut) { return texte.compare(0, debut.size(), debut) == 0; }

// The donnee/ expected after a cut at `coupure`: each file is in its final
// state when its save was reached, in its first state otherwise.
Inventaire attendu_apres(const Inventaire &avant, const Inventaire &final_, const Entree &e, long coupure)
{
    std::set<std::string> noms;
    for (const auto &f : avant)
        noms.insert(f.first);
    for (const auto &f : final_)
        noms.insert(f.first);
    Inventaire attendu;
    for (const std::string &nom : noms) {
        const bool copie = nom.size() > 4 && nom.compare(nom.size() - 4, 4, ".bak") == 0;
        long marque = nom == "mdp.txt" ? e.mdp : copie ? e.secours : e.donnees;
        const Inventaire &source = (marque >= 0 && coupure >= marque) ? final_ : avant;
        auto it = source.find(nom);
        if (it != source.end())
            attendu[nom] = it->second;
    }
    return attendu;
}

class Coupure : public testing::TestWithParam<Session> {};

TEST_P(Coupure, ChaqueOctet)
{
    const Session &s = GetParam();
    const Entree e = preparer(s);
    ASSERT_GE(e.donnees, 1) << "une session complète finit par un enregistrement";
    Dossier d;
    d.installer(s);
    const Inventaire avant = inventaire(d.donnee());
    const Resultat complet = d.executer(e.octets);
    const Inventaire final_ = inventaire(d.donnee());
    ASSERT_EQ(0, complet.statut);
    ASSERT_TRUE(finit_par(complet.sortie, "Au revoir !\n")) << complet.sortie;
    ASSERT_EQ(std::string::npos, complet.erreur.find(MESSAGE_FIN)) << complet.erreur;
    ASSERT_EQ(attendu_apres(avant, final_, e, static_cast<long>(e.octets.size())), final_)
        << "un fichier change sans marque d'enregistrement dans la session";

    const long longueur = static_cast<long>(e.octets.size());
    for (long coupure = 0; coupure < longueur && !HasFailure(); coupure++) {
        d.installer(s);
        const Resultat r = d.executer(e.octets.substr(0, static_cast<size_t>(coupure)));
        const Inventaire apres = inventaire(d.donnee());
        SCOPED_TRACE("entrée coupée après " + std::to_string(coupure) + " octets");
        EXPECT_EQ(0, r.statut);
        EXPECT_FALSE(temporaire_laisse(apres));
        EXPECT_EQ(attendu_apres(avant, final_, e, coupure), apres);
        if (coupure >= e.donnees) {
            // The last token was read whole: the session ends as in full.
            EXPECT_EQ(complet.sortie, r.sortie);
            EXPECT_EQ(complet.erreur, r.erreur);
            continue;
        }
        const char avant_coupure = coupure > 0 ? e.octets[static_cast<size_t>(coupure - 1)] : ' ';
        if (!blanc(avant_coupure) && !blanc(e.octets[static_cast<size_t>(coupure)])) {
            // Cut inside a word: the shorter word may be an answer that ends
            // the run its own way (a wrong password); it still saved nothing.
            const size_t p = r.erreur.find(MESSAGE_FIN);
            EXPECT_TRUE(p == std::string::npos || p + strlen(MESSAGE_FIN) == r.erreur.size()) << r.erreur;
        } else {
            ASSERT_TRUE(finit_par(r.erreur, MESSAGE_FIN)) << r.erreur;
            // Cut between tokens: what was written is what the full session
            // wrote up to there.
            EXPECT_TRUE(commence_par(complet.sortie, r.sortie)) << r.sortie;
            const std::string erreurs = r.erreur.substr(0, r.erreur.size() - strlen(MESSAGE_FIN));
            EXPECT_TRUE(commence_par(complet.erreur, erreurs)) << r.erreur;
        }
    }
}

std::string nom_de(const testing::TestParamInfo<Session> &info) { return info.param.nom; }

INSTANTIATE_TEST_SUITE_P(Sessions, Coupure, testing::ValuesIn(sessions()), nom_de);

} // namespace
