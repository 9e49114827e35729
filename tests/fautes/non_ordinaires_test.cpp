// What a data path may be besides a file (a FIFO, a socket, a device, links
// of the longest texts), files far larger than memory, the temporaries that
// killed saves leave, and two first-password programs run at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "commun.h"

namespace {

// ------------------------------------------- paths that are not regular files

void fifo(const fs::path &p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0666)) << p; }

void prise(const fs::path &p)
{
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    ASSERT_LT(p.string().size(), sizeof a.sun_path);
    strcpy(a.sun_path, p.c_str());
    ASSERT_EQ(0, bind(s, reinterpret_cast<struct sockaddr *>(&a), sizeof a));
    close(s);
}

void vers_zero(const fs::path &p) { fs::create_symlink("/dev/zero", p); }

struct CasNonOrdinaire {
    const char *nom;
    const char *fichier; // in donnee/
    std::function<void(const fs::path &)> faire;
    const char *entree;
    std::string erreur;
    const char *dans_sortie;
};

void PrintTo(const CasNonOrdinaire &c, std::ostream *os) { *os << c.nom; }

std::string pas_ordinaire(const char *fichier)
{
    return std::string("fopen: donnee/") + fichier + " n'est pas un fichier ordinaire\n";
}

const CasNonOrdinaire cas_non_ordinaires[] = {
    {"fifo_articles", "articles.txt", fifo, CLIENT_QUITTE, pas_ordinaire("articles.txt"), "Au revoir !\n"},
    {"fifo_clients_responsable", "client.txt", fifo, QUITTE,
     pas_ordinaire("client.txt") + pas_ordinaire("client.txt") + FIN_CLIENTS, "Sauvegarde des articles effectuée.\n"},
    {"prise_articles", "articles.txt", prise, CLIENT_QUITTE, pas_ordinaire("articles.txt"), "Au revoir !\n"},
    {"zero_articles_responsable", "articles.txt", vers_zero, QUITTE,
     pas_ordinaire("articles.txt") + "\n Problème ouverture ficher\n" + FIN_ARTICLES,
     "Sauvegarde des clients effectuée.\n"},
    {"fifo_mdp", "mdp.txt", fifo, "1\nsecret\n", "", "\t Problème ouverture fichier !\n"},
    {"zero_mdp", "mdp.txt", vers_zero, "1\nsecret\n", "", "\t Problème ouverture fichier !\n"},
};

class NonOrdinaire : public testing::TestWithParam<CasNonOrdinaire> {};

// The run never blocks on the open nor reads without end: the path is
// refused, and stays what it was.
TEST_P(NonOrdinaire, RefuseSansAttendre)
{
    const CasNonOrdinaire &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES}, {"client.txt", CLIENTS}, {"mdp.txt", MDP}});
    const fs::path p = d.donnee() / c.fichier;
    fs::remove(p);
    c.faire(p);
    const fs::file_type avant = fs::symlink_status(p).type();
    const Resultat r = d.executer(c.entree);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.erreur, r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find(c.dans_sortie)) << r.sortie;
    EXPECT_EQ(avant, fs::symlink_status(p).type());
    const Inventaire apres = inventaire(d.donnee());
    EXPECT_FALSE(temporaire_laisse(apres)) << testing::PrintToString(apres);
}

INSTANTIATE_TEST_SUITE_P(Chemins, NonOrdinaire, testing::ValuesIn(cas_non_ordinaires),
                         [](const testing::TestParamInfo<CasNonOrdinaire> &i) { return std::string(i.param.nom); });

// ----------------------------------------------------------- long links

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

// ------------------------------------------------------------------ memory

// A file of 200 MiB loads and is copied in a few MiB: the loader reads as it
// goes, a token no longer than its bound, and the backup copy streams from
// the same descriptor.
struct CasMemoire {
    const char *nom;
    const char *fichier; // of donnee/, the large one
    std::string debut;   // the file's first bytes
    char suite;          // the byte of all the rest, or a hole for '\0'
    std::string erreur;
};

void PrintTo(const CasMemoire &c, std::ostream *os) { *os << c.nom; }

const long TAILLE = 200L << 20;

std::string arret_apres_un(const char *fichier)
{
    return std::string("Attention : lecture de donnee/") + fichier +
           " arrêtée après 1 enregistrements ; fichier complet copié dans donnee/" + fichier + ".bak\n";
}

const CasMemoire cas_memoire[] = {
    {"blancs", "client.txt", "12 10 1\n", ' ', ""},
    // Zero bytes stop the load after the first record: the whole file is
    // copied to the backup.
    {"trou_apres_un_client", "client.txt", "12 10 1\n", '\0', arret_apres_un("client.txt")},
    // The second record's weight (balance) is one number of 200 MiB of
    // digits, scanned to its end and out of range: the load stops there.
    {"jeton_geant_article", "articles.txt", "7 1.5 2 2.5\n8 ", '9', arret_apres_un("articles.txt")},
    {"jeton_geant_client", "client.txt", "12 10 1\n13 ", '9', arret_apres_un("client.txt")},
};

class Memoire : public testing::TestWithParam<CasMemoire> {};

long taille(const fs::path &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST_P(Memoire, BorneeQuelleQueSoitLaTaille)
{
    if (SOUS_SANITISEUR)
        GTEST_SKIP() << "AddressSanitizer réserve plus de mémoire virtuelle que la limite : vérifié hors sanitizer";
    const CasMemoire &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES}, {"client.txt", CLIENTS}});
    const fs::path p = d.donnee() / c.fichier;
    {
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(static_cast<ssize_t>(c.debut.size()), write(fd, c.debut.data(), c.debut.size()));
        if (c.suite == '\0') {
            ASSERT_EQ(0, ftruncate(fd, TAILLE));
        } else {
            const std::string bloc(1 << 20, c.suite);
            for (long ecrit = static_cast<long>(c.debut.size()); ecrit < TAILLE;) {
                const size_t n = static_cast<size_t>(std::min(TAILLE - ecrit, static_cast<long>(bloc.size())));
                ASSERT_EQ(static_cast<ssize_t>(n), write(fd, bloc.data(), n));
                ecrit += static_cast<long>(n);
            }
        }
        close(fd);
    }
    ASSERT_EQ(TAILLE, taille(p));
    // 64 MiB of address space: the program and its libraries, not the file.
    Options o;
    o.limite_memoire = 64L << 20;
    const Resultat r = d.executer(CLIENT_QUITTE, o);
    EXPECT_EQ(0, r.statut) << r.erreur;
    EXPECT_EQ(c.erreur, r.erreur);
    // The client's run saves the register only.
    EXPECT_EQ(CLIENTS_SAUVES, lire(d.donnee() / "client.txt"));
    if (std::string(c.fichier) != "client.txt") {
        EXPECT_EQ(TAILLE, taille(p));
    }
    if (!c.erreur.empty()) {
        EXPECT_EQ(TAILLE, taille(d.donnee() / (std::string(c.fichier) + ".bak")));
    }
}

INSTANTIATE_TEST_SUITE_P(Fichiers, Memoire, testing::ValuesIn(cas_memoire),
                         [](const testing::TestParamInfo<CasMemoire> &i) { return std::string(i.param.nom); });

// ------------------------------------------------------ stale temporaries

// The temporaries in donnee/ before a client's run that saves client.txt
// only: which of them the run leaves.
TEST(Temporaires, SeulsLesAbandonnesDuFichierSauveSontRetires)
{
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES},
                           {"client.txt", CLIENTS},
                           {".client.txt.tmp.1.0", "abandonné"},
                           {".client.txt.tmp.999999.7", "abandonné aussi"},
                           {".client.txt.tmp.2.0", "en cours"},
                           {".articles.txt.tmp.3.0", "d'un autre fichier"},
                           {".client.txt.bak.tmp.4.0", "de la copie de secours"}});
    // A save still writing holds the lock on its temporary.
    int tenu = open((d.donnee() / ".client.txt.tmp.2.0").c_str(), O_RDONLY);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(0, flock(tenu, LOCK_EX));
    const Resultat r = d.executer(CLIENT_QUITTE);
    close(tenu);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ((Inventaire{{"articles.txt", ARTICLES},
                          {"client.txt", CLIENTS_SAUVES},
                          {".client.txt.tmp.2.0", "en cours"},
                          {".articles.txt.tmp.3.0", "d'un autre fichier"},
                          {".client.txt.bak.tmp.4.0", "de la copie de secours"}}),
              inventaire(d.donnee()));
}

// ------------------------------------------------------------ boutique-init

// A boutique-init stopped at its first prompt, its input a pipe held here:
// it has already found no password file.
class InitEnAttente {
public:
    explicit InitEnAttente(const Dossier &d) : execution(BINAIRE_INIT, dans(d), "", "Choisissez le mot de passe") {}
    bool pret() const { return execution.prete(); }
    // Gives both entries of the password and waits for the end.
    Resultat finir(const std::string &mdp) { return execution.finir(mdp + "\n" + mdp + "\n"); }

private:
    static Lancement dans(const Dossier &d)
    {
        Lancement l;
        l.dossier = d.travail();
        return l;
    }
    ExecutionEnAttente execution;
};

// Two runs that both found no file: whichever ends first creates it, the
// other is refused and keeps it.
class DeuxInit : public testing::TestWithParam<bool> {};

TEST_P(DeuxInit, UnSeulCreeLeFichier)
{
    Dossier d;
    d.installer(Inventaire{});
    InitEnAttente premier(d), second(d);
    ASSERT_TRUE(premier.pret());
    ASSERT_TRUE(second.pret());
    const bool premier_d_abord = GetParam();
    InitEnAttente &gagnant = premier_d_abord ? premier : second;
    InitEnAttente &perdant = premier_d_abord ? second : premier;
    const Resultat g = gagnant.finir("Gagnant");
    const Resultat p = perdant.finir("Perdant");
    EXPECT_EQ(0, g.statut);
    EXPECT_EQ(1, p.statut);
    EXPECT_EQ("Le fichier donnee/mdp.txt existe déjà : il n'est pas remplacé.\n", p.erreur);
    const Inventaire apres = inventaire(d.donnee());
    EXPECT_EQ(1u, apres.size()) << "un seul fichier, sans temporaire";
    EXPECT_TRUE(admis(d, "Gagnant"));
    EXPECT_FALSE(admis(d, "Perdant"));
}

INSTANTIATE_TEST_SUITE_P(Ordres, DeuxInit, testing::Bool(), [](const testing::TestParamInfo<bool> &i) {
    return i.param ? "premier_lance_finit_d_abord" : "second_lance_finit_d_abord";
});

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

} // namespace
