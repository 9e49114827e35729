// Several runs at once on one shop folder. A run is held at its first menu,
// where it has loaded its tables, on a pipe of the test, while others run to
// their end; then it is resumed. A client's quit writes its own kitty and
// leaves every other record as the file holds it; a manager's quit keeps its
// register but takes the kitties from the file as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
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

// The rule, written here on its own: what each quit must leave, whatever
// the program does. A record holds its key and up to three fields, in
// cents (a client: kitty, suspension flag; an article: weight, volume,
// price).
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

// The k-th record of `cle` in `t`, or -1.
int kieme_de(const Table &t, int cle, int k)
{
    for (size_t i = 0; i < t.size(); i++)
        if (t[i].cle == cle && k-- == 0)
            return static_cast<int>(i);
    return -1;
}

int rang_dans(const Table &t, size_t i)
{
    int r = 0;
    for (size_t j = 0; j < i; j++)
        r += t[j].cle == t[i].cle;
    return r;
}

// Deletions, then changes, then adds; the lines the quit must write.
std::string appliquer_regle(const Vue &v, Table *fichier, const std::string &sujet, const std::string &objet)
{
    std::string lignes;
    std::vector<int> place(v.charge.size());
    std::vector<bool> garde_par_moi(v.charge.size(), false), garde(fichier->size(), true);
    for (size_t i = 0; i < v.charge.size(); i++)
        place[i] = kieme_de(*fichier, v.charge[i].cle, rang_dans(v.charge, i));
    for (int o : v.origine)
        if (o >= 0)
            garde_par_moi[static_cast<size_t>(o)] = true;
    for (size_t i = 0; i < v.charge.size(); i++)
        if (!garde_par_moi[i] && place[i] >= 0)
            garde[static_cast<size_t>(place[i])] = false;
    for (size_t j = 0; j < v.mien.size(); j++) {
        const int o = v.origine[j];
        if (o < 0)
            continue;
        const Fiche &c = v.charge[static_cast<size_t>(o)];
        const Fiche &m = v.mien[j];
        if (place[static_cast<size_t>(o)] < 0) {
            bool change = false;
            for (int k = 0; k < v.nb_champs; k++)
                change = change || c.champ[k] != m.champ[k];
            if (change)
                lignes += sujet + " " + std::to_string(m.cle) +
                          " a été supprimé entre-temps par une autre session : votre modification n'est pas "
                          "enregistrée.\n";
            continue;
        }
        Fiche &f = (*fichier)[static_cast<size_t>(place[static_cast<size_t>(o)])];
        for (int k = 0; k < v.nb_champs; k++)
            if (m.champ[k] != c.champ[k])
                f.champ[k] = m.champ[k];
    }
    Table reste;
    for (size_t i = 0; i < fichier->size(); i++)
        if (garde[i])
            reste.push_back((*fichier)[i]);
    *fichier = reste;
    for (size_t j = 0; j < v.mien.size(); j++) {
        if (v.origine[j] >= 0)
            continue;
        if (premier_de(*fichier, v.mien[j].cle) != -1)
            lignes += sujet + " " + std::to_string(v.mien[j].cle) +
                      " a été ajouté entre-temps par une autre session : votre ajout n'est pas enregistré.\n";
        else if (fichier->size() >= 100)
            lignes += "Tableau plein : " + objet + " " + std::to_string(v.mien[j].cle) + " n'est pas enregistré.\n";
        else
            fichier->push_back(v.mien[j]);
    }
    return lignes;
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

// The shop's files as the rule keeps them.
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

// The quit of `s` on the files as they stand: the lines it must write.
std::string quitter(const Seance &s, Etat *e)
{
    if (s.responsable)
        return s.erreur_avant + appliquer_regle(s.articles, &e->articles, "L'article", "l'article") +
               appliquer_regle(s.clients, &e->clients, "Le client", "le client");
    const int j = premier_de(e->clients, s.numero);
    if (j == -1)
        return "Le client " + std::to_string(s.numero) + " n'est plus au registre : sa cagnotte n'est pas "
                                                         "enregistrée.\n";
    long &cagnotte = e->clients[static_cast<size_t>(j)].champ[0];
    cagnotte += s.finale - s.chargee;
    if (cagnotte < 0 && s.finale >= 0)
        return "Attention : la cagnotte du client " + std::to_string(s.numero) + " est négative (" + montant(cagnotte) +
               " euros) : elle a servi dans une autre session en même temps.\n";
    return "";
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

// Rounds of three to six sessions of clients and managers over one folder,
// started and quit in a drawn order, each quit resumed alone: after each
// quit, its error output and both files are what the rule gives.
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
                const std::string attendue = quitter(seances[i], &e);
                EXPECT_EQ(0, r.statut);
                EXPECT_EQ(attendue, r.erreur) << seances[i].role.debut << seances[i].role.suite;
                ASSERT_EQ(boutique(texte_clients(e.clients), texte_articles(e.articles)), inventaire(d.donnee()))
                    << seances[i].role.debut << seances[i].role.suite;
            }
        }
    }
}

// Sessions of clients and managers held at their menus, all loaded from
// the same files, then resumed at the same moment: their quits meet in an
// order that nobody chooses. What they leave, files and error outputs, is
// what the rule gives for one order of the quits.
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
        const Inventaire obtenu = inventaire(d.donnee());
        std::vector<size_t> ordre(seances.size());
        for (size_t i = 0; i < ordre.size(); i++)
            ordre[i] = i;
        bool trouve = false;
        do {
            Etat apres = e;
            std::vector<std::string> erreurs(seances.size());
            for (size_t k : ordre)
                erreurs[k] = quitter(seances[k], &apres);
            bool pareil = boutique(texte_clients(apres.clients), texte_articles(apres.articles)) == obtenu;
            for (size_t i = 0; i < seances.size(); i++)
                pareil = pareil && r[i].statut == 0 && sans_attente(r[i].erreur) == erreurs[i];
            if (pareil) {
                e = apres;
                trouve = true;
            }
        } while (!trouve && std::next_permutation(ordre.begin(), ordre.end()));
        std::string vu;
        for (size_t i = 0; i < seances.size(); i++)
            vu += seances[i].role.debut + seances[i].role.suite + "-> " + std::to_string(r[i].statut) + " " +
                  r[i].erreur + "\n";
        ASSERT_TRUE(trouve) << vu << testing::PrintToString(obtenu);
    }
}

} // namespace
