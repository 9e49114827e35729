// What a save says while it holds its folder's lock, and a save that a
// signal ends. A run is stopped by strace back from its first flock, which
// takes the lock of its first save; the test changes the shop's files as
// another session would have, and resumes it. Its lines are said once the
// lock is let go, so that a standard error that nobody reads holds no other
// save; a signal that comes during the save leaves no temporary, and the
// lines held are said before the run dies of it.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "sessions_commun.h"

namespace {

// A change of donnee/ made while the run is stopped at its lock.
using Changement = std::function<void(const fs::path &donnee)>;

// The 100 articles 1000 to 1099: the catalogue is full.
std::string cent_articles()
{
    std::string texte;
    for (int r = 1000; r < 1100; r++)
        texte += "\t " + std::to_string(r) + "\t  1.00\t 1.00\t 1.00\n";
    return texte;
}

// The register replaced by a link with a second name: a walk does not
// follow it, as one that another user may have made.
void registre_derriere_un_lien_a_deux_noms(const fs::path &donnee)
{
    fs::rename(donnee / "client.txt", donnee / "vrai.txt");
    fs::create_symlink("vrai.txt", donnee / "client.txt");
    ASSERT_EQ(0, link((donnee / "client.txt").c_str(), (donnee / "second_nom").c_str()));
}

// A run of the program under strace: its standard input `entree`, its
// standard output a file, its standard error `fd_erreur`; stopped back from
// its first flock where `arretee`, sent `signal` back from its first fsync
// (its first temporary's) where not 0. SIGHUP is ignored where it stops (see
// hors_des_raccrochages).
class Suivie {
public:
    Suivie(const Dossier &d, const std::string &entree, int fd_erreur, bool arretee, int signal)
    {
        Lancement l;
        l.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none"};
        if (arretee) {
            l.prefixe.insert(l.prefixe.end(), {"-e", "inject=flock:signal=STOP:when=1"});
            l.signaux_ignores = {SIGHUP};
        }
        if (signal != 0)
            l.prefixe.insert(l.prefixe.end(), {"-e", std::string("inject=fsync:signal=") + sigabbrev_np(signal) +
                                                         ":when=1"});
        l.dossier = d.travail();
        l.entree = d.chemin() / "entree_suivie";
        l.octets = entree;
        sortie = open((d.chemin() / "sortie_suivie").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        l.fd_sortie = sortie;
        l.fd_erreur = fd_erreur;
        strace = lancer(BINAIRE_BOUTIQUE, l);
        if (strace > 0)
            fil = std::thread([this] {
                statut = attendre_fin(strace);
                fini = true;
            });
    }
    ~Suivie()
    {
        if (fil.joinable())
            fil.join();
        if (sortie >= 0)
            close(sortie);
    }
    bool lancee() const { return strace > 0; }
    // The run's process, once strace has started it; 0 before.
    pid_t programme() const { return trace_par(strace); }
    // Whether the run is in, or stopped back from, the call `numero`, its
    // first argument `premier` where not empty (as /proc writes it).
    bool dans(long numero, const std::string &premier = "") const
    {
        const pid_t p = programme();
        if (p == 0)
            return false;
        const std::string appel = lire("/proc/" + std::to_string(p) + "/syscall");
        return appel.rfind(std::to_string(numero) + " " + (premier.empty() ? "" : premier + " "), 0) == 0;
    }
    // Whether it is stopped.
    bool arretee() const
    {
        const pid_t p = programme();
        const std::string etat = p == 0 ? std::string() : lire("/proc/" + std::to_string(p) + "/stat");
        const size_t fin = etat.rfind(") ");
        return fin != std::string::npos && fin + 2 < etat.size() && (etat[fin + 2] == 'T' || etat[fin + 2] == 't');
    }
    // Waits until it is stopped back from its lock's flock; false if it ended.
    bool attendre_arret()
    {
        attendre_que([this] { return arretee() && dans(SYS_flock); }, fini);
        return !fini;
    }
    void reprendre() const { kill(programme(), SIGCONT); }
    // Its exit status, once it has ended.
    int finir()
    {
        if (fil.joinable())
            fil.join();
        return statut;
    }

    std::atomic<bool> fini{false};

private:
    pid_t strace = -1;
    int sortie = -1;
    int statut = -1;
    std::thread fil;
};

// ------------------------------------------------- lines held by the lock

struct CasTenu {
    const char *nom;
    Role role;
    Changement changement;
    std::string erreur; // the run's whole standard error
};

void PrintTo(const CasTenu &c, std::ostream *os) { *os << c.nom; }

const char ARRETE[] = "12 10.00 0\n30 x 0\n";
const char CATALOGUE_ARRETE[] = "\t 101\t  x\n";

std::vector<CasTenu> cas_tenus()
{
    const std::string vos_changements = " n'a pu être relu en entier : vos changements n'y sont pas enregistrés.\n";
    return {
        {"cagnotte_negative", payeur(12, "10"), [](const fs::path &d) { ecrire(d / "client.txt", "12 0.00 0\n30 5.00 0\n"); },
         NEGATIVE_12},
        {"client_plus_au_registre", CLIENT_12, [](const fs::path &d) { ecrire(d / "client.txt", "30 5.00 0\n"); },
         PLUS_AU_REGISTRE_12},
        {"registre_arrete_pour_le_client", CLIENT_12, [](const fs::path &d) { ecrire(d / "client.txt", ARRETE); },
         "Le registre des clients n'a pu être relu en entier : la cagnotte du client 12 n'est pas enregistrée.\n"},
        {"registre_arrete_pour_le_responsable", responsable(""),
         [](const fs::path &d) { ecrire(d / "client.txt", ARRETE); },
         "Le registre des clients" + vos_changements + FIN_CLIENTS},
        {"catalogue_arrete", responsable(""), [](const fs::path &d) { ecrire(d / "articles.txt", CATALOGUE_ARRETE); },
         "Le catalogue" + vos_changements + FIN_ARTICLES},
        {"article_supprime_entre_temps", responsable(modification_article(101, "1", "1", "6")),
         [](const fs::path &d) { ecrire(d / "articles.txt", LIGNE_102); }, ARTICLE_101_SUPPRIME},
        {"article_ajoute_entre_temps", responsable(ajout_article(103, "1")),
         [](const fs::path &d) { ecrire(d / "articles.txt", std::string(ARTICLES_SESSIONS) + "\t 103\t  1.00\t 1.00\t 2.00\n"); },
         ARTICLE_103_AJOUTE},
        {"client_supprime_entre_temps", responsable("9\n12\n0\n"),
         [](const fs::path &d) { ecrire(d / "client.txt", "30 5.00 0\n"); }, CLIENT_12_SUPPRIME},
        {"catalogue_plein_entre_temps", responsable(ajout_article(103, "1")),
         [](const fs::path &d) { ecrire(d / "articles.txt", cent_articles()); },
         "Tableau plein : l'article 103 n'est pas enregistré.\n"},
        {"registre_devenu_dossier", CLIENT_12,
         [](const fs::path &d) {
             fs::remove(d / "client.txt");
             fs::create_directory(d / "client.txt");
         },
         std::string("fopen: Is a directory\n") + FIN_CLIENTS},
        {"catalogue_devenu_dossier", responsable(""),
         [](const fs::path &d) {
             fs::remove(d / "articles.txt");
             fs::create_directory(d / "articles.txt");
         },
         std::string("\n Problème ouverture ficher\n") + FIN_ARTICLES},
        {"lien_non_suivi", CLIENT_12, registre_derriere_un_lien_a_deux_noms,
         std::string("Lien non suivi : donnee/client.txt (un autre utilisateur a pu le poser ou le déplacer).\n"
                     "fopen: Permission denied\n") +
             FIN_CLIENTS},
    };
}

class LignesTenues : public Sessions, public testing::WithParamInterface<CasTenu> {};

// The run's standard error is a pipe filled to the brim that nobody reads:
// the first line it writes blocks it for good. Once it is seen blocked
// there, a manager's quit, which saves both files in the same folder
// whatever it could load of them, ends without waiting for it: a save that
// waits says so after a second, and that one says nothing of a wait. The
// first run is still blocked after it; then its standard error is read, and
// holds the lines in their order.
TEST_P(LignesTenues, DitesUneFoisLeVerrouRendu)
{
    SAUTER_SANS_STRACE();
    const CasTenu &c = GetParam();
    Dossier d;
    d.installer(boutique(DEUX));
    int tube[2];
    ASSERT_EQ(0, pipe2(tube, O_CLOEXEC));
    fcntl(tube[1], F_SETPIPE_SZ, 4096);
    ASSERT_EQ(0, fcntl(tube[1], F_SETFL, O_NONBLOCK));
    std::string plein;
    while (write(tube[1], "-", 1) == 1)
        plein += '-';
    ASSERT_EQ(EAGAIN, errno);
    ASSERT_EQ(0, fcntl(tube[1], F_SETFL, 0));
    Suivie a(d, c.role.debut + c.role.suite, tube[1], true, 0);
    close(tube[1]);
    // Closed first where the test stops early: the run's writes then fail,
    // and it ends.
    struct Lecture {
        int fd;
        ~Lecture()
        {
            if (fd >= 0)
                close(fd);
        }
    } lecture{tube[0]};
    ASSERT_TRUE(a.lancee());
    ASSERT_TRUE(a.attendre_arret()) << "arrivée au bout sans prendre de verrou";
    c.changement(d.donnee());
    a.reprendre();
    attendre_que([&] { return a.dans(SYS_write, "0x2"); }, a.fini);
    ASSERT_FALSE(a.fini) << "arrivée au bout sans rien dire";

    Options autre;
    autre.duree_max = 10;
    const Resultat b = d.executer(QUITTE, autre);
    EXPECT_EQ(0, b.statut) << b.erreur;
    EXPECT_EQ(sans_attente(b.erreur), b.erreur);
    EXPECT_FALSE(a.fini);
    EXPECT_TRUE(a.dans(SYS_write, "0x2"));

    std::string sortie, erreur;
    recueillir(-1, lecture.fd, &sortie, &erreur);
    EXPECT_EQ(0, a.finir());
    EXPECT_EQ(plein + c.erreur, erreur);
}

INSTANTIATE_TEST_SUITE_P(Sessions, LignesTenues, testing::ValuesIn(cas_tenus()),
                         [](const testing::TestParamInfo<CasTenu> &i) { return std::string(i.param.nom); });

// ---------------------------------------------- a save ended by a signal

struct CasInterrompu {
    const char *nom;
    int signal;
    Role role;
    Changement changement; // none: the run is not stopped at its lock
    std::string erreur;    // the run's whole standard error
    Inventaire apres;      // donnee/ after its end
};

void PrintTo(const CasInterrompu &c, std::ostream *os) { *os << c.nom; }

std::vector<CasInterrompu> cas_interrompus()
{
    return {
        {"sigterm_apres_une_ligne_tenue", SIGTERM, responsable(modification_article(101, "1", "1", "6")),
         [](const fs::path &d) { ecrire(d / "articles.txt", LIGNE_102); }, ARTICLE_101_SUPPRIME,
         boutique(DEUX, LIGNE_102)},
        {"sigint", SIGINT, CLIENT_12, nullptr, "", boutique(DEUX)},
        {"sighup", SIGHUP, CLIENT_12, nullptr, "", boutique(DEUX)},
    };
}

class Interrompue : public Sessions, public testing::WithParamInterface<CasInterrompu> {};

// The signal comes back from the fsync of the save's temporary, before its
// rename: the run dies of it, the file keeps its bytes, no temporary is
// left, and what the save held is said.
TEST_P(Interrompue, SansRienLaisser)
{
    SAUTER_SANS_STRACE();
    const CasInterrompu &c = GetParam();
    struct sigaction ici;
    ASSERT_EQ(0, sigaction(c.signal, nullptr, &ici));
    if (ici.sa_handler == SIG_IGN)
        GTEST_SKIP() << sigabbrev_np(c.signal) << " est ignoré par le programme de test, et le serait par la séance";
    Dossier d;
    d.installer(boutique(DEUX));
    const fs::path journal = d.chemin() / "erreur_suivie";
    const int erreur = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(erreur, 0);
    Suivie a(d, c.role.debut + c.role.suite, erreur, c.changement != nullptr, c.signal);
    close(erreur);
    ASSERT_TRUE(a.lancee());
    if (c.changement) {
        ASSERT_TRUE(a.attendre_arret()) << "arrivée au bout sans prendre de verrou";
        c.changement(d.donnee());
        a.reprendre();
    }
    EXPECT_EQ(128 + c.signal, a.finir());
    const Inventaire apres = inventaire(d.donnee());
    EXPECT_FALSE(temporaire_laisse(apres));
    EXPECT_EQ(c.apres, apres);
    EXPECT_EQ(c.erreur, lire(journal));
}

INSTANTIATE_TEST_SUITE_P(Sessions, Interrompue, testing::ValuesIn(cas_interrompus()),
                         [](const testing::TestParamInfo<CasInterrompu> &i) { return std::string(i.param.nom); });

} // namespace
