// A shop kept on a FUSE share, as sshfs makes one: bindfs shows a scratch
// folder through FUSE, which has no O_TMPFILE and keeps no locks of its own
// (the kernel of this machine keeps them, for its own processes alone).
// There every session gives the bytes it gives in an ordinary folder, and
// sessions at once keep each other's changes and wait for each other's lock.
// Where the machine cannot mount a FUSE share, the tests skip, saying why.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "sessions_commun.h"

namespace {

constexpr long FUSE_SUPER_MAGIC = 0x65735546;

// The first line of a program's message.
std::string premiere_ligne(const std::string &texte) { return texte.substr(0, texte.find('\n')); }

// Why this machine cannot mount a FUSE share, or "" where it can.
std::string raison_sans_fuse()
{
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return std::string("/dev/fuse inutilisable (") + strerror(errno) + ") : pas de partage FUSE ici";
    if (system("command -v fusermount3 >/dev/null 2>&1") != 0)
        return "fusermount3 absent (paquet fuse3) : pas de partage FUSE ici";
    if (system("command -v bindfs >/dev/null 2>&1") != 0)
        return "bindfs absent (paquet bindfs) : pas de partage FUSE ici";
    return "";
}

// Mounts the folder `source` on the empty folder `point` through FUSE;
// bindfs's message where it could not.
std::string monter(const fs::path &source, const fs::path &point)
{
    Lancement l;
    l.arguments = {"--no-allow-other", source.string(), point.string()};
    const Resultat r = executer("bindfs", l);
    return r.statut == 0 ? "" : "statut " + std::to_string(r.statut) + " : " + premiere_ligne(r.erreur);
}

void demonter(const fs::path &point)
{
    Lancement l;
    l.arguments = {"-u", point.string()};
    if (executer("fusermount3", l).statut != 0) {
        l.arguments = {"-u", "-z", point.string()};
        EXPECT_EQ(0, executer("fusermount3", l).statut) << "démontage de " << point;
    }
}

// The working directory of `partage` is that of `disque`, seen through a
// FUSE share, where the shop is put and the runs work.
class Partage : public testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        const std::string raison = raison_sans_fuse();
        if (!raison.empty())
            GTEST_SKIP() << raison;
        fs::remove(partage.donnee());
        ASSERT_EQ("", monter(disque.travail(), partage.travail())) << "bindfs n'a pas monté le partage";
        monte = true;
        struct statfs s = {};
        ASSERT_EQ(0, statfs(partage.travail().c_str(), &s));
        ASSERT_EQ(FUSE_SUPER_MAGIC, static_cast<long>(s.f_type)) << "le partage n'est pas un FUSE";
    }
    void TearDown() override
    {
        if (monte)
            demonter(partage.travail());
    }
    // Puts on the share what the inventory lists, in place of what it held.
    void installer(const Inventaire &travail) const
    {
        for (const auto &e : fs::directory_iterator(partage.travail()))
            fs::remove_all(e.path());
        poser(partage.travail(), travail);
    }

    Dossier disque, partage;
    bool monte = false;
};

// Every complete session, on the share and in an ordinary folder.
class PartageSession : public Partage, public testing::WithParamInterface<Session> {};

TEST_P(PartageSession, MemesOctetsQueDansUnDossier)
{
    const Session &s = GetParam();
    const std::string entree = preparer(s).octets;
    Dossier local;
    local.installer(s);
    installer(inventaire(local.travail()));
    const Resultat attendu = local.executer(entree);
    const Resultat r = partage.executer(entree);
    EXPECT_EQ(attendu.statut, r.statut);
    EXPECT_EQ(attendu.sortie, r.sortie);
    EXPECT_EQ(attendu.erreur, r.erreur);
    EXPECT_EQ(inventaire(local.donnee()), inventaire(partage.donnee()));
}

INSTANTIATE_TEST_SUITE_P(Sessions, PartageSession, testing::ValuesIn(sessions()),
                         [](const testing::TestParamInfo<Session> &i) { return std::string(i.param.nom); });

// The first password, chosen on the share: the manager is then admitted.
TEST_F(Partage, PremierMotDePasse)
{
    Options init;
    init.programme = BINAIRE_INIT;
    Dossier local;
    const Resultat attendu = local.executer("secret\nsecret\n", init);
    const Resultat r = partage.executer("secret\nsecret\n", init);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(attendu.sortie, r.sortie);
    EXPECT_EQ(attendu.erreur, r.erreur);
    EXPECT_EQ(0600u, etat_de(partage.donnee() / "mdp.txt").st_mode & 07777);
    EXPECT_TRUE(admis(partage, "secret"));
}

// A client and the manager at once, whichever starts first: the manager's
// new client and the client's credit both stay.
TEST_F(Partage, DeuxSessionsALaFois)
{
    for (const char *ordre : {"ABba", "BAba"}) {
        SCOPED_TRACE(ordre);
        installer({{"donnee", MARQUE_DOSSIER}});
        poser(partage.donnee(), boutique(DEUX));
        const std::vector<Resultat> r = jouer(partage, {CLIENT_12, responsable("8\n42\n")}, ordre);
        ASSERT_EQ(2u, r.size());
        for (const Resultat &une : r) {
            EXPECT_EQ(0, une.statut);
            EXPECT_EQ("", sans_attente(une.erreur));
        }
        EXPECT_EQ(boutique("12 11.00 0\n30 5.00 0\n42 0.00 0\n"), inventaire(partage.donnee()));
    }
}

// The lock of the share, held by the test: the client's save waits, says
// so, and writes nothing until it is let go.
TEST_F(Partage, SauvegardeAttendLeVerrou)
{
    poser(partage.donnee(), boutique(DEUX));
    const fs::path verrou = partage.donnee() / NOM_VERROU;
    ecrire(verrou, "");
    ASSERT_EQ(0, chmod(verrou.c_str(), 0600));
    std::string raison;
    const std::string attente =
        verrous_nommes_comme_stat(partage.travail(), &raison) ? attente_de(getpid()) : EN_ATTENTE;
    const int tenu = open(verrou.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(0, flock(tenu, LOCK_EX));
    Tenue a(partage, CLIENT_12, Options());
    ASSERT_TRUE(a.prete()) << a.deja_ecrit();
    const bool attend = a.donner_et_guetter_erreur(attente);
    EXPECT_EQ(DEUX, lire(partage.donnee() / "client.txt"));
    close(tenu);
    const Resultat r = a.finir();
    EXPECT_TRUE(attend);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(attente, r.erreur);
    EXPECT_EQ(boutique(DEUX_APRES), inventaire(partage.donnee()));
}

} // namespace
