// The secret entries on a real terminal: the program runs on a
// pseudo-terminal, as under a terminal emulator, and what the user would see
// is everything read back from its master side, echoes included.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "outils/dossier_jetable.h"
#include "outils/execution.h"

namespace fs = std::filesystem;

namespace {

class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(racine / "donnee" / "mdp.txt") << "Sdwurq 3";
        std::ofstream(racine / "donnee" / "articles.txt") << "7 1.5 2 2.5\n";
        std::ofstream(racine / "donnee" / "client.txt") << "12 10.00 0\n";
        if (openpty(&maitre, &esclave, nullptr, nullptr, nullptr) != 0)
            GTEST_SKIP() << "pas de pseudo-terminal sur cette machine : test du terminal sauté";
        // The program keeps the terminal's slave side only.
        fcntl(maitre, F_SETFD, FD_CLOEXEC);
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (maitre >= 0)
            close(maitre);
        if (esclave >= 0)
            close(esclave);
    }

    // The program gets the terminal as its controlling terminal and as its
    // three streams, so that ^C reaches it as it would at a keyboard.
    void lancer(bool ignorer_sighup = false)
    {
        Lancement l;
        l.terminal = esclave;
        l.dossier = racine;
        if (ignorer_sighup)
            l.signaux_ignores = {SIGHUP};
        pid = ::lancer(BINAIRE_BOUTIQUE, l);
        ASSERT_GT(pid, 0);
    }

    // Reads what the terminal shows until `texte` appears after what was
    // awaited before, or ten seconds have passed.
    bool attendre(const std::string &texte)
    {
        auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ecran.find(texte, vu) == std::string::npos) {
            int reste = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count());
            if (reste <= 0)
                return false;
            struct pollfd p = {maitre, POLLIN, 0};
            if (poll(&p, 1, reste) <= 0)
                continue;
            char bloc[4096];
            ssize_t n = read(maitre, bloc, sizeof bloc);
            if (n <= 0)
                return false;
            ecran.append(bloc, static_cast<size_t>(n));
        }
        vu = ecran.find(texte, vu) + texte.size();
        return true;
    }

    void taper(const std::string &touches)
    {
        ASSERT_EQ(static_cast<ssize_t>(touches.size()), write(maitre, touches.data(), touches.size()));
    }

    bool echo_actif()
    {
        struct termios t;
        return tcgetattr(esclave, &t) == 0 && (t.c_lflag & ECHO);
    }

    bool canonique()
    {
        struct termios t;
        return tcgetattr(esclave, &t) == 0 && (t.c_lflag & ICANON);
    }

    int attendre_fin()
    {
        const int statut = ::attendre_fin(pid);
        pid = -1;
        return statut;
    }

    DossierJetable dossier;
    const fs::path racine = dossier.travail();
    int maitre = -1, esclave = -1;
    pid_t pid = -1;
    std::string ecran;
    size_t vu = 0;
};

const char INVITE_MDP[] = "Entrer le mot de passe responsable : ";

TEST_F(Terminal, MotsDePasseNonAffichesEtEchoRendu)
{
    lancer();
    ASSERT_TRUE(attendre("n°: ")) << ecran;
    taper("1\n");
    ASSERT_TRUE(attendre(INVITE_MDP)) << ecran;
    EXPECT_FALSE(echo_actif());
    EXPECT_TRUE(canonique());
    // The rest of the line stays for the menu: 4 lists the clients.
    taper("Patron 4\n");
    ASSERT_TRUE(attendre("Fin de la liste !")) << ecran;
    EXPECT_NE(ecran.find(std::string(INVITE_MDP) + "\r\n+-----"), std::string::npos) << ecran;
    ASSERT_TRUE(attendre("Vous choisissez: ")) << ecran;
    EXPECT_TRUE(echo_actif());

    taper("11\n");
    ASSERT_TRUE(attendre("sinon entrez 1")) << ecran;
    taper("0\n");
    ASSERT_TRUE(attendre("LETTRES\r\n\t")) << ecran;
    EXPECT_FALSE(echo_actif());
    taper("Secret9\n");
    ASSERT_TRUE(attendre("\r\nVeuillez entrer à nouveau le mot de passe.\r\n\t")) << ecran;
    EXPECT_FALSE(echo_actif());
    taper("Secret9\n");
    ASSERT_TRUE(attendre("\r\n\t Veuillez entrer le nouveau décalage\r\n")) << ecran;
    EXPECT_TRUE(echo_actif());
    // The shift is no secret: it shows as it is typed.
    taper("4\n");
    ASSERT_TRUE(attendre("4\r\n\t Mot de passe modifié !")) << ecran;
    taper("12\n");
    ASSERT_TRUE(attendre("Au revoir !")) << ecran;
    EXPECT_EQ(0, attendre_fin());
    EXPECT_TRUE(echo_actif());

    EXPECT_EQ(std::string::npos, ecran.find("Patron")) << ecran;
    EXPECT_EQ(std::string::npos, ecran.find("Secret9")) << ecran;
    std::ifstream f(racine / "donnee" / "mdp.txt");
    std::string contenu((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ("Wigvix9 4", contenu);
}

// Every way out of a secret entry gives the echo back.
struct Sortie {
    const char *nom;
    const char *touche; // typed at the password prompt, or nullptr
    int signal;         // sent at the password prompt, or 0
    int statut;
};

class TerminalSortie : public Terminal, public testing::WithParamInterface<Sortie> {};

TEST_P(TerminalSortie, EchoRendu)
{
    const Sortie &s = GetParam();
    lancer();
    ASSERT_TRUE(attendre("n°: ")) << ecran;
    taper("1\n");
    ASSERT_TRUE(attendre(INVITE_MDP)) << ecran;
    ASSERT_FALSE(echo_actif());
    if (s.touche)
        taper(s.touche);
    if (s.signal)
        kill(pid, s.signal);
    EXPECT_EQ(s.statut, attendre_fin());
    EXPECT_TRUE(echo_actif());
}

const Sortie sorties[] = {
    {"fin_de_saisie", "\x04", 0, 0},
    {"controle_c", "\x03", 0, 128 + SIGINT},
    {"sigterm", nullptr, SIGTERM, 128 + SIGTERM},
    {"sighup", nullptr, SIGHUP, 128 + SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(Sorties, TerminalSortie, testing::ValuesIn(sorties),
                         [](const testing::TestParamInfo<Sortie> &info) { return std::string(info.param.nom); });

// What the user types ahead of a prompt is never thrown away, neither when
// the echo goes off nor when it comes back.
struct Avance {
    const char *nom;
    const char *avant_invite; // typed as soon as the program starts
    const char *a_l_invite;   // typed at the password prompt, or nullptr
};

class TerminalAvance : public Terminal, public testing::WithParamInterface<Avance> {};

TEST_P(TerminalAvance, RienNestPerdu)
{
    const Avance &a = GetParam();
    lancer();
    ASSERT_TRUE(attendre("n°: ")) << ecran;
    taper(a.avant_invite);
    if (a.a_l_invite) {
        ASSERT_TRUE(attendre(INVITE_MDP)) << ecran;
        taper(a.a_l_invite);
    }
    ASSERT_TRUE(attendre("Au revoir !")) << ecran;
    EXPECT_EQ(0, attendre_fin());
    EXPECT_TRUE(echo_actif());
}

const Avance avances[] = {
    {"avant_l_invite", "1\nPatron\n12\n", nullptr},
    {"apres_le_mot", "1\n", "Patron\n12\n"},
};

INSTANTIATE_TEST_SUITE_P(Avances, TerminalAvance, testing::ValuesIn(avances),
                         [](const testing::TestParamInfo<Avance> &info) { return std::string(info.param.nom); });

// A program started with SIGHUP ignored (nohup) keeps ignoring it, during
// the secret entry and after it.
TEST_F(Terminal, SignalIgnoreLeReste)
{
    lancer(true);
    ASSERT_TRUE(attendre("n°: ")) << ecran;
    taper("1\n");
    ASSERT_TRUE(attendre(INVITE_MDP)) << ecran;
    kill(pid, SIGHUP);
    taper("Patron\n");
    ASSERT_TRUE(attendre("Vous choisissez: ")) << ecran;
    kill(pid, SIGHUP);
    taper("12\n");
    ASSERT_TRUE(attendre("Au revoir !")) << ecran;
    EXPECT_EQ(0, attendre_fin());
}

} // namespace
