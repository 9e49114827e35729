// Links on a data path as the kernel takes them: texts of the longest
// length, followed to load and to save; a loop, and a backup path that
// cannot be reached, reported with their own causes; a link at the backup's
// name, which the copy replaces; a link that the copy no longer follows; a
// file whose name leaves no room for a temporary's.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <csignal>
#include <map>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "commun.h"
#include "sessions_commun.h"
#include "outils/acl.h"

namespace {

// Links whose texts are as long as the kernel takes, which it follows: the
// run follows them too, to load and to save, however long the path that a
// text joined to its folder would make.
struct CasLienLong {
    const char *nom;
    const char *partie; // repeated to fill each text
    size_t longueur;    // of each text
    int liens;          // in a row, the first at donnee/client.txt
};

void PrintTo(const CasLienLong &c, std::ostream *os) { *os << c.nom; }

// `partie` repeated, then slashes, then `fin`: `longueur` bytes.
std::string texte_long(const std::string &partie, const std::string &fin, size_t longueur)
{
    std::string texte;
    while (texte.size() + partie.size() + fin.size() <= longueur)
        texte += partie;
    texte.append(longueur - texte.size() - fin.size(), '/');
    return texte + fin;
}

const CasLienLong cas_liens_longs[] = {
    {"points", "./", 4094, 1},
    // x is a folder of donnee/.
    {"detours", "x/../", 4094, 1},
    {"deux_liens_a_la_suite", "./", 4000, 2},
};

class LienLong : public testing::TestWithParam<CasLienLong> {};

TEST_P(LienLong, SuiviPourChargerEtSauvegarder)
{
    const CasLienLong &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES}, {"x", MARQUE_DOSSIER}});
    ecrire(d.travail() / "ailleurs/client.txt", CLIENTS);
    std::map<fs::path, std::string> textes;
    for (int i = 0; i < c.liens; i++) {
        const fs::path nom = d.donnee() / (i == 0 ? "client.txt" : "relais" + std::to_string(i));
        const std::string fin = i + 1 == c.liens ? "../ailleurs/client.txt" : "relais" + std::to_string(i + 1);
        textes[nom] = texte_long(c.partie, fin, c.longueur);
        fs::create_symlink(textes[nom], nom);
    }
    const Resultat r = d.executer(CLIENT_QUITTE);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find("Au revoir !\n")) << r.sortie;
    EXPECT_EQ((Inventaire{{"client.txt", CLIENTS_SAUVES}}), inventaire(d.travail() / "ailleurs"));
    for (const auto &t : textes)
        EXPECT_EQ(t.second, fs::read_symlink(t.first).string()) << t.first;
    EXPECT_FALSE(temporaire_laisse(inventaire(d.donnee())));
}

INSTANTIATE_TEST_SUITE_P(Liens, LienLong, testing::ValuesIn(cas_liens_longs),
                         [](const testing::TestParamInfo<CasLienLong> &i) { return std::string(i.param.nom); });

// A register whose link leads to a file with a name as long as the file
// system allows, or nearly: whatever can be loaded can be saved, though the
// temporary's name cannot repeat the file's whole.
class NomLong : public testing::TestWithParam<size_t> {};

TEST_P(NomLong, SauvegardeCommeChargement)
{
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES}});
    const std::string nom = std::string(GetParam() - 4, 'n') + ".txt";
    ecrire(d.travail() / "ailleurs" / nom, CLIENTS);
    fs::create_symlink("../ailleurs/" + nom, d.donnee() / "client.txt");
    const Resultat r = d.executer(CLIENT_QUITTE);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find("Au revoir !\n")) << r.sortie;
    EXPECT_EQ((Inventaire{{nom, CLIENTS_SAUVES}}), inventaire(d.travail() / "ailleurs"));
}

INSTANTIATE_TEST_SUITE_P(Liens, NomLong, testing::Values(233, 234, 250, 255));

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
const char CLIENTS_ARRETES[] = "12 10 1\n30 x 0\n40 1 0\n";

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
    // into the catalogue itself taken as a folder: the copy is never written
    // through a link, it takes the link's place.
    {"lien_a_la_place_de_la_copie_de_secours",
     {{"articles.txt", ARTICLES_ARRETES},
      {"articles.txt.bak", "-> articles.txt/x"},
      {"client.txt", CLIENTS},
      {"mdp.txt", MDP}},
     QUITTE,
     {"fichier complet copié dans donnee/articles.txt.bak\n"},
     {"Échec"},
     {{"articles.txt", ARTICLES_SAUVES},
      {"articles.txt.bak", ARTICLES_ARRETES},
      {"client.txt", CLIENTS_SAUVES},
      {"mdp.txt", MDP}}},
    // A backup path that is a folder: no copy can be made there, so the
    // records past the stop exist in the catalogue alone, which the quit
    // must leave as it is.
    {"copie_de_secours_injoignable",
     {{"articles.txt", ARTICLES_ARRETES},
      {"articles.txt.bak", MARQUE_DOSSIER},
      {"client.txt", CLIENTS},
      {"mdp.txt", MDP}},
     QUITTE,
     {"la copie dans donnee/articles.txt.bak a échoué\n", FIN_ARTICLES},
     {"copié"},
     {{"articles.txt", ARTICLES_ARRETES},
      {"articles.txt.bak", MARQUE_DOSSIER},
      {"client.txt", CLIENTS_SAUVES},
      {"mdp.txt", MDP}}},
    // A link whose text is one character long is followed as any other.
    {"lien_d_un_caractere",
     {{"articles.txt", "-> a"}, {"a", ARTICLES}, {"client.txt", CLIENTS}, {"mdp.txt", MDP}},
     QUITTE,
     {},
     {"fopen", "Échec"},
     {{"articles.txt", "-> a"}, {"a", ARTICLES_SAUVES}, {"client.txt", CLIENTS_SAUVES}, {"mdp.txt", MDP}}},
    // A path through a regular file: the system's text for it, and the
    // file counts as one that could not be read, which the quit leaves.
    {"chemin_a_travers_un_fichier",
     {{"articles.txt", "-> articles.txt.d/x"}, {"articles.txt.d", ARTICLES}, {"client.txt", CLIENTS}, {"mdp.txt", MDP}},
     QUITTE,
     {"fopen: Not a directory\n", FIN_ARTICLES},
     {"No such file"},
     {{"articles.txt", "-> articles.txt.d/x"},
      {"articles.txt.d", ARTICLES},
      {"client.txt", CLIENTS_SAUVES},
      {"mdp.txt", MDP}}},
    // Both tables read in part, neither backup possible: both saves are
    // refused, and both files keep the records past their stop.
    {"deux_copies_de_secours_injoignables",
     {{"articles.txt", ARTICLES_ARRETES},
      {"articles.txt.bak", MARQUE_DOSSIER},
      {"client.txt", CLIENTS_ARRETES},
      {"client.txt.bak", MARQUE_DOSSIER},
      {"mdp.txt", MDP}},
     QUITTE,
     {FIN_ARTICLES, FIN_CLIENTS},
     {"copié"},
     {{"articles.txt", ARTICLES_ARRETES},
      {"articles.txt.bak", MARQUE_DOSSIER},
      {"client.txt", CLIENTS_ARRETES},
      {"client.txt.bak", MARQUE_DOSSIER},
      {"mdp.txt", MDP}}},
};

INSTANTIATE_TEST_SUITE_P(Chemins, Liens, testing::ValuesIn(liens),
                         [](const testing::TestParamInfo<Lien> &i) { return std::string(i.param.nom); });

// The copy of a catalogue that its load could not read to the end, reached
// or not through a link: where the catalogue's own folder is not the one
// that holds donnee/articles.txt.bak, the folders on its path may keep it
// from readers of donnee/, and the copy is for the catalogue's owner alone
// (its owner's bits, no ACL); in the same folder it keeps the catalogue's
// bits and ACL, as a save keeps them.
struct CasCopie {
    const char *nom;
    // The text of the link donnee/articles.txt to the catalogue "a", a
    // leading "/" standing for the catalogue's folder, absolute; "" for
    // none (the catalogue is donnee/articles.txt).
    const char *lien;
    const char *dossier; // where the catalogue lies, from the working folder
    mode_t mode;             // of the catalogue
    bool acl;                // the catalogue also gives user 65533 read by its ACL
    bool autre;              // the catalogue is user 65534's (root only)
    mode_t mode_copie;       // of the copy
    bool acl_copie;          // the copy keeps the catalogue's ACL
};

void PrintTo(const CasCopie &c, std::ostream *os) { *os << c.nom; }

const CasCopie cas_copies[] = {
    {"lien_vers_un_dossier_prive", "../prive/a", "prive", 0644, false, false, 0600, false},
    {"lien_absolu_vers_un_dossier_prive", "/a", "prive", 0664, false, false, 0600, false},
    {"acl_d_un_fichier_d_un_dossier_prive", "../prive/a", "prive", 0640, true, false, 0600, false},
    {"fichier_d_un_autre_dans_un_dossier_prive", "../prive/a", "prive", 04755, false, true, 0700, false},
    // The same folder after the links: the protection is the same.
    {"lien_dans_le_dossier", "a", "donnee", 0644, true, false, 0644, true},
    {"lien_vers_le_dossier_par_un_detour", "../donnee/a", "donnee", 0640, false, false, 0640, false},
    {"sans_lien", "", "donnee", 0644, true, false, 0644, true},
};

class CopieDeSecours : public testing::TestWithParam<CasCopie> {};

TEST_P(CopieDeSecours, ProtegeeCommeLeFichier)
{
    const CasCopie &c = GetParam();
    if (c.autre && geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour donner le catalogue à un autre";
    Dossier d;
    d.installer(Inventaire{{"client.txt", CLIENTS}});
    const fs::path dossier = fs::canonical(d.travail()) / c.dossier;
    fs::create_directories(dossier);
    ASSERT_EQ(0, chmod(dossier.c_str(), c.dossier == std::string("prive") ? 0700 : 0755));
    const std::string lien = c.lien[0] == '/' ? dossier.string() + c.lien : c.lien;
    const fs::path catalogue = lien.empty() ? d.donnee() / "articles.txt" : dossier / "a";
    ecrire(catalogue, ARTICLES_ARRETES);
    if (!lien.empty())
        fs::create_symlink(lien, d.donnee() / "articles.txt");
    if (c.autre) {
        ASSERT_EQ(0, chown(catalogue.c_str(), 65534, 65534));
    }
    ASSERT_EQ(0, chmod(catalogue.c_str(), c.mode));
    if (c.acl && !poser_attribut(catalogue, ACL_ACCES, acl_brute(c.mode, 65533, 4)))
        GTEST_SKIP() << "pas d'ACL ici : " << strerror(errno);
    const std::string acl = acl_de(catalogue);
    const Resultat r = d.executer(CLIENT_QUITTE);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("Attention : lecture de donnee/articles.txt arrêtée après 1 enregistrements ; fichier complet copié "
              "dans donnee/articles.txt.bak\n",
              r.erreur);
    const fs::path copie = d.donnee() / "articles.txt.bak";
    EXPECT_EQ(ARTICLES_ARRETES, lire(copie));
    struct stat st = {}, source = {};
    ASSERT_EQ(0, lstat(copie.c_str(), &st));
    ASSERT_EQ(0, stat(catalogue.c_str(), &source));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(c.mode_copie, st.st_mode & 07777);
    EXPECT_EQ(source.st_uid, st.st_uid);
    EXPECT_EQ(c.acl_copie ? acl : std::string(), acl_de(copie));
    EXPECT_EQ(ARTICLES_ARRETES, lire(catalogue));
}

INSTANTIATE_TEST_SUITE_P(Liens, CopieDeSecours, testing::ValuesIn(cas_copies),
                         [](const testing::TestParamInfo<CasCopie> &i) { return std::string(i.param.nom); });

// A catalogue reached through a link in donnee/, given a second name while
// its load reads it, past a full table: the copy's walk to the catalogue no
// longer follows the link, and says so once, between the end of the line of
// the full table and the line of the copy.
class LiensPendantLeChargement : public Sessions {};

TEST_F(LiensPendantLeChargement, RefusDitParLaCopieDeSecours)
{
    SAUTER_SANS_STRACE();
    std::string cent_un;
    for (int i = 1; i <= 101; i++)
        cent_un += std::to_string(i) + " 1 1 1\n";
    Dossier d;
    d.installer(Inventaire{{"vrai.txt", cent_un}, {"client.txt", CLIENTS}});
    fs::create_symlink("vrai.txt", d.donnee() / "articles.txt");
    const fs::path catalogue = d.donnee() / "vrai.txt";
    // The run stops when back from its one read of the catalogue.
    Options o;
    o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "trace=read", "-e",
                 "inject=read:signal=STOP:when=1", "-P", catalogue.string()};
    o.signaux_ignores = {SIGHUP}; // see hors_des_raccrochages
    std::atomic<bool> fini(false);
    Resultat r;
    std::thread fil([&] {
        r = d.executer(CLIENT_QUITTE, o);
        fini = true;
    });
    pid_t programme = 0;
    attendre_que([&] { return (programme = programme_dans(d.travail())) != 0 && lu_jusqu_au_bout(programme, catalogue); },
                 fini);
    ASSERT_EQ(0, link((d.donnee() / "articles.txt").c_str(), (d.donnee() / "second_nom").c_str()));
    attendre_que([&] { return kill(programme, SIGCONT) != 0; }, fini);
    fil.join();
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("Tableau plein\n"
              "Lien non suivi : donnee/articles.txt (un autre utilisateur a pu le poser ou le déplacer).\n"
              "Attention : lecture de donnee/articles.txt arrêtée après 100 enregistrements ; fichier complet copié "
              "dans donnee/articles.txt.bak\n",
              r.erreur);
    EXPECT_EQ(cent_un, lire(d.donnee() / "articles.txt.bak"));
}

} // namespace
