// The program's standard streams as other programs may hand them over: a
// token of a gigabyte streamed to a prompt under a memory limit, and pipes
// set non-blocking with a slow reader or a slow writer at the other end. Each
// run is compared with the run of the same session through ordinary pipes.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SOUS_SANITISEUR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOUS_SANITISEUR 1
#endif
#endif

struct Resultat {
    int statut = -1;
    std::string sortie, erreur;
};

// How the program's streams are set up.
struct Lancement {
    long limite_memoire = -1; // RLIMIT_AS in bytes, -1 for none
    bool entree_non_bloquante = false;
    bool sortie_non_bloquante = false;
};

// A scratch working directory with the small catalogue and register and the
// password "Patron".
class Flux : public testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        char modele[] = "/tmp/boutique-flux-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        racine = modele;
        fs::copy(fs::path(DOSSIER_BASES) / "petit", racine, fs::copy_options::recursive);
        ecrire(racine / "donnee" / "mdp.txt", "Sdwurq 3");
    }
    void TearDown() override { fs::remove_all(racine); }

    // Starts the program on three pipes; the test's ends come back in
    // `entree`, `sortie` and `erreur`.
    pid_t lancer(const Lancement &l, int *entree, int *sortie, int *erreur)
    {
        int e[2], s[2], r[2];
        if (pipe(e) != 0 || pipe(s) != 0 || pipe(r) != 0)
            return -1;
        pid_t pid = fork();
        if (pid == 0) {
            if (dup2(e[0], 0) < 0 || dup2(s[1], 1) < 0 || dup2(r[1], 2) < 0 || chdir(racine.c_str()) != 0)
                _exit(126);
            for (int fd : {e[0], e[1], s[0], s[1], r[0], r[1]})
                close(fd);
            if (l.entree_non_bloquante)
                fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
            if (l.sortie_non_bloquante)
                fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
            if (l.limite_memoire > 0) {
                struct rlimit lim = {static_cast<rlim_t>(l.limite_memoire), static_cast<rlim_t>(l.limite_memoire)};
                setrlimit(RLIMIT_AS, &lim);
            }
            alarm(120); // a program that hangs is killed, and the test fails
            execl(BINAIRE_BOUTIQUE, "boutique", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(e[0]);
        close(s[1]);
        close(r[1]);
        *entree = e[1];
        *sortie = s[0];
        *erreur = r[0];
        return pid;
    }

    static int statut_de(pid_t pid)
    {
        int statut = 0;
        waitpid(pid, &statut, 0);
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    }

    // The session through ordinary pipes, its input written whole.
    Resultat ordinaire(const std::string &octets)
    {
        Resultat r;
        int entree, sortie, erreur;
        pid_t pid = lancer(Lancement(), &entree, &sortie, &erreur);
        std::thread ecrivain([&]() {
            if (write(entree, octets.data(), octets.size()) < 0) {
            }
            close(entree);
        });
        recueillir(sortie, erreur, &r.sortie, &r.erreur);
        ecrivain.join();
        r.statut = statut_de(pid);
        return r;
    }

    fs::path racine;
};

void comparer(const Resultat &attendu, const Resultat &obtenu)
{
    EXPECT_EQ(attendu.statut, obtenu.statut);
    EXPECT_EQ(attendu.erreur, obtenu.erreur);
    EXPECT_EQ(attendu.sortie.size(), obtenu.sortie.size());
    EXPECT_TRUE(attendu.sortie == obtenu.sortie) << "sortie différente";
}

// ------------------------------------------------------- gigabyte tokens

// A session where one token is `debut`, then a gigabyte of `motif`, then
// `fin`: it must end as the same session with the token `court`.
struct Long {
    const char *nom;
    const char *avant;
    const char *debut;
    char motif;
    const char *fin; // a G in it stands for the length of the run
    const char *court;
    const char *apres;
    const char *marque; // text the session must show, to know it got there
};

const size_t GIGA = size_t(1) << 30;

void PrintTo(const Long &l, std::ostream *os) { *os << l.nom; }

class JetonLong : public Flux, public testing::WithParamInterface<Long> {};

TEST_P(JetonLong, MemoireBornee)
{
#ifdef SOUS_SANITISEUR
    GTEST_SKIP() << "un programme sous AddressSanitizer ne tourne pas sous ulimit -v : test sauté";
#endif
    const Long &c = GetParam();
    // A G in `fin` stands for the length of the run.
    std::string fin = c.fin;
    if (fin.find('G') != std::string::npos)
        fin.replace(fin.find('G'), 1, std::to_string(GIGA));
    Resultat attendu = ordinaire(std::string(c.avant) + c.court + c.apres);
    ASSERT_NE(attendu.sortie.find(c.marque), std::string::npos) << attendu.sortie;

    Lancement l;
    l.limite_memoire = 64L << 20;
    Resultat obtenu;
    int entree, sortie, erreur;
    pid_t pid = lancer(l, &entree, &sortie, &erreur);
    ASSERT_GT(pid, 0);
    std::thread ecrivain([&]() {
        std::string bloc(1 << 16, c.motif);
        bool ok = write(entree, c.avant, strlen(c.avant)) >= 0 && write(entree, c.debut, strlen(c.debut)) >= 0;
        for (size_t reste = GIGA; ok && reste > 0; reste -= std::min(reste, bloc.size()))
            ok = write(entree, bloc.data(), std::min(reste, bloc.size())) > 0;
        if (ok && write(entree, fin.data(), fin.size()) >= 0 && write(entree, c.apres, strlen(c.apres)) >= 0) {
        }
        close(entree);
    });
    recueillir(sortie, erreur, &obtenu.sortie, &obtenu.erreur);
    ecrivain.join();
    obtenu.statut = statut_de(pid);
    comparer(attendu, obtenu);
}

const Long longs[] = {
    {"entier_zeros_en_tete", "2\n", " ", '0', "12", "12", "\n", "Voulez-vous définir un budget"},
    {"entier_trop_long", "2\n", "", '9', "", "99999999999", "\n12\n", "Voulez-vous définir un budget"},
    {"double_budget", "2\n12\n1\n", "0.", '0', "5e+G", "0.5", "\n", "Veuillez saisir la taille disponible"},
    {"flottant_volume", "2\n12\n0\n", "25", '0', "e-G", "25", "\n", "Veuillez saisir la charge maximale"},
    {"flottant_infini", "2\n12\n0\n", "1", '0', "", "1e39", "\n5\n", "Veuillez saisir la charge maximale"},
    {"mot_de_passe", "1\n", "", 'P', "", "PPPPPPPPPPPPPPPPPPPPPPPP", "\n", "Mot de passe incorrect"},
};

INSTANTIATE_TEST_SUITE_P(Jetons, JetonLong, testing::ValuesIn(longs),
                         [](const testing::TestParamInfo<Long> &i) { return std::string(i.param.nom); });

// ------------------------------------------------- non-blocking streams

// About a megabyte of output: each wrong choice of interface writes its
// error text and the prompt again.
std::string choix_errones()
{
    std::string s;
    for (int i = 0; i < 12000; i++)
        s += "x\n";
    return s;
}

// Standard output is a non-blocking pipe whose reader only reads once the
// pipe holds half its size: the program must wait for room, and lose nothing.
TEST_F(Flux, SortieNonBloquanteLecteurLent)
{
    const std::string octets = choix_errones();
    Resultat attendu = ordinaire(octets);
    ASSERT_GT(attendu.sortie.size(), 900000u);

    Lancement l;
    l.sortie_non_bloquante = true;
    int entree, sortie, erreur;
    pid_t pid = lancer(l, &entree, &sortie, &erreur);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(static_cast<ssize_t>(octets.size()), write(entree, octets.data(), octets.size()));
    close(entree);
    const int taille = fcntl(sortie, F_GETPIPE_SZ);
    ASSERT_GT(taille, 0);
    Resultat obtenu;
    for (;;) {
        int dans_le_tube = 0;
        ioctl(sortie, FIONREAD, &dans_le_tube);
        struct pollfd p = {sortie, POLLIN, 0};
        poll(&p, 1, 0);
        if (dans_le_tube < taille / 2 && !(p.revents & POLLHUP)) {
            usleep(1000);
            continue;
        }
        char bloc[4096];
        ssize_t n = read(sortie, bloc, sizeof bloc);
        if (n <= 0)
            break;
        obtenu.sortie.append(bloc, static_cast<size_t>(n));
    }
    close(sortie);
    recueillir(-1, erreur, nullptr, &obtenu.erreur);
    obtenu.statut = statut_de(pid);
    comparer(attendu, obtenu);
}

// The state letter of /proc/PID/stat: 'S' while it waits, 'Z' once ended.
char etat(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string ligne;
    std::getline(f, ligne);
    size_t p = ligne.rfind(')');
    return p == std::string::npos || p + 2 >= ligne.size() ? 'Z' : ligne[p + 2];
}

// Standard input is a non-blocking pipe written piece by piece, a number cut
// in two among them: each piece is written only once the program shows what
// the last one led to and sleeps waiting for more. It must wait, never take
// the empty pipe for the end of input.
TEST_F(Flux, EntreeNonBloquanteEcrivainLent)
{
    struct Morceau {
        const char *octets;
        const char *ensuite; // what the program shows once it has them, or
                             // nullptr when they do not end a token
    };
    const Morceau morceaux[] = {
        {"", "Vous choisissez l'interface n°: "},
        {"2\n", "Veuillez saisir votre numéro de client : "},
        {"1", nullptr},
        {"2\n", "(1 pour Oui, 0 pour Non) : "},
        {"1\n2", "Entrez le budget à ne pas dépasser : "},
        {"0.5\n8\n", "Veuillez saisir la charge maximale autorisée (en kg) : "},
        {"7\n", "Vous choisissez: "},
    };
    std::string tout;
    for (const Morceau &m : morceaux)
        tout += m.octets;
    Resultat attendu = ordinaire(tout);

    Lancement l;
    l.entree_non_bloquante = true;
    int entree, sortie, erreur;
    pid_t pid = lancer(l, &entree, &sortie, &erreur);
    ASSERT_GT(pid, 0);
    std::mutex verrou;
    std::string vu;
    std::atomic<bool> fini(false);
    std::thread lecteur([&]() {
        char bloc[4096];
        ssize_t n;
        while ((n = read(sortie, bloc, sizeof bloc)) > 0) {
            std::lock_guard<std::mutex> g(verrou);
            vu.append(bloc, static_cast<size_t>(n));
        }
        fini = true;
    });
    size_t deja = 0;
    for (const Morceau &m : morceaux) {
        if (write(entree, m.octets, strlen(m.octets)) < 0)
            break;
        // Waits for the text that follows, then for the program to sleep.
        for (int attente = 0;; attente++) {
            size_t apres_texte = std::string::npos;
            if (m.ensuite) {
                std::lock_guard<std::mutex> g(verrou);
                size_t p = vu.find(m.ensuite, deja);
                if (p != std::string::npos && p + strlen(m.ensuite) == vu.size())
                    apres_texte = vu.size();
            }
            bool montre = !m.ensuite || apres_texte != std::string::npos;
            if ((montre && etat(pid) == 'S') || fini || etat(pid) == 'Z') {
                if (apres_texte != std::string::npos)
                    deja = apres_texte;
                break;
            }
            if (attente == 30000) {
                ADD_FAILURE() << "« " << (m.ensuite ? m.ensuite : "") << " » attendu en vain";
                break;
            }
            usleep(1000);
        }
        if (fini)
            break;
    }
    close(entree);
    lecteur.join();
    close(sortie);
    Resultat obtenu;
    obtenu.sortie = vu;
    recueillir(-1, erreur, nullptr, &obtenu.erreur);
    obtenu.statut = statut_de(pid);
    comparer(attendu, obtenu);
}

} // namespace
