// Data paths that are not regular files: a FIFO, a socket, a link to a
// device. The run neither blocks on them nor reads without end.
#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "commun.h"

namespace {

// With no process writing to it, a plain blocking open of this FIFO for reading would wait
// forever, which is how a run that does not check the path first would hang.
void fifo(const fs::path &p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0666)) << p; }

void prise(const fs::path &p)
{
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    // The strict comparison leaves one byte for the terminating zero that strcpy adds.
    ASSERT_LT(p.string().size(), sizeof a.sun_path);
    strcpy(a.sun_path, p.c_str());
    ASSERT_EQ(0, bind(s, reinterpret_cast<struct sockaddr *>(&a), sizeof a));
    // The name that bind made in the folder outlives the descriptor, so the run still finds a
    // socket at that path.
    close(s);
}

// A read of /dev/zero never meets an end of file, so a loader that followed the link and read to
// the end would not stop.
void vers_zero(const fs::path &p) { fs::create_symlink("/dev/zero", p); }

struct CasNonOrdinaire {
    const char *nom;
    const char *fichier; // in donnee/
    std::function<void(const fs::path &)> faire;
    const char *entree;
    std::string erreur;
    const char *dans_sortie;
    const char *clients = CLIENTS; // the register beside it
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
    // The backup of a register read in part: the failed copy, and the save
    // that it refuses, name the backup.
    {"fifo_copie_de_secours", "client.txt.bak", fifo, QUITTE,
     std::string("Attention : lecture de donnee/client.txt arrêtée après 1 enregistrements ; la copie dans "
                 "donnee/client.txt.bak a échoué\n") +
         pas_ordinaire("client.txt.bak") + FIN_CLIENTS,
     "Sauvegarde des articles effectuée.\n", "12 10 1\n30 x 0\n"},
};

class NonOrdinaire : public testing::TestWithParam<CasNonOrdinaire> {};

// The run never blocks on the open nor reads without end: the path is
// refused, and stays what it was.
TEST_P(NonOrdinaire, RefuseSansAttendre)
{
    const CasNonOrdinaire &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES}, {"client.txt", c.clients}, {"mdp.txt", MDP}});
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

} // namespace
