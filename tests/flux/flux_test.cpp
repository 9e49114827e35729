// The program's standard streams as other programs may hand them over: pipes
// set non-blocking with a slow reader or a slow writer at the other end. Each
// run is compared with the run of the same session through ordinary pipes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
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

#include "outils/dossier_jetable.h"
#include "outils/execution.h"
#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

namespace {

// A scratch working directory with the small catalogue and register and the
// password "Patron".
class Flux : public testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        fs::copy(fs::path(DOSSIER_BASES) / "petit", racine,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ecrire(racine / "donnee" / "mdp.txt", "Sdwurq 3");
    }

    // Starts the program on three pipes, whose ends the test holds.
    pid_t lancer(const Lancement &l, Tubes *t)
    {
        Lancement ici = l;
        ici.dossier = racine;
        ici.duree_max = 120;
        return lancer_sur_tubes(BINAIRE_BOUTIQUE, ici, t);
    }

    // The session through ordinary pipes, its input written whole.
    Resultat ordinaire(const std::string &octets)
    {
        Tubes t;
        const pid_t pid = lancer(Lancement(), &t);
        return terminer(pid, t, octets);
    }

    DossierJetable dossier;
    const fs::path racine = dossier.travail();
};

void comparer(const Resultat &attendu, const Resultat &obtenu)
{
    EXPECT_EQ(attendu.statut, obtenu.statut);
    EXPECT_EQ(attendu.erreur, obtenu.erreur);
    EXPECT_EQ(attendu.sortie.size(), obtenu.sortie.size());
    EXPECT_TRUE(attendu.sortie == obtenu.sortie) << "sortie différente";
}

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
    Tubes t;
    pid_t pid = lancer(l, &t);
    ASSERT_GT(pid, 0);
    const int sortie = t.sortie;
    ASSERT_EQ(static_cast<ssize_t>(octets.size()), write(t.entree, octets.data(), octets.size()));
    close(t.entree);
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
    recueillir(-1, t.erreur, nullptr, &obtenu.erreur);
    obtenu.statut = attendre_fin(pid);
    comparer(attendu, obtenu);
}

// The same pipe with a reader slower still, one block every 5 ms: the program
// spends most of the run waiting for room, and a wait must sleep, not spin.
// Its processor time (user and system, from wait4) stays under a quarter of
// the run's length; a poll(2) with a zero timeout would take it all.
TEST_F(Flux, SortieNonBloquanteAttenteSansCalcul)
{
    const std::string octets = choix_errones();
    Resultat attendu = ordinaire(octets);

    Lancement l;
    l.sortie_non_bloquante = true;
    Tubes t;
    const auto debut = std::chrono::steady_clock::now();
    pid_t pid = lancer(l, &t);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(static_cast<ssize_t>(octets.size()), write(t.entree, octets.data(), octets.size()));
    close(t.entree);
    Resultat obtenu;
    char bloc[4096];
    ssize_t n;
    while ((n = read(t.sortie, bloc, sizeof bloc)) > 0) {
        obtenu.sortie.append(bloc, static_cast<size_t>(n));
        usleep(5000);
    }
    close(t.sortie);
    recueillir(-1, t.erreur, nullptr, &obtenu.erreur);
    int statut = 0;
    struct rusage usage;
    ASSERT_EQ(pid, wait4(pid, &statut, 0, &usage));
    const double duree =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    obtenu.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    comparer(attendu, obtenu);
    const double processeur = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(processeur, duree / 4) << "temps processeur " << processeur << " s pour " << duree
                                     << " s d'attente d'un lecteur lent : l'attente calcule";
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
    Tubes t;
    pid_t pid = lancer(l, &t);
    ASSERT_GT(pid, 0);
    const int entree = t.entree, sortie = t.sortie;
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
    recueillir(-1, t.erreur, nullptr, &obtenu.erreur);
    obtenu.statut = attendre_fin(pid);
    comparer(attendu, obtenu);
}

} // namespace
