// Runs the real binary on every dialogue case and compares, byte for byte,
// its standard output, standard error, exit status and the files of donnee/.
//
// A case is a folder of tests/dialogues (see the README there). With the
// environment variable BOUTIQUE_REGENERER set, the run writes what it got as
// the expectation instead, for review before it is committed: the files that
// the case compares, as the comparison sees them (neither the lock file that a
// save leaves nor the files matched by a pattern), each line that had a marker
// of a system's text given its marker again. BOUTIQUE_DOSSIER_CAS names
// another folder of cases than the tree's own.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "outils/dossier_jetable.h"
#include "outils/en_processus.h"
#include "outils/execution.h"
#include "outils/fichiers_et_tubes.h"
#include "outils/inventaire.h"
#include "outils/locale.h"
#include "outils/textes_systeme.h"

namespace fs = std::filesystem;

namespace {

void copier(const fs::path &source, const fs::path &cible)
{
    if (fs::exists(source))
        fs::copy(source, cible,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
}

// The locale a run gets from its environment: "C" in every category; a French
// one in every category; or a French one in every category but the messages.
enum class Langue { neutre, francaise, nombres_francais };

struct Conditions {
    long limite_fichier = -1; // RLIMIT_FSIZE in bytes, -1 for none
    Langue langue = Langue::neutre;
    bool sans_donnee = false; // no donnee/ is made, and the run must make none
    std::vector<std::string> arguments; // the command line after the program name
};

// The conditions of a case; a word that is not one, or a limit that is not a
// number, is said in `erreur`: a typo must not drop a condition unseen.
Conditions lire_conditions(const fs::path &cas, std::string *erreur)
{
    Conditions c;
    std::istringstream lignes(lire(cas / "conditions"));
    std::string mot;
    while (lignes >> mot)
        if (mot == "limite_fichier") {
            if (!(lignes >> c.limite_fichier) || c.limite_fichier < 0) {
                *erreur = "limite_fichier sans nombre d'octets";
                return c;
            }
        } else if (mot == "langue_francaise") {
            c.langue = Langue::francaise;
        } else if (mot == "sans_donnee") {
            c.sans_donnee = true;
        } else {
            *erreur = "condition inconnue : " + mot;
            return c;
        }
    std::istringstream arguments(lire(cas / "arguments"));
    std::string argument;
    while (std::getline(arguments, argument))
        c.arguments.push_back(argument);
    return c;
}

// Whether the C library has the French texts of its error messages.
bool messages_systeme_francais()
{
    locale_t l = newlocale(LC_ALL_MASK, locale_francaise().c_str(), nullptr);
    if (!l)
        return false;
    const bool traduit = std::strcmp(strerror_l(ENOENT, l), "No such file or directory") != 0;
    freelocale(l);
    return traduit;
}

// The locale whose system's texts (strerror's) the expected texts of a case
// stand for: the messages' locale of its runs, kept for the whole test program.
locale_t locale_des_textes(Langue langue)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    static const locale_t francaise =
        locale_francaise().empty() ? nullptr : newlocale(LC_ALL_MASK, locale_francaise().c_str(), nullptr);
    return langue == Langue::francaise ? francaise : c;
}

// The locale variables of a run, whatever the caller's were.
void regler_langue(Langue langue, Lancement *l)
{
    l->variables_retirees = {"LANGUAGE", "LANG",    "LC_ALL",      "LC_CTYPE",   "LC_NUMERIC",
                             "LC_TIME",  "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES"};
    if (langue == Langue::neutre) {
        l->variables = {{"LC_ALL", "C"}};
        return;
    }
    l->variables = {{"LANG", locale_francaise()}};
    if (langue == Langue::nombres_francais)
        l->variables.push_back({"LC_MESSAGES", "C"});
}

// Runs the program in `travail` on the file `entree` (nothing when it is
// absent) and returns its exit status (128 + the signal when it was killed).
int executer(const char *programme, const fs::path &travail, const fs::path &entree, std::string *sortie,
             std::string *erreur, const Conditions &conditions)
{
    Lancement l;
    l.dossier = travail;
    if (fs::exists(entree))
        l.entree = entree;
    l.limite_fichier = conditions.limite_fichier;
    l.arguments = conditions.arguments;
    regler_langue(conditions.langue, &l);
    Resultat r = ::executer(programme, l);
    *sortie = r.sortie;
    *erreur = r.erreur;
    return r.statut;
}

// The program a case runs: boutique, or the one its file `programme` names.
const char *programme_du_cas(const fs::path &cas)
{
    std::string nom = lire(cas / "programme");
    nom.erase(nom.find_last_not_of(" \n") + 1);
    if (nom.empty() || nom == "boutique")
        return BINAIRE_BOUTIQUE;
    if (nom == "boutique-init")
        return BINAIRE_INIT;
    return nullptr;
}

fs::path dossier_cas()
{
    const char *autre = getenv("BOUTIQUE_DOSSIER_CAS");
    return autre ? fs::path(autre) : fs::path(DOSSIER_CAS);
}

std::vector<std::string> lister_cas()
{
    std::vector<std::string> noms;
    for (const auto &d : fs::directory_iterator(dossier_cas()))
        if (d.is_directory())
            noms.push_back(d.path().filename().string());
    std::sort(noms.begin(), noms.end());
    return noms;
}

std::string nom_de_test(const testing::TestParamInfo<std::string> &info)
{
    std::string nom = info.param;
    for (char &c : nom)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return nom;
}

// Each run has a fresh scratch folder of its own, removed afterwards.
template <typename Parametre>
class DossierTemporaire : public testing::TestWithParam<Parametre> {
protected:
    DossierJetable dossier;
    const fs::path racine = dossier.chemin();
};

// The names that a case folder and its attendu/ may hold, and the base it
// names: a misspelt one would make a case that passes and tests something
// else. What is wrong, one line each; empty when all is right.
std::string forme_du_cas(const fs::path &cas)
{
    static const std::set<std::string> noms_du_cas = {"base", "avant", "programme", "entree", "arguments",
                                                      "conditions", "attendu"};
    static const std::set<std::string> noms_attendus = {"sortie", "erreur", "statut", "donnee", "modes", "motifs"};
    std::string erreurs;
    for (const auto &[dossier, noms] : {std::pair{cas, &noms_du_cas}, std::pair{cas / "attendu", &noms_attendus}}) {
        if (!fs::is_directory(dossier))
            continue;
        for (const auto &e : fs::directory_iterator(dossier))
            if (!noms->count(e.path().filename().string()))
                erreurs += "nom inconnu : " + e.path().string() + "\n";
    }
    if (fs::exists(cas / "base")) {
        std::string base = lire(cas / "base");
        base.erase(base.find_last_not_of(" \n") + 1);
        if (base.empty() || !fs::is_directory(fs::path(DOSSIER_BASES) / base))
            erreurs += "base inconnue dans " + (cas / "base").string() + " : « " + base + " »\n";
    }
    return erreurs;
}

// How a case is run: as its conditions say; under a French locale in every
// category but the messages, where the program must not let it change one
// byte of the amounts it reads and writes; or, for a case in French, with
// the messages of the C locale against the French expectations.
enum class Variante { telle_quelle, nombres_francais, messages_en_c };

// The expected texts of a case that may hold markers of the system's texts.
const char *const TEXTES_MARQUES[] = {"sortie", "erreur"};

// Why a case cannot be played here, or "" when it can: a case in French
// where the C library's French texts are not those of the C locale, or a
// case's system's text that is the same in both (the French catalogue not
// loaded), would pass on the C texts.
std::string raison_de_sauter(const fs::path &cas, const Conditions &conditions, Variante variante)
{
    if ((variante != Variante::telle_quelle || conditions.langue == Langue::francaise) &&
        locale_francaise().empty())
        return "aucune locale française installée : cas sauté";
    if (conditions.langue != Langue::francaise)
        return "";
    if (!messages_systeme_francais())
        return "pas de traduction française des messages du système : cas sauté";
    for (const char *fichier : TEXTES_MARQUES)
        for (int e : developper_marques(lire(cas / "attendu" / fichier), locale_des_textes(Langue::neutre)).erreurs)
            if (std::strcmp(strerror_l(e, locale_des_textes(Langue::francaise)),
                            strerror_l(e, locale_des_textes(Langue::neutre))) == 0)
                return std::string("le texte de ") + strerrorname_np(e) + " sous " + locale_francaise() +
                       " est celui de la locale C (catalogue français non chargé) : cas sauté";
    return "";
}

// Makes in `travail` the files a case starts from: its base, then its own
// (avant/), and donnee/ unless the case runs without one.
void preparer_travail(const fs::path &cas, const fs::path &travail, const Conditions &conditions)
{
    fs::create_directories(travail);
    if (fs::exists(cas / "base")) {
        std::string base = lire(cas / "base");
        base.erase(base.find_last_not_of(" \n") + 1);
        copier(fs::path(DOSSIER_BASES) / base, travail);
    }
    copier(cas / "avant", travail);
    if (!conditions.sans_donnee)
        fs::create_directories(travail / "donnee");
}

// Runs one case in `racine` and compares what it did with its expectations.
void jouer_cas(const fs::path &racine, const std::string &nom_du_cas, Variante variante)
{
    const fs::path cas = dossier_cas() / nom_du_cas;
    ASSERT_EQ("", forme_du_cas(cas));
    std::string erreur_conditions;
    Conditions conditions = lire_conditions(cas, &erreur_conditions);
    ASSERT_EQ("", erreur_conditions) << "dans " << (cas / "conditions");
    const std::string raison = raison_de_sauter(cas, conditions, variante);
    if (!raison.empty())
        GTEST_SKIP() << raison;
    const locale_t langue_des_textes = locale_des_textes(conditions.langue);
    if (variante == Variante::messages_en_c ||
        (variante == Variante::nombres_francais && conditions.langue == Langue::neutre))
        conditions.langue = Langue::nombres_francais;
    const fs::path travail = racine / "travail";
    preparer_travail(cas, travail, conditions);
    const auto avant = inventaire(travail / "donnee");
    const auto dossier_avant = inventaire(travail);

    const char *programme = programme_du_cas(cas);
    ASSERT_NE(programme, nullptr) << "programme inconnu dans " << (cas / "programme");
    std::string sortie, erreur;
    const int statut = executer(programme, travail, cas / "entree", &sortie, &erreur, conditions);
    auto apres = inventaire(travail / "donnee");
    const fs::path attendu = cas / "attendu";
    if (conditions.sans_donnee) {
        EXPECT_EQ(dossier_avant, inventaire(travail)) << "le dossier de travail a changé";
    }

    // attendu/motifs: lines "name regex" for files whose content cannot be
    // known in advance; they are matched, and left out of the comparison.
    std::istringstream motifs(lire(attendu / "motifs"));
    std::string fichier_motif, motif;
    std::map<std::string, std::string> selon_motif;
    while (motifs >> fichier_motif && std::getline(motifs >> std::ws, motif))
        selon_motif[fichier_motif] = motif;
    for (const auto &m : selon_motif) {
        auto trouve = apres.find(m.first);
        EXPECT_TRUE(trouve != apres.end()) << m.first << " absent";
        if (trouve == apres.end())
            continue;
        EXPECT_TRUE(std::regex_match(trouve->second, std::regex(m.second)))
            << m.first << " : " << trouve->second << " ne suit pas " << m.second;
        apres.erase(trouve);
    }

    if (getenv("BOUTIQUE_REGENERER") && variante == Variante::telle_quelle) {
        const std::string erreur_marquee = remettre_marques(erreur, lire(attendu / "erreur"), langue_des_textes);
        ecrire(attendu / "sortie", remettre_marques(sortie, lire(attendu / "sortie"), langue_des_textes));
        fs::remove(attendu / "erreur");
        fs::remove(attendu / "statut");
        fs::remove_all(attendu / "donnee");
        if (!erreur.empty())
            ecrire(attendu / "erreur", erreur_marquee);
        if (statut != 0)
            ecrire(attendu / "statut", std::to_string(statut) + "\n");
        if (apres != avant)
            poser(attendu / "donnee", apres);
        return;
    }

    const TexteDeveloppe sortie_attendue = developper_marques(lire(attendu / "sortie"), langue_des_textes);
    const TexteDeveloppe erreur_attendue = developper_marques(lire(attendu / "erreur"), langue_des_textes);
    ASSERT_EQ("", sortie_attendue.faute) << "dans " << (attendu / "sortie");
    ASSERT_EQ("", erreur_attendue.faute) << "dans " << (attendu / "erreur");
    EXPECT_EQ(sortie_attendue.texte, sortie) << "sortie standard";
    EXPECT_EQ(erreur_attendue.texte, erreur) << "erreur standard";
    const std::string statut_attendu = lire(attendu / "statut");
    EXPECT_EQ(statut_attendu.empty() ? 0 : std::stoi(statut_attendu), statut) << "statut de sortie";
    // Without attendu/donnee the files must be exactly as they were before.
    const auto fichiers_attendus = fs::exists(attendu / "donnee") ? inventaire(attendu / "donnee") : avant;
    EXPECT_EQ(fichiers_attendus, apres) << "fichiers de donnee/";

    // attendu/modes: lines "name octal-mode" for files whose permissions matter.
    std::istringstream modes(lire(attendu / "modes"));
    std::string nom, mode;
    while (modes >> nom >> mode) {
        struct stat st;
        ASSERT_EQ(stat((travail / "donnee" / nom).c_str(), &st), 0) << nom;
        EXPECT_EQ(std::stoi(mode, nullptr, 8), static_cast<int>(st.st_mode & 07777)) << "droits de " << nom;
    }
}

class Dialogue : public DossierTemporaire<std::string> {};

TEST_P(Dialogue, SortiesEtFichiers) { jouer_cas(racine, GetParam(), Variante::telle_quelle); }

INSTANTIATE_TEST_SUITE_P(Cas, Dialogue, testing::ValuesIn(lister_cas()), nom_de_test);

// Every case again with French numbers: the same bytes are expected.
class DialogueNombresFrancais : public DossierTemporaire<std::string> {};

TEST_P(DialogueNombresFrancais, MemesOctets) { jouer_cas(racine, GetParam(), Variante::nombres_francais); }

INSTANTIATE_TEST_SUITE_P(Cas, DialogueNombresFrancais, testing::ValuesIn(lister_cas()), nom_de_test);

// The cases in French whose expected texts hold a marker of a system's text.
std::vector<std::string> cas_francais_marques()
{
    std::vector<std::string> noms;
    for (const std::string &nom : lister_cas()) {
        std::string faute;
        if (lire_conditions(dossier_cas() / nom, &faute).langue != Langue::francaise)
            continue;
        for (const char *fichier : TEXTES_MARQUES)
            if (lire(dossier_cas() / nom / "attendu" / fichier).find("@strerror:") != std::string::npos) {
                noms.push_back(nom);
                break;
            }
    }
    return noms;
}

// A marker stands for the French text and for no other: a case in French,
// its program given the messages of the C locale, fails on each of its
// outputs that holds a marker, and on nothing else.
class DialogueMessagesEnC : public DossierTemporaire<std::string> {};

TEST_P(DialogueMessagesEnC, EchoueSurLesTextesMarques)
{
    const fs::path cas = dossier_cas() / GetParam();
    std::string faute;
    const std::string raison = raison_de_sauter(cas, lire_conditions(cas, &faute), Variante::messages_en_c);
    if (!raison.empty())
        GTEST_SKIP() << raison;
    testing::TestPartResultArray resultats;
    {
        testing::ScopedFakeTestPartResultReporter intercepte(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &resultats);
        jouer_cas(racine, GetParam(), Variante::messages_en_c);
    }
    std::set<std::string> attendus, en_echec;
    for (const char *fichier : TEXTES_MARQUES)
        if (lire(cas / "attendu" / fichier).find("@strerror:") != std::string::npos)
            attendus.insert(std::string(fichier) + " standard");
    for (int i = 0; i < resultats.size(); i++) {
        const testing::TestPartResult &r = resultats.GetTestPartResult(i);
        const std::string message = r.message();
        bool nomme = false;
        for (const char *fichier : TEXTES_MARQUES)
            if (message.find(std::string(fichier) + " standard") != std::string::npos) {
                en_echec.insert(std::string(fichier) + " standard");
                nomme = true;
            }
        EXPECT_TRUE(r.nonfatally_failed() && nomme) << "résultat inattendu : " << message;
    }
    EXPECT_EQ(attendus, en_echec);
}

INSTANTIATE_TEST_SUITE_P(Cas, DialogueMessagesEnC, testing::ValuesIn(cas_francais_marques()), nom_de_test);

// The cases of boutique that a run in this process plays as they stand: no
// command line, no limit on the size of files, the locale of the tests.
std::vector<std::string> cas_en_processus()
{
    std::vector<std::string> noms;
    for (const std::string &nom : lister_cas()) {
        const fs::path cas = dossier_cas() / nom;
        std::string faute;
        const Conditions c = lire_conditions(cas, &faute);
        const char *programme = programme_du_cas(cas);
        if (faute.empty() && programme && std::strcmp(programme, BINAIRE_BOUTIQUE) == 0 && c.arguments.empty() &&
            c.limite_fichier < 0 && c.langue == Langue::neutre)
            noms.push_back(nom);
    }
    return noms;
}

// A case played twice in this process, each time from its own starting
// files at the same place, as the fuzz target plays its inputs: the second
// run says, returns and leaves what the first did. Whatever a run keeps
// that the start of the next does not set back (a kept text, what it knew
// of a data file, a notice said once a run) shows here.
class DialogueRejoue : public DossierTemporaire<std::string> {};

TEST_P(DialogueRejoue, MemesOctetsLaSecondeFois)
{
    const fs::path cas = dossier_cas() / GetParam();
    std::string faute;
    const Conditions conditions = lire_conditions(cas, &faute);
    Seance seances[2];
    Inventaire donnees[2];
    // The same path both times: a run in another folder would not meet what
    // the first kept of its files.
    const fs::path travail = racine / "travail";
    for (int i = 0; i < 2; i++) {
        if (i > 0)
            fs::rename(travail, racine / "premiere");
        preparer_travail(cas, travail, conditions);
        ASSERT_TRUE(jouer_en_processus(travail.c_str(), lire(cas / "entree"), &seances[i])) << strerror(errno);
        donnees[i] = inventaire(travail / "donnee");
    }
    EXPECT_EQ(seances[0].sortie, seances[1].sortie) << "sortie standard";
    EXPECT_EQ(seances[0].erreur, seances[1].erreur) << "erreur standard";
    EXPECT_EQ(seances[0].statut, seances[1].statut) << "statut de sortie";
    EXPECT_EQ(donnees[0], donnees[1]) << "fichiers de donnee/";
    // The first run is the case's dialogue, as the program says it: two runs
    // that said nothing, or said it elsewhere, would be the same as well.
    const std::pair<const char *, const std::string *> dits[] = {{"sortie", &seances[0].sortie},
                                                                 {"erreur", &seances[0].erreur}};
    for (const auto &[fichier, dit] : dits) {
        const TexteDeveloppe attendu =
            developper_marques(lire(cas / "attendu" / fichier), locale_des_textes(Langue::neutre));
        ASSERT_EQ("", attendu.faute) << "dans " << (cas / "attendu" / fichier);
        EXPECT_EQ(attendu.texte, *dit) << fichier << " de la première séance";
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, DialogueRejoue, testing::ValuesIn(cas_en_processus()), nom_de_test);

// Runs that follow one another in the same working directory, where a
// password written by one run must admit the manager at the next. A case
// folder holds one run only; the password file may hold a random shift.
struct Etape {
    const char *programme;
    const char *entree;
    const char *attendu; // must stand in standard output
    long limite_fichier = -1;
};

struct Enchainement {
    const char *nom;
    const char *mdp_avant; // nullptr: no password file
    std::vector<Etape> etapes;
};

const char BIENVENUE[] = "|| Mot de passe correct, bienvenue patron ! ||\n";
const char REFUS[] = "|| \tMot de passe incorrect, Au revoir ! \t||\n";

const Enchainement enchainements[] = {
    {"init_puis_connexion", nullptr,
     {{BINAIRE_INIT, "Ab9-zZ\nAb9-zZ\n", "enregistré"},
      {BINAIRE_BOUTIQUE, "1\nAb9-zZ\n12\n", BIENVENUE},
      {BINAIRE_BOUTIQUE, "1\nab9-zZ\n", REFUS}}},
    {"changement_puis_connexion", "Sdwurq 3",
     {{BINAIRE_BOUTIQUE, "1\nPatron\n11\n0\nNouveauZz9\nNouveauZz9\n2147483647\n", "\t Mot de passe modifié !\n"},
      {BINAIRE_BOUTIQUE, "1\nNouveauZz9\n12\n", BIENVENUE},
      {BINAIRE_BOUTIQUE, "1\nPatron\n", REFUS}}},
    {"sauvegarde_echouee_garde_l_ancien", "Sdwurq 3",
     {{BINAIRE_BOUTIQUE, "1\nPatron\n11\n0\nNouveau12\nNouveau12\n3\n", "\t/!/ Erreur lors du changement", 8},
      {BINAIRE_BOUTIQUE, "1\nPatron\n12\n", BIENVENUE}}},
};

class Suite : public DossierTemporaire<Enchainement> {};

TEST_P(Suite, ChaqueEtape)
{
    const Enchainement &e = GetParam();
    fs::create_directories(racine / "donnee");
    if (e.mdp_avant)
        ecrire(racine / "donnee" / "mdp.txt", e.mdp_avant);
    int n = 0;
    for (const Etape &etape : e.etapes) {
        ecrire(racine / "entree", etape.entree);
        std::string sortie, erreur;
        Conditions conditions;
        conditions.limite_fichier = etape.limite_fichier;
        EXPECT_EQ(0, executer(etape.programme, racine, racine / "entree", &sortie, &erreur, conditions))
            << "étape " << n;
        EXPECT_NE(sortie.find(etape.attendu), std::string::npos) << "étape " << n << " :\n" << sortie << erreur;
        n++;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Suite, testing::ValuesIn(enchainements),
                         [](const testing::TestParamInfo<Enchainement> &info) { return std::string(info.param.nom); });

} // namespace
