// Several runs at once on one shop folder. A run is held at its first menu,
// where it has loaded its tables, on a pipe of the test, while others run to
// their end; then it is resumed. A client's quit writes its own kitty and
// leaves every other record as the file holds it; a manager's quit keeps its
// register but takes the kitties from the file as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "sessions_commun.h"

namespace {

// ------------------------------------------------------------ interleavings

struct CasEntrelace {
    const char *nom;
    std::string clients;              // donnee/client.txt before
    std::vector<Role> roles;          // runs a, b, c...
    const char *ordre;                // see jouer(); all runs start before any ends
    std::string clients_apres;        // donnee/client.txt after the last run
    std::vector<std::string> erreurs; // standard error of each run, whole
    std::string articles_apres = ARTICLES_SESSIONS;
};

void PrintTo(const CasEntrelace &c, std::ostream *os) { *os << c.nom << " " << c.ordre; }


std::vector<CasEntrelace> cas_entrelaces()
{
    const Role client_12 = client(12, 101, 2);     // credits 1.00
    const Role client_12_bis = client(12, 101, 4); // credits 2.00
    const Role client_30 = client(30, 102, 4);     // credits 1.00
    const Role ajoute_42 = responsable("8\n42\n");
    const Role supprime_12 = responsable("10\n12\n0\n");
    const Role supprime_30 = responsable("10\n30\n0\n");
    const Role suspend_12 = responsable("9\n12\n0\n");
    const Role suspend_30_ajoute_42 = responsable("9\n30\n0\n8\n42\n");
    return {
        // The manager's new client stays after the client's quit.
        {"client_ajoute", DEUX, {client_12, ajoute_42}, "ABba", "12 11.00 0\n30 5.00 0\n42 0.00 0\n", {"", ""}},
        {"client_ajoute", DEUX, {client_12, ajoute_42}, "BAba", "12 11.00 0\n30 5.00 0\n42 0.00 0\n", {"", ""}},
        // A deletion and a suspension stay too; only the kitty of the
        // session's record changes.
        {"autre_client_supprime", DEUX, {client_12, supprime_30}, "ABba", "12 11.00 0\n", {"", ""}},
        {"client_de_la_session_suspendu", DEUX, {client_12, suspend_12}, "ABba", "12 11.00 1\n30 5.00 0\n",
         {"", ""}},
        // Two clients: both credits, whichever quits first.
        {"deux_clients", TROIS, {client_12, client_30}, "ABab", "12 11.00 0\n20 3.50 1\n30 6.00 0\n", {"", ""}},
        {"deux_clients", TROIS, {client_12, client_30}, "ABba", "12 11.00 0\n20 3.50 1\n30 6.00 0\n", {"", ""}},
        // One client in two sessions: the second adds its change to what the
        // first saved.
        {"meme_client_deux_fois", TROIS, {client_12, client_12_bis}, "ABab", "12 13.00 0\n20 3.50 1\n30 5.00 0\n",
         {"", ""}},
        {"meme_client_deux_fois", TROIS, {client_12, client_12_bis}, "ABba", "12 13.00 0\n20 3.50 1\n30 5.00 0\n",
         {"", ""}},
        // The manager, who loaded before the client's quit, keeps its
        // suspension and its new client, and writes the kitty the client
        // saved.
        {"credit_garde_par_le_responsable", TROIS, {suspend_30_ajoute_42, client_12}, "ABba",
         "12 11.00 0\n20 3.50 1\n30 5.00 1\n42 0.00 0\n", {"", ""}},
        {"credit_garde_par_le_responsable", TROIS, {suspend_30_ajoute_42, client_12}, "BAba",
         "12 11.00 0\n20 3.50 1\n30 5.00 1\n42 0.00 0\n", {"", ""}},
        // A number written twice: the client's session credits its first
        // record, and the manager's table takes each record's kitty in turn.
        {"numero_en_double", "12 10.00 0\n12 4.00 1\n30 5.00 0\n", {ajoute_42, client_12}, "ABba",
         "12 11.00 0\n12 4.00 1\n30 5.00 0\n42 0.00 0\n", {"", ""}},
        // Three runs: the manager's quit between or before the clients'.
        {"deux_clients_et_le_responsable", TROIS, {client_12, client_30, ajoute_42}, "ABCacb",
         "12 11.00 0\n20 3.50 1\n30 6.00 0\n42 0.00 0\n", {"", "", ""}},
        {"deux_clients_et_le_responsable", TROIS, {client_12, client_30, ajoute_42}, "ABCcab",
         "12 11.00 0\n20 3.50 1\n30 6.00 0\n42 0.00 0\n", {"", "", ""}},
        // A client the manager deleted meanwhile: the deletion stays, and the
        // session says that its kitty is lost.
        {"client_supprime", DEUX, {client_12, supprime_12}, "ABba", "30 5.00 0\n", {PLUS_AU_REGISTRE_12, ""}},
        {"client_supprime", DEUX, {client_12, supprime_12}, "BAba", "30 5.00 0\n", {PLUS_AU_REGISTRE_12, ""}},
        // Two sessions of one client each pay the whole kitty: the second
        // writes what was spent, and says so.
        {"cagnotte_payee_deux_fois", DEUX, {payeur(12, "10"), payeur(12, "10")}, "ABab", "12 -10.00 0\n30 5.00 0\n",
         {"", NEGATIVE_12}},
        // A client deleted then added again is a new one: a client's save
        // meanwhile does not bring the old record back.
        {"client_supprime_puis_rajoute", DEUX, {responsable("10\n12\n0\n8\n12\n"), client_30}, "ABba",
         "30 6.00 0\n12 0.00 0\n", {"", ""}},
        {"client_supprime_puis_rajoute", DEUX, {responsable("10\n12\n0\n8\n12\n"), client_30}, "BAba",
         "30 6.00 0\n12 0.00 0\n", {"", ""}},
        // The first of two records of a number deleted: the second stays
        // itself, with its kitty.
        {"premier_doublon_supprime", "12 10.00 0\n12 20.00 0\n30 5.00 0\n", {supprime_12, client_30}, "ABba",
         "12 20.00 0\n30 6.00 0\n", {"", ""}},
        // Two managers: each one's changes of the register stay.
        {"suspensions_de_deux_responsables", DEUX, {suspend_12, responsable("9\n30\n0\n")}, "ABab",
         "12 10.00 1\n30 5.00 1\n", {"", ""}},
        {"client_ajoute_par_deux_responsables", DEUX, {ajoute_42, ajoute_42}, "ABab", "12 10.00 0\n30 5.00 0\n42 0.00 0\n",
         {"", CLIENT_42_AJOUTE}},
        {"suspension_d_un_client_supprime", DEUX, {suspend_12, supprime_12}, "ABba", "30 5.00 0\n",
         {CLIENT_12_SUPPRIME, ""}},
        {"registre_plein_entre_temps", clients_numerotes(1000, 99), {ajoute_42, responsable("8\n43\n")}, "ABab",
         clients_numerotes(1000, 99) + "42 0.00 0\n",
         {"", "Tableau plein : le client 43 n'est pas enregistré.\n"}},
        // Two managers and the catalogue: adds in the order of the quits,
        // each field changed kept, the later quit winning for one field.
        {"articles_ajoutes_par_deux_responsables", DEUX,
         {responsable(ajout_article(103, "1")), responsable(ajout_article(104, "1"))}, "ABba", DEUX, {"", ""},
         std::string(ARTICLES_SESSIONS) + "\t 104\t  1.00\t 1.00\t 1.00\n\t 103\t  1.00\t 1.00\t 1.00\n"},
        {"meme_article_ajoute_deux_fois", DEUX,
         {responsable(ajout_article(103, "1")), responsable(ajout_article(103, "2"))}, "ABab", DEUX,
         {"", ARTICLE_103_AJOUTE}, std::string(ARTICLES_SESSIONS) + "\t 103\t  1.00\t 1.00\t 1.00\n"},
        {"article_modifie_et_supprime", DEUX,
         {responsable(modification_article(101, "1", "1", "6")), responsable(suppression_article(101))}, "ABba",
         DEUX, {ARTICLE_101_SUPPRIME, ""}, LIGNE_102},
        {"champs_differents_d_un_article", DEUX,
         {responsable(modification_article(101, "1", "1", "6")), responsable(modification_article(101, "3", "1", "5"))},
         "ABab", DEUX, {"", ""}, std::string("\t 101\t  3.00\t 1.00\t 6.00\n") + LIGNE_102},
        {"meme_champ_le_dernier_gagne", DEUX,
         {responsable(modification_article(101, "1", "1", "6")), responsable(modification_article(101, "1", "1", "7"))},
         "ABba", DEUX, {"", ""}, std::string("\t 101\t  1.00\t 1.00\t 6.00\n") + LIGNE_102},
        {"article_supprime_et_autre_ajoute", DEUX,
         {responsable(suppression_article(101)), responsable(ajout_article(103, "1"))}, "ABab", DEUX, {"", ""},
         std::string(LIGNE_102) + "\t 103\t  1.00\t 1.00\t 1.00\n"},
    };
}

class Entrelacement : public Sessions, public testing::WithParamInterface<CasEntrelace> {};

TEST_P(Entrelacement, ChaqueQuitteGardeCeQueLesAutresOntEnregistre)
{
    const CasEntrelace &c = GetParam();
    ASSERT_EQ(c.roles.size(), c.erreurs.size());
    Dossier d;
    d.installer(boutique(c.clients));
    const std::vector<Resultat> r = jouer(d, c.roles, c.ordre);
    for (size_t i = 0; i < c.roles.size(); i++) {
        SCOPED_TRACE(std::string("exécution ") + static_cast<char>('a' + i));
        EXPECT_EQ(0, r[i].statut);
        EXPECT_EQ(c.erreurs[i], r[i].erreur);
        // Every run loaded the files as they were before: it says what it
        // says alone on them.
        EXPECT_EQ(seule(boutique(c.clients), c.roles[i]).sortie, r[i].sortie);
    }
    EXPECT_EQ(boutique(c.clients_apres, c.articles_apres), inventaire(d.donnee()));
}

INSTANTIATE_TEST_SUITE_P(Sessions, Entrelacement, testing::ValuesIn(cas_entrelaces()),
                         [](const testing::TestParamInfo<CasEntrelace> &i) {
                             return std::string(i.param.nom) + "_" + i.param.ordre;
                         });

// ------------------------------------------------ a file changed meanwhile


// What happens to the data files while a session waits at its menu: its
// quit reads them as they stand, by the rules of a load.
struct CasChange {
    const char *nom;
    std::function<void(const fs::path &donnee)> changer;
    std::string erreur;       // standard error of the run, whole
    Inventaire apres;         // donnee/ after the quit
    mode_t mode;              // of client.txt after the quit
    std::string clients = DEUX;
    Role role = client(12, 101, 2);
    std::string ligne_absente = ""; // of standard output, against the run alone
};

void PrintTo(const CasChange &c, std::ostream *os) { *os << c.nom; }

const char ARRETE[] = "12 10.00 0\n30 x 0\n7 1 1\n";
const char REGISTRE_INCOMPLET[] =
    "Le registre des clients n'a pu être relu en entier : vos changements n'y sont pas enregistrés.\n";
const char REGISTRE_INCOMPLET_12[] =
    "Le registre des clients n'a pu être relu en entier : la cagnotte du client 12 n'est pas enregistrée.\n";

// The client's record past the 100th: the file cannot be read whole.
std::string cent_un()
{
    return clients_numerotes(1000, 100) + "12 10.00 0\n";
}

// A register of more than 64 bytes: `debut` (its first records) then five
// more records.
std::string long_registre(const std::string &debut)
{
    return debut + clients_numerotes(1000, 5);
}

std::vector<CasChange> cas_changes()
{
    return {
        // Another writer changes the first byte only, the length the same:
        // the quit sees a changed file, and keeps the change. Every byte
        // counts in telling it, the first and those before the last 64.
        {"premier_octet_change",
         [](const fs::path &d) {
             std::string texte = lire(d / "client.txt");
             ASSERT_EQ(long_registre(DEUX), texte);
             ASSERT_GT(texte.size(), 64u);
             texte[0] = '4';
             ecrire(d / "client.txt", texte);
         },
         "", {{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", long_registre("42 10.00 0\n30 6.00 0\n")}}, 0644,
         long_registre(DEUX), client(30, 102, 4)},
        // Write-only: the file can be replaced but not read. It stays, and
        // the failed read is said once.
        {"illisible", [](const fs::path &d) { ASSERT_EQ(0, chmod((d / "client.txt").c_str(), 0200)); },
         std::string("fopen: Permission denied\n") + FIN_CLIENTS,
         {{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", DEUX}}, 0200},
        // A record that cannot be read stops the read: writing what was read
        // would lose the records past it, so nothing is written, and no
        // backup made.
        {"lecture_arretee", [](const fs::path &d) { ecrire(d / "client.txt", ARRETE); }, REGISTRE_INCOMPLET_12,
         {{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", ARRETE}}, 0644},
        {"plus_de_cent_enregistrements", [](const fs::path &d) { ecrire(d / "client.txt", cent_un()); },
         REGISTRE_INCOMPLET_12, {{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", cent_un()}}, 0644},
        // The kitty of the file plus the change of the session, rounded once:
        // 0.02 + (131072.0078125 - 0.01) rounds to 131072.03; rounding the
        // change first gave 131072.02.
        {"arrondi_unique", [](const fs::path &d) { ecrire(d / "client.txt", "12 0.02 0\n30 5.00 0\n"); }, "",
         {{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", "12 131072.03 0\n30 5.00 0\n"}}, 0644,
         "12 0.01 0\n30 5.00 0\n", client(12, 101, 262144)},
        // The manager's catalogue, changed meanwhile into one that cannot be
        // read whole: its changes are not written there, and its register is.
        {"catalogue_arrete", [](const fs::path &d) { ecrire(d / "articles.txt", "\t 101\t  x\n"); },
         std::string("Le catalogue n'a pu être relu en entier : vos changements n'y sont pas enregistrés.\n") +
             FIN_ARTICLES,
         {{"articles.txt", "\t 101\t  x\n"}, {"client.txt", "12 10.00 0\n30 5.00 0\n42 0.00 0\n"}}, 0644, DEUX,
         responsable(ajout_article(103, "1") + "8\n42\n"), "Sauvegarde des articles effectuée.\n"},
        // The same for the manager's register: what its save says as the
        // lock is let go, then the quit's closing line of that file.
        {"registre_arrete_pour_le_responsable", [](const fs::path &d) { ecrire(d / "client.txt", ARRETE); },
         std::string(REGISTRE_INCOMPLET) + FIN_CLIENTS, {{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", ARRETE}},
         0644, DEUX, responsable("8\n42\n"), "Sauvegarde des clients effectuée.\n"},
        // Both: each save's line as its lock is let go, the catalogue's
        // first, then the closing lines, once both saves are over.
        {"deux_fichiers_arretes",
         [](const fs::path &d) {
             ecrire(d / "articles.txt", "\t 101\t  x\n");
             ecrire(d / "client.txt", ARRETE);
         },
         std::string("Le catalogue n'a pu être relu en entier : vos changements n'y sont pas enregistrés.\n") +
             REGISTRE_INCOMPLET + FIN_ARTICLES + FIN_CLIENTS,
         {{"articles.txt", "\t 101\t  x\n"}, {"client.txt", ARRETE}}, 0644, DEUX,
         responsable(ajout_article(103, "1") + "8\n42\n"),
         "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n"},
    };
}

class ChangeEntreTemps : public Sessions, public testing::WithParamInterface<CasChange> {};

// The files of a run's folder before it starts.
Inventaire fichiers(const CasChange &c)
{
    Inventaire inv = {{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", c.clients}};
    if (c.role.debut[0] == '1')
        inv["mdp.txt"] = MDP;
    return inv;
}

TEST_P(ChangeEntreTemps, LuCommeAuChargement)
{
    const CasChange &c = GetParam();
    Dossier d;
    d.installer(fichiers(c));
    const fs::path fichier = d.donnee() / "client.txt";
    for (const auto &f : fichiers(c))
        ASSERT_EQ(0, chmod((d.donnee() / f.first).c_str(), 0644));
    // Root reads any file: the run is then another user's, who owns the
    // folder and its files.
    Options o;
    std::string programme;
    if (geteuid() == 0) {
        programme = programme_pour_tous(d, BINAIRE_BOUTIQUE);
        o.programme = programme.c_str();
        o.uid = USAGER;
        o.gid = USAGER;
        for (const fs::path &p : {d.travail(), d.donnee()})
            ASSERT_EQ(0, chown(p.c_str(), USAGER, USAGER)) << p;
        for (const auto &f : fichiers(c))
            ASSERT_EQ(0, chown((d.donnee() / f.first).c_str(), USAGER, USAGER)) << f.first;
    }
    Tenue tenue(d, c.role, o);
    ASSERT_TRUE(tenue.prete()) << tenue.deja_ecrit();
    c.changer(d.donnee());
    if (HasFatalFailure())
        return;
    const Resultat fin = tenue.finir();
    EXPECT_EQ(0, fin.statut);
    EXPECT_EQ(c.erreur, fin.erreur);
    Inventaire avant = fichiers(c);
    std::string sortie = seule(avant, c.role).sortie;
    if (!c.ligne_absente.empty()) {
        const size_t p = sortie.find(c.ligne_absente);
        ASSERT_NE(std::string::npos, p);
        sortie.erase(p, c.ligne_absente.size());
    }
    EXPECT_EQ(sortie, fin.sortie);
    struct stat st = {};
    ASSERT_EQ(0, stat(fichier.c_str(), &st));
    EXPECT_EQ(c.mode, st.st_mode & 07777);
    // So that the test reads it when it is not root.
    ASSERT_EQ(0, chmod(fichier.c_str(), (st.st_mode & 07777) | S_IRUSR));
    Inventaire apres = c.apres;
    if (avant.count("mdp.txt"))
        apres["mdp.txt"] = MDP;
    EXPECT_EQ(apres, inventaire(d.donnee()));
}

INSTANTIATE_TEST_SUITE_P(Sessions, ChangeEntreTemps, testing::ValuesIn(cas_changes()),
                         [](const testing::TestParamInfo<CasChange> &i) { return std::string(i.param.nom); });

// The re-read of the register fails once (EIO): said once, as a load says
// it, and nothing written.
TEST_F(Sessions, RelectureEnEchecDiteUneFois)
{
    SAUTER_SANS_STRACE();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", DEUX}});
    const fs::path fichier = fs::absolute(d.donnee() / "client.txt");
    // The load reads the file and meets its end: the third read of that path
    // is the first of the re-read.
    Options o;
    o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "trace=read", "-e",
                 "inject=read:error=EIO:when=3", "-P", fichier.string()};
    const Role r = client(12, 101, 2);
    Tenue tenue(d, r, o);
    ASSERT_TRUE(tenue.prete()) << tenue.deja_ecrit();
    ecrire(fichier, "12 10.00 0\n30 6.00 0\n");
    const Resultat fin = tenue.finir();
    EXPECT_EQ(0, fin.statut);
    EXPECT_EQ(std::string("fopen: Input/output error\n") + FIN_CLIENTS, fin.erreur);
    EXPECT_EQ(seule(Inventaire{{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", DEUX}}, r).sortie, fin.sortie);
    EXPECT_EQ((Inventaire{{"articles.txt", ARTICLES_SESSIONS}, {"client.txt", "12 10.00 0\n30 6.00 0\n"}}),
              inventaire(d.donnee()));
}

// ------------------------------------------------------- many rounds

// The regulars of the rounds, in the order of the file, with their kitties
// at the start in cents; 20 is suspended.
struct Habitue {
    int numero;
    int suspendu;
    long centimes;
};
const Habitue habitues[] = {{12, 0, 1000}, {20, 1, 350}, {30, 0, 500}, {44, 0, 0}};
const size_t NB_HABITUES = sizeof habitues / sizeof habitues[0];

std::string registre(const std::vector<long> &centimes)
{
    std::string texte;
    char ligne[64];
    for (size_t i = 0; i < NB_HABITUES; i++) {
        snprintf(ligne, sizeof ligne, "%d %ld.%02ld %d\n", habitues[i].numero, centimes[i] / 100, centimes[i] % 100,
                 habitues[i].suspendu);
        texte += ligne;
    }
    return texte;
}

std::vector<long> centimes_de_depart()
{
    std::vector<long> c;
    for (const Habitue &h : habitues)
        c.push_back(h.centimes);
    return c;
}

// The seed of the draws: BOUTIQUE_GRAINE when it is set, to play a failing
// draw again, else a fixed one.
unsigned graine_des_tirages()
{
    const char *g = getenv("BOUTIQUE_GRAINE");
    const unsigned graine = g ? static_cast<unsigned>(strtoul(g, nullptr, 10)) : 2026u;
    printf("graine des tirages : %u\n", graine);
    return graine;
}

// An order for jouer() where each run starts before it ends, and the first
// two both start before any ends.
std::string ordre_tire(size_t n, std::mt19937 &tirage)
{
    std::string a_lancer, en_cours, ordre;
    for (size_t i = 0; i < n; i++)
        a_lancer += static_cast<char>('A' + i);
    std::shuffle(a_lancer.begin(), a_lancer.end(), tirage);
    while (!a_lancer.empty() || !en_cours.empty()) {
        if (!a_lancer.empty() && (ordre.size() < 2 || en_cours.empty() || tirage() % 2)) {
            en_cours += a_lancer.back();
            ordre += a_lancer.back();
            a_lancer.pop_back();
        } else {
            const size_t k = tirage() % en_cours.size();
            ordre += static_cast<char>(std::tolower(static_cast<unsigned char>(en_cours[k])));
            en_cours.erase(k, 1);
        }
    }
    return ordre;
}

// Rounds of two to four sessions of different regulars, started and ended in
// a drawn order over one folder: after each round every kitty is its start
// plus the credits of all its sessions.
TEST_F(Sessions, ClientsDansUnOrdreTire)
{
    const unsigned graine = graine_des_tirages();
    SCOPED_TRACE("graine " + std::to_string(graine));
    std::mt19937 tirage(graine);
    std::vector<long> centimes = centimes_de_depart();
    Dossier d;
    d.installer(boutique(registre(centimes)));
    for (int tour = 0; tour < 30; tour++) {
        std::vector<size_t> qui(NB_HABITUES);
        for (size_t i = 0; i < NB_HABITUES; i++)
            qui[i] = i;
        std::shuffle(qui.begin(), qui.end(), tirage);
        qui.resize(2 + tirage() % 3);
        std::vector<Role> roles;
        std::vector<long> credits;
        for (size_t h : qui) {
            const bool a_101 = tirage() % 2 == 0;
            const int quantite = 1 + static_cast<int>(tirage() % 4);
            roles.push_back(client(habitues[h].numero, a_101 ? 101 : 102, quantite, habitues[h].suspendu == 1));
            credits.push_back(quantite * (a_101 ? 50 : 25));
        }
        const std::string ordre = ordre_tire(roles.size(), tirage);
        SCOPED_TRACE("tour " + std::to_string(tour) + ", ordre " + ordre);
        const std::vector<Resultat> r = jouer(d, roles, ordre);
        for (size_t i = 0; i < roles.size(); i++) {
            EXPECT_EQ(0, r[i].statut) << "exécution " << static_cast<char>('a' + i);
            EXPECT_EQ("", r[i].erreur) << "exécution " << static_cast<char>('a' + i);
            centimes[qui[i]] += credits[i];
        }
        ASSERT_EQ(boutique(registre(centimes)), inventaire(d.donnee()));
    }
}

// All the regulars held at their menus, then resumed at the same moment:
// their saves meet in an order that nobody chooses, and none is lost.
TEST_F(Sessions, ClientsRelachesEnsemble)
{
    std::vector<long> centimes = centimes_de_depart();
    Dossier d;
    d.installer(boutique(registre(centimes)));
    for (int tour = 0; tour < 10; tour++) {
        SCOPED_TRACE("tour " + std::to_string(tour));
        std::vector<std::unique_ptr<Tenue>> tenues;
        for (size_t i = 0; i < NB_HABITUES; i++) {
            const int quantite = static_cast<int>(i) + 1; // credits 0.50 × quantite
            tenues.push_back(std::make_unique<Tenue>(
                d, client(habitues[i].numero, 101, quantite, habitues[i].suspendu == 1), Options()));
            ASSERT_TRUE(tenues.back()->prete()) << tenues.back()->deja_ecrit();
        }
        std::vector<Resultat> r(NB_HABITUES);
        std::vector<std::thread> fils;
        for (size_t i = 0; i < NB_HABITUES; i++)
            fils.emplace_back([&, i] { r[i] = tenues[i]->finir(); });
        for (std::thread &f : fils)
            f.join();
        for (size_t i = 0; i < NB_HABITUES; i++) {
            EXPECT_EQ(0, r[i].statut) << "exécution " << i;
            EXPECT_EQ("", sans_attente(r[i].erreur)) << "exécution " << i;
            centimes[i] += 50 * static_cast<long>(i + 1);
        }
        ASSERT_EQ(boutique(registre(centimes)), inventaire(d.donnee()));
    }
}

} // namespace

// --------------------------------------------------- a load meanwhile

namespace {

// Another writer's change made while the load reads the register, once its
// records are read (a kitty rewritten in place, the length the same): the
// look at the quit sees a changed file, and the change is kept.
TEST_F(Sessions, ChangePendantLeChargement)
{
    SAUTER_SANS_STRACE();
    Dossier d;
    d.installer(boutique(DEUX));
    const fs::path registre = d.donnee() / "client.txt";
    // The run stops when back from its second read of the register, the one
    // that finds its end; it cannot go further until it is continued.
    Options o;
    o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "trace=read", "-e",
                 "inject=read:signal=STOP:when=2", "-P", registre.string()};
    o.signaux_ignores = {SIGHUP}; // see hors_des_raccrochages
    std::atomic<bool> fini(false);
    Resultat r;
    std::thread fil([&] {
        r = d.executer(CLIENT_12.debut + CLIENT_12.suite, o);
        fini = true;
    });
    pid_t programme = 0;
    attendre_que([&] { return (programme = programme_dans(d.travail())) != 0 && lu_jusqu_au_bout(programme, registre); },
                 fini);
    ecrire(registre, "12 10.00 0\n30 7.00 0\n");
    attendre_que([&] { return kill(programme, SIGCONT) != 0; }, fini);
    fil.join();
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ(seule(boutique(DEUX), CLIENT_12).sortie, r.sortie);
    EXPECT_EQ(boutique("12 11.00 0\n30 7.00 0\n"), inventaire(d.donnee()));
}

} // namespace

// ------------------------------------------- clients and managers, drawn

namespace {

// What each quit must leave is stated here as properties of the files before
// and after it, apart from the program's merge: a session's deletions are
// absent, its changed fields hold its values, its adds are present once,
// every credit is summed, and what it did not touch stays as the file holds
// it. A record holds its key and up to three fields, in cents (a client:
// kitty, suspension flag; an article: weight, volume, price).
struct Fiche {
    int cle;
    long champ[3];
};
using Table = std::vector<Fiche>;

// A session's view of one table: as loaded, and as it holds it now with
// the index in `charge` each record came from (-1: added).
struct Vue {
    Table charge, mien;
    std::vector<int> origine;
    int nb_champs;
};

Vue vue_chargee(const Table &t, int nb_champs)
{
    Vue v{t, t, {}, nb_champs};
    for (size_t i = 0; i < t.size(); i++)
        v.origine.push_back(static_cast<int>(i));
    return v;
}

int premier_de(const Table &t, int cle)
{
    for (size_t i = 0; i < t.size(); i++)
        if (t[i].cle == cle)
            return static_cast<int>(i);
    return -1;
}

// The records of `cle` in `t`, in order.
Table de_cle(const Table &t, int cle)
{
    Table r;
    for (const Fiche &f : t)
        if (f.cle == cle)
            r.push_back(f);
    return r;
}

int nombre_de(const Table &t, int cle) { return static_cast<int>(de_cle(t, cle).size()); }

// A table as one line of text, for comparisons and messages.
std::string decrire(const Table &t)
{
    std::string s;
    for (const Fiche &f : t)
        s += std::to_string(f.cle) + ":" + std::to_string(f.champ[0]) + "," + std::to_string(f.champ[1]) + "," +
             std::to_string(f.champ[2]) + " ";
    return s;
}

bool change_de(const Fiche &a, const Fiche &b, int nb_champs)
{
    for (int k = 0; k < nb_champs; k++)
        if (a.champ[k] != b.champ[k])
            return true;
    return false;
}

// What a manager's session did to one key of a table: its records of the
// key at the load and those it kept, the one it changed where it loaded a
// single one (and that record as loaded), the record it added.
struct Touche {
    int charges = 0, gardes = 0;
    bool change = false;
    const Fiche *seul_charge = nullptr, *seul_mien = nullptr;
    const Fiche *ajout = nullptr;
    bool touchee() const { return gardes < charges || change || ajout; }
};

std::map<int, Touche> touches(const Vue &v)
{
    std::map<int, Touche> t;
    for (const Fiche &f : v.charge)
        t[f.cle].charges++;
    for (size_t j = 0; j < v.mien.size(); j++) {
        Touche &k = t[v.mien[j].cle];
        const int o = v.origine[j];
        if (o < 0) {
            k.ajout = &v.mien[j];
            continue;
        }
        const Fiche &c = v.charge[static_cast<size_t>(o)];
        k.gardes++;
        k.change = k.change || change_de(c, v.mien[j], v.nb_champs);
        if (k.charges == 1) {
            k.seul_charge = &c;
            k.seul_mien = &v.mien[j];
        }
    }
    return t;
}

// Whether the keys of `t` are, in order, some of those of `de`.
bool sous_suite(const Table &t, const Table &de)
{
    size_t i = 0;
    for (const Fiche &f : de)
        if (i < t.size() && t[i].cle == f.cle)
            i++;
    return i == t.size();
}

int rang_parmi_les_siens(const Table &t, size_t i)
{
    int r = 0;
    for (size_t j = 0; j < i; j++)
        r += t[j].cle == t[i].cle;
    return r;
}

std::string supprime_entre_temps(const std::string &sujet, int cle)
{
    return sujet + " " + std::to_string(cle) +
           " a été supprimé entre-temps par une autre session : votre modification n'est pas enregistrée.\n";
}

std::string ajoute_entre_temps(const std::string &sujet, int cle)
{
    return sujet + " " + std::to_string(cle) +
           " a été ajouté entre-temps par une autre session : votre ajout n'est pas enregistré.\n";
}

std::string montant(long centimes)
{
    char texte[32];
    const long a = centimes < 0 ? -centimes : centimes;
    snprintf(texte, sizeof texte, "%s%ld.%02ld", centimes < 0 ? "-" : "", a / 100, a % 100);
    return texte;
}

std::string texte_clients(const Table &t)
{
    std::string s;
    for (const Fiche &f : t)
        s += std::to_string(f.cle) + " " + montant(f.champ[0]) + " " + std::to_string(f.champ[1]) + "\n";
    return s;
}

std::string texte_articles(const Table &t)
{
    std::string s;
    for (const Fiche &f : t)
        s += "\t " + std::to_string(f.cle) + "\t  " + montant(f.champ[0]) + "\t " + montant(f.champ[1]) + "\t " +
             montant(f.champ[2]) + "\n";
    return s;
}

// The shop's files, as the rounds read them.
struct Etat {
    Table articles, clients;
};

// One drawn session: its input, and what its quit does to the files.
struct Seance {
    Role role;
    std::string erreur_avant; // the refusals of its screens, before the quit
    bool responsable;
    Vue articles, clients;           // a manager's views
    int numero = 0;                  // a client's number
    long chargee = 0, finale = 0;    // a client's kitty, in cents
};

const int NUMEROS[] = {12, 20, 30, 44, 50};
const int REFERENCES[] = {103, 104, 105};

template <typename T, size_t N> T tirer(const T (&valeurs)[N], std::mt19937 &tirage) { return valeurs[tirage() % N]; }

// A client of the register at the start, with a basket of one line and,
// now and then, a part of the kitty paid.
Seance seance_client(const Etat &e, std::mt19937 &tirage)
{
    Seance s{};
    const Fiche &f = e.clients[tirage() % e.clients.size()];
    s.numero = f.cle;
    const Fiche &sienne = e.clients[static_cast<size_t>(premier_de(e.clients, f.cle))];
    s.chargee = sienne.champ[0];
    const bool a_101 = tirage() % 2 == 0;
    const int quantite = 1 + static_cast<int>(tirage() % 4);
    s.finale = s.chargee + quantite * (a_101 ? 50 : 25);
    std::string fin = "9\n";
    if (sienne.champ[1] != 1) {
        if (s.finale >= 25 && tirage() % 3 == 0) {
            const long paye = 25 * static_cast<long>(1 + tirage() % static_cast<unsigned>(s.finale / 25));
            fin += "1\n" + montant(paye) + "\n";
            s.finale -= paye;
        } else {
            fin += "0\n";
        }
    }
    s.role = {"2\n" + std::to_string(s.numero) + "\n0\n50\n20\n",
              "3\n" + std::string(a_101 ? "101" : "102") + "\n" + std::to_string(quantite) + "\n" + fin};
    return s;
}

void retirer(Vue *v, int i)
{
    v->mien.erase(v->mien.begin() + i);
    v->origine.erase(v->origine.begin() + i);
}

void ajouter(Vue *v, const Fiche &f)
{
    v->mien.push_back(f);
    v->origine.push_back(-1);
}

// A manager's one to three changes, each as its screen takes it.
Seance seance_responsable(const Etat &e, std::mt19937 &tirage)
{
    Seance s{};
    s.responsable = true;
    s.articles = vue_chargee(e.articles, 3);
    s.clients = vue_chargee(e.clients, 2);
    std::string choix;
    for (int n = 1 + static_cast<int>(tirage() % 3); n > 0; n--) {
        const int numero = tirer(NUMEROS, tirage), reference = tirer(REFERENCES, tirage);
        const std::string num = std::to_string(numero), ref = std::to_string(reference);
        const int c = premier_de(s.clients.mien, numero), a = premier_de(s.articles.mien, reference);
        switch (tirage() % 6) {
        case 0: // add a client
            choix += "8\n" + num + "\n";
            if (c != -1)
                s.erreur_avant += "\t /!/ Client déjà existant. /!/\n";
            else
                ajouter(&s.clients, {numero, {0, 0, 0}});
            break;
        case 1: // delete a client
            choix += "10\n" + num + "\n" + (c != -1 ? "0\n" : "");
            if (c != -1)
                retirer(&s.clients, c);
            break;
        case 2: // suspend or reactivate a client
            choix += "9\n" + num + "\n" + (c != -1 ? "0\n" : "");
            if (c != -1)
                s.clients.mien[static_cast<size_t>(c)].champ[1] ^= 1;
            break;
        case 3: { // add an article
            const long prix = 100 * static_cast<long>(1 + tirage() % 3);
            choix += "5\n" + ref + "\n";
            if (a != -1) {
                s.erreur_avant += "\t /!/ Article déjà existant. /!/ \n";
            } else {
                choix += "1\n1\n" + montant(prix) + "\n";
                ajouter(&s.articles, {reference, {100, 100, prix}});
            }
            break;
        }
        case 4: // delete an article
            choix += "6\n" + ref + "\n";
            if (a == -1)
                s.erreur_avant += "\t Article non trouvé.\n";
            else
                retirer(&s.articles, a);
            break;
        default: { // change an article, some of its fields kept
            long valeurs[3];
            for (long &v : valeurs)
                v = 100 * static_cast<long>(1 + tirage() % 2);
            choix += "7\n" + ref + "\n" + montant(valeurs[0]) + "\n" + montant(valeurs[1]) + "\n" + montant(valeurs[2]) +
                     "\n";
            if (a == -1)
                s.erreur_avant += "\t Article non trouvé.\n";
            else
                for (int k = 0; k < 3; k++)
                    s.articles.mien[static_cast<size_t>(a)].champ[k] = valeurs[k];
            break;
        }
        }
    }
    s.role = responsable(choix);
    return s;
}

// The files that the drawn rounds start from.
Etat etat_des_tirages()
{
    Etat e;
    e.articles = {{101, {100, 100, 500}}, {102, {50, 50, 250}}, {103, {100, 100, 100}}};
    // A number twice, as a hand-written file may hold it.
    e.clients = {{12, {1000, 0, 0}}, {20, {350, 1, 0}}, {30, {500, 0, 0}}, {44, {0, 0, 0}}, {44, {200, 1, 0}}};
    return e;
}

// A manager or a client, drawn; a client only while the register has one.
Seance seance_tiree(const Etat &e, std::mt19937 &tirage)
{
    const bool responsable = e.clients.empty() || tirage() % 2 == 0;
    return responsable ? seance_responsable(e, tirage) : seance_client(e, tirage);
}

// The files of a shop read back; the test checks that their bytes are those
// that texte_clients and texte_articles write of what is read.
long centimes_de(const std::string &m)
{
    const bool negatif = !m.empty() && m[0] == '-';
    const std::string a = negatif ? m.substr(1) : m;
    const size_t point = a.find('.');
    const long c = std::stol(a.substr(0, point)) * 100 + std::stol(a.substr(point + 1));
    return negatif ? -c : c;
}

Etat etat_lu(const Inventaire &inv)
{
    Etat e;
    std::istringstream clients(inv.at("client.txt")), articles(inv.at("articles.txt"));
    int cle;
    long suspendu;
    std::string cagnotte, poids, volume, prix;
    while (clients >> cle >> cagnotte >> suspendu)
        e.clients.push_back({cle, {centimes_de(cagnotte), suspendu, 0}});
    while (articles >> cle >> poids >> volume >> prix)
        e.articles.push_back({cle, {centimes_de(poids), centimes_de(volume), centimes_de(prix)}});
    return e;
}

// One table at a manager's quit, from the file just before it to the file
// after. A record the session loaded is still in the file where the file
// holds more records of its key than its rank among them at the load; an
// add of a key that the file holds more of than the session loaded was
// made meanwhile by another. The rounds never fill a table (six records at
// most). Returns the lines the quit must say of the table: its changes
// that cannot be made, then its adds.
std::string verifier_quitte(const Vue &v, const Table &avant, const Table &apres, const std::string &sujet)
{
    std::string modifications, ajouts;
    Table faits;
    for (size_t j = 0; j < v.mien.size(); j++) {
        const Fiche &m = v.mien[j];
        const int o = v.origine[j];
        if (o >= 0) {
            const size_t i = static_cast<size_t>(o);
            if (change_de(v.charge[i], m, v.nb_champs) && nombre_de(avant, m.cle) <= rang_parmi_les_siens(v.charge, i))
                modifications += supprime_entre_temps(sujet, m.cle);
        } else if (nombre_de(avant, m.cle) > nombre_de(v.charge, m.cle)) {
            ajouts += ajoute_entre_temps(sujet, m.cle);
        } else {
            faits.push_back(m);
        }
    }
    // Its adds at the end, in order; before them, records of the file as it
    // stood, in its order.
    const size_t n = apres.size() - std::min(apres.size(), faits.size());
    const Table tete(apres.begin(), apres.begin() + static_cast<long>(n));
    const Table fin(apres.begin() + static_cast<long>(n), apres.end());
    EXPECT_EQ(decrire(faits), decrire(fin)) << sujet << " : ses ajouts, à la fin";
    EXPECT_TRUE(sous_suite(tete, avant)) << decrire(tete) << "/ " << decrire(avant);
    const std::map<int, Touche> t = touches(v);
    for (const auto &[cle, k] : t) {
        SCOPED_TRACE(sujet + " " + std::to_string(cle));
        if (k.ajout)
            EXPECT_EQ(1, nombre_de(apres, cle)) << "ajouté une fois";
        else
            EXPECT_LE(nombre_de(apres, cle), k.gardes) << "ses suppressions absentes";
        if (!k.touchee()) {
            EXPECT_EQ(decrire(de_cle(avant, cle)), decrire(de_cle(apres, cle))) << "ce qu'elle n'a pas touché";
        } else if (nombre_de(avant, cle) == k.charges) {
            // As many records of the key as it loaded: each stands for the
            // one loaded at its rank, and those it kept take the fields it
            // changed.
            const Table du_fichier = de_cle(avant, cle);
            Table attendus;
            size_t rang = 0;
            for (size_t i = 0; i < v.charge.size(); i++) {
                if (v.charge[i].cle != cle)
                    continue;
                for (size_t j = 0; j < v.mien.size(); j++)
                    if (v.origine[j] == static_cast<int>(i)) {
                        Fiche f = du_fichier[rang];
                        for (int c = 0; c < v.nb_champs; c++)
                            if (v.mien[j].champ[c] != v.charge[i].champ[c])
                                f.champ[c] = v.mien[j].champ[c];
                        attendus.push_back(f);
                    }
                rang++;
            }
            if (k.ajout)
                attendus.push_back(*k.ajout);
            EXPECT_EQ(decrire(attendus), decrire(de_cle(apres, cle))) << "ses champs changés, les autres du fichier";
        } else if (nombre_de(avant, cle) == 0 && !k.ajout) {
            EXPECT_EQ(0, nombre_de(apres, cle)) << "supprimé entre-temps";
        }
    }
    for (const Fiche &f : avant) {
        if (t.count(f.cle))
            continue;
        EXPECT_EQ(decrire(de_cle(avant, f.cle)), decrire(de_cle(apres, f.cle))) << "venu entre-temps : " << f.cle;
    }
    return modifications + ajouts;
}

std::string plus_au_registre(int numero)
{
    return "Le client " + std::to_string(numero) + " n'est plus au registre : sa cagnotte n'est pas enregistrée.\n";
}

const char NEGATIVE_DEBUT[] = "Attention : la cagnotte du client ";
const char NEGATIVE_FIN[] = " euros) : elle a servi dans une autre session en même temps.\n";

// A client's quit: the first record of its number moves by what its
// session credited or paid, and all else stays. Returns the line it must
// say.
std::string verifier_client(const Seance &s, const Etat &avant, const Etat &apres)
{
    Etat attendu = avant;
    std::string ligne;
    const int j = premier_de(avant.clients, s.numero);
    if (j == -1) {
        ligne = plus_au_registre(s.numero);
    } else {
        long &cagnotte = attendu.clients[static_cast<size_t>(j)].champ[0];
        cagnotte += s.finale - s.chargee;
        if (cagnotte < 0 && s.finale >= 0)
            ligne = NEGATIVE_DEBUT + std::to_string(s.numero) + " est négative (" + montant(cagnotte) + NEGATIVE_FIN;
    }
    EXPECT_EQ(decrire(attendu.clients), decrire(apres.clients)) << "sa seule cagnotte";
    EXPECT_EQ(decrire(attendu.articles), decrire(apres.articles));
    return ligne;
}

// The quit of `s` from the files `avant` to `apres`: the lines it must say.
std::string verifier(const Seance &s, const Etat &avant, const Etat &apres)
{
    if (!s.responsable)
        return verifier_client(s, avant, apres);
    return s.erreur_avant + verifier_quitte(s.articles, avant.articles, apres.articles, "L'article") +
           verifier_quitte(s.clients, avant.clients, apres.clients, "Le client");
}

// One table after the quits, in an order that nobody chooses, of managers
// who all loaded it as `depart`; `credits` is what the clients' sessions
// moved each kitty by (the register only). Whatever the order: a key that
// one deleted holds no more records than it kept, unless one added it
// again; a key added where there was none is there once, as one of its
// adders wrote it; a field that managers changed holds one of their values,
// another the file's as loaded (a kitty, plus the credits); the keys that
// nobody touched stay; the records loaded keep their order, before those
// added.
void verifier_table_ensemble(const std::vector<const Vue *> &vues, int nb_champs, const Table &depart,
                             const Table &fin, const std::map<int, long> &credits)
{
    std::vector<std::map<int, Touche>> t;
    std::set<int> cles;
    for (const Vue *v : vues) {
        t.push_back(touches(*v));
        for (const auto &[cle, k] : t.back())
            cles.insert(cle);
    }
    for (const Table *table : {&depart, &fin})
        for (const Fiche &f : *table)
            cles.insert(f.cle);
    std::set<int> ajoutees;
    for (int cle : cles) {
        SCOPED_TRACE("clé " + std::to_string(cle));
        std::vector<const Fiche *> ajouts;
        int gardes = INT_MAX;
        bool touchee = false;
        for (const std::map<int, Touche> &m : t) {
            const auto it = m.find(cle);
            if (it == m.end())
                continue;
            const Touche &k = it->second;
            touchee = touchee || k.touchee();
            if (k.ajout)
                ajouts.push_back(k.ajout);
            if (k.gardes < k.charges)
                gardes = std::min(gardes, k.gardes);
        }
        const Table siens = de_cle(fin, cle);
        const int n = static_cast<int>(siens.size());
        if (!ajouts.empty()) {
            ajoutees.insert(cle);
            if (nombre_de(depart, cle) > 0) {
                EXPECT_LE(n, 1) << "rajouté";
                continue;
            }
            bool d_un_ajout = false;
            for (const Fiche *a : ajouts)
                d_un_ajout = d_un_ajout || (n == 1 && decrire({*a}) == decrire(siens));
            EXPECT_TRUE(d_un_ajout) << "ajouté une fois, par l'un d'eux : " << decrire(siens);
            continue;
        }
        if (gardes != INT_MAX) {
            EXPECT_LE(n, gardes) << "supprimé";
            continue;
        }
        Table attendue = de_cle(depart, cle);
        ASSERT_EQ(attendue.size(), siens.size()) << "que personne n'a ni supprimé ni ajouté";
        if (attendue.empty())
            continue;
        const auto credit = credits.find(cle);
        if (credit != credits.end())
            attendue[0].champ[0] += credit->second;
        if (!touchee) {
            EXPECT_EQ(decrire(attendue), decrire(siens)) << "que personne n'a changé";
            continue;
        }
        if (attendue.size() != 1)
            continue; // a number written twice, changed: its counts only
        for (int c = 0; c < nb_champs; c++) {
            std::set<long> valeurs;
            for (const std::map<int, Touche> &m : t) {
                const auto it = m.find(cle);
                if (it == m.end() || !it->second.seul_mien)
                    continue;
                if (it->second.seul_mien->champ[c] != it->second.seul_charge->champ[c])
                    valeurs.insert(it->second.seul_mien->champ[c]);
            }
            if (valeurs.empty())
                EXPECT_EQ(attendue[0].champ[c], siens[0].champ[c]) << "champ " << c << " que personne n'a changé";
            else
                EXPECT_TRUE(valeurs.count(siens[0].champ[c])) << "champ " << c << " : " << siens[0].champ[c];
        }
    }
    Table anciens;
    bool nouveau_vu = false;
    for (const Fiche &f : fin) {
        const bool de_depart = nombre_de(depart, f.cle) > 0;
        if (de_depart && ajoutees.count(f.cle))
            continue;
        if (!de_depart)
            nouveau_vu = true;
        else {
            EXPECT_FALSE(nouveau_vu) << "un chargé après un ajouté : " << decrire(fin);
            anciens.push_back(f);
        }
    }
    EXPECT_TRUE(sous_suite(anciens, depart)) << decrire(anciens) << "/ " << decrire(depart);
}

// Whether some session other than `i` deleted a record of `cle` in the table
// `vue` gives of it; or added one.
bool autre_supprime(const std::vector<Seance> &seances, size_t i, Vue Seance::*vue, int cle)
{
    for (size_t k = 0; k < seances.size(); k++)
        if (k != i && seances[k].responsable) {
            const std::map<int, Touche> t = touches(seances[k].*vue);
            const auto it = t.find(cle);
            if (it != t.end() && it->second.gardes < it->second.charges)
                return true;
        }
    return false;
}

bool autre_ajoute(const std::vector<Seance> &seances, size_t i, Vue Seance::*vue, int cle)
{
    for (size_t k = 0; k < seances.size(); k++)
        if (k != i && seances[k].responsable) {
            const std::map<int, Touche> t = touches(seances[k].*vue);
            const auto it = t.find(cle);
            if (it != t.end() && it->second.ajout)
                return true;
        }
    return false;
}

// What a manager may say, whatever the order: its screens' refusals, then,
// in the order of its quit, some of the lines of its changes that another
// session's change may make true. `dits` counts the adds said refused, by
// table and key.
void verifier_dit_responsable(const std::vector<Seance> &seances, size_t i, const std::string &erreur,
                              std::map<std::pair<bool, int>, int> *dits)
{
    const Seance &s = seances[i];
    ASSERT_EQ(s.erreur_avant, erreur.substr(0, s.erreur_avant.size()));
    std::string reste = erreur.substr(s.erreur_avant.size());
    const auto dire = [&](const std::string &ligne, bool possible) {
        if (possible && reste.compare(0, ligne.size(), ligne) == 0) {
            reste.erase(0, ligne.size());
            return true;
        }
        return false;
    };
    for (Vue Seance::*vue : {&Seance::articles, &Seance::clients}) {
        const Vue &v = s.*vue;
        const std::string sujet = vue == &Seance::articles ? "L'article" : "Le client";
        for (size_t j = 0; j < v.mien.size(); j++)
            if (v.origine[j] >= 0 && change_de(v.charge[static_cast<size_t>(v.origine[j])], v.mien[j], v.nb_champs))
                dire(supprime_entre_temps(sujet, v.mien[j].cle), autre_supprime(seances, i, vue, v.mien[j].cle));
        for (size_t j = 0; j < v.mien.size(); j++)
            if (v.origine[j] < 0 &&
                dire(ajoute_entre_temps(sujet, v.mien[j].cle), autre_ajoute(seances, i, vue, v.mien[j].cle)))
                (*dits)[{vue == &Seance::clients, v.mien[j].cle}]++;
    }
    EXPECT_EQ("", reste) << "au-delà de ce que d'autres ont pu rendre vrai";
}

// A client may say that its number was deleted, where a manager deleted a
// record of it, or that its kitty came out negative, where another session
// changed it too.
void verifier_dit_client(const std::vector<Seance> &seances, size_t i, const std::string &erreur)
{
    const Seance &s = seances[i];
    if (erreur.empty())
        return;
    if (erreur == plus_au_registre(s.numero)) {
        EXPECT_TRUE(autre_supprime(seances, i, &Seance::clients, s.numero)) << erreur;
        return;
    }
    const std::string debut = NEGATIVE_DEBUT + std::to_string(s.numero) + " est négative (-";
    ASSERT_EQ(debut, erreur.substr(0, debut.size()));
    ASSERT_GE(erreur.size(), debut.size() + strlen(NEGATIVE_FIN));
    EXPECT_EQ(NEGATIVE_FIN, erreur.substr(erreur.size() - strlen(NEGATIVE_FIN)));
    bool autre = false;
    for (size_t k = 0; k < seances.size(); k++)
        if (k != i)
            autre = autre || (seances[k].responsable ? touches(seances[k].clients)[s.numero].touchee()
                                                      : seances[k].numero == s.numero);
    EXPECT_TRUE(autre) << erreur;
}

// Sessions that all loaded `depart`, quit in an order that nobody chooses,
// ending on `fin`.
void verifier_ensemble(const Etat &depart, const std::vector<Seance> &seances, const std::vector<Resultat> &r,
                       const Etat &fin)
{
    std::vector<const Vue *> articles, clients;
    std::map<int, long> credits;
    std::map<std::pair<bool, int>, int> dits;
    for (size_t i = 0; i < seances.size(); i++) {
        SCOPED_TRACE("exécution " + std::to_string(i) + " : " + seances[i].role.debut + seances[i].role.suite);
        EXPECT_EQ(0, r[i].statut);
        const std::string erreur = sans_attente(r[i].erreur);
        if (seances[i].responsable) {
            articles.push_back(&seances[i].articles);
            clients.push_back(&seances[i].clients);
            verifier_dit_responsable(seances, i, erreur, &dits);
        } else {
            credits[seances[i].numero] += seances[i].finale - seances[i].chargee;
            verifier_dit_client(seances, i, erreur);
        }
    }
    // Of the managers who add a key that none had, all but one say it was
    // added meanwhile.
    for (const bool registre : {false, true}) {
        std::map<int, int> ajouts;
        for (const Vue *v : registre ? clients : articles)
            for (const auto &[cle, k] : touches(*v))
                if (k.ajout && nombre_de(registre ? depart.clients : depart.articles, cle) == 0)
                    ajouts[cle]++;
        for (const auto &[cle, n] : ajouts)
            EXPECT_EQ(n - 1, (dits[{registre, cle}])) << (registre ? "client " : "article ") << cle;
    }
    {
        SCOPED_TRACE("articles");
        verifier_table_ensemble(articles, 3, depart.articles, fin.articles, {});
    }
    SCOPED_TRACE("clients");
    verifier_table_ensemble(clients, 2, depart.clients, fin.clients, credits);
}

// Rounds of three to six sessions of clients and managers over one folder,
// started and quit in a drawn order, each quit resumed alone: after each
// quit, its error output and both files hold what verifier() states.
TEST_F(Sessions, ClientsEtResponsablesDansUnOrdreTire)
{
    const unsigned graine = graine_des_tirages();
    SCOPED_TRACE("graine " + std::to_string(graine));
    std::mt19937 tirage(graine);
    Etat e = etat_des_tirages();
    Dossier d;
    d.installer(boutique(texte_clients(e.clients), texte_articles(e.articles)));
    for (int tour = 0; tour < 12; tour++) {
        const std::string ordre = ordre_tire(3 + tirage() % 4, tirage);
        SCOPED_TRACE("tour " + std::to_string(tour) + ", ordre " + ordre);
        std::vector<Seance> seances(ordre.size() / 2);
        std::vector<std::unique_ptr<Tenue>> tenues(seances.size());
        for (char etape : ordre) {
            const size_t i = static_cast<size_t>(std::tolower(static_cast<unsigned char>(etape)) - 'a');
            SCOPED_TRACE(std::string("étape ") + etape);
            if (std::isupper(static_cast<unsigned char>(etape))) {
                seances[i] = seance_tiree(e, tirage);
                tenues[i] = std::make_unique<Tenue>(d, seances[i].role, Options());
                ASSERT_TRUE(tenues[i]->prete()) << tenues[i]->deja_ecrit();
            } else {
                const Resultat r = tenues[i]->finir();
                const Inventaire inv = inventaire(d.donnee());
                const Etat apres = etat_lu(inv);
                const std::string role = seances[i].role.debut + seances[i].role.suite;
                ASSERT_EQ(boutique(texte_clients(apres.clients), texte_articles(apres.articles)), inv) << role;
                EXPECT_EQ(0, r.statut);
                EXPECT_EQ(verifier(seances[i], e, apres), r.erreur) << role;
                ASSERT_FALSE(HasFailure()) << role;
                e = apres;
            }
        }
    }
}

// Sessions of clients and managers held at their menus, all loaded from
// the same files, then resumed at the same moment: their quits meet in an
// order that nobody chooses. What they leave, files and error outputs,
// holds what verifier_ensemble() states for any order of the quits.
TEST_F(Sessions, ClientsEtResponsablesRelachesEnsemble)
{
    const unsigned graine = graine_des_tirages();
    SCOPED_TRACE("graine " + std::to_string(graine));
    std::mt19937 tirage(graine);
    Etat e = etat_des_tirages();
    Dossier d;
    d.installer(boutique(texte_clients(e.clients), texte_articles(e.articles)));
    for (int tour = 0; tour < 8; tour++) {
        SCOPED_TRACE("tour " + std::to_string(tour));
        std::vector<Seance> seances;
        std::vector<std::unique_ptr<Tenue>> tenues;
        for (size_t n = 3 + tirage() % 2; seances.size() < n;) {
            seances.push_back(seance_tiree(e, tirage));
            tenues.push_back(std::make_unique<Tenue>(d, seances.back().role, Options()));
            ASSERT_TRUE(tenues.back()->prete()) << tenues.back()->deja_ecrit();
        }
        std::vector<Resultat> r(seances.size());
        std::vector<std::thread> fils;
        for (size_t i = 0; i < seances.size(); i++)
            fils.emplace_back([&, i] { r[i] = tenues[i]->finir(); });
        for (std::thread &f : fils)
            f.join();
        const Inventaire inv = inventaire(d.donnee());
        const Etat fin = etat_lu(inv);
        ASSERT_EQ(boutique(texte_clients(fin.clients), texte_articles(fin.articles)), inv);
        verifier_ensemble(e, seances, r, fin);
        std::string vu;
        for (size_t i = 0; i < seances.size(); i++)
            vu += seances[i].role.debut + seances[i].role.suite + "-> " + std::to_string(r[i].statut) + " " +
                  r[i].erreur + "\n";
        ASSERT_FALSE(HasFailure()) << vu << decrire(fin.clients) << "/ " << decrire(fin.articles);
        e = fin;
    }
}

} // namespace
