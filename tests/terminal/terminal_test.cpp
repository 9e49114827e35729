// The secret entries on a real terminal: the program runs on a
// pseudo-terminal, as under a terminal emulator, and what the user would see
// is everything read back from its master side, echoes included.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "outils/dossier_jetable.h"
#include "outils/execution.h"

namespace fs = std::filesystem;

namespace {

const char INVITE_MDP[] = "Entrer le mot de passe responsable : ";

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
    void lancer(bool ignorer_sighup = false, const char *programme = BINAIRE_BOUTIQUE)
    {
        Lancement l;
        l.terminal = esclave;
        l.dossier = racine;
        if (ignorer_sighup)
            l.signaux_ignores = {SIGHUP};
        l.sans_core = true; // the signals that dump core
        pid = ::lancer(programme, l);
        ASSERT_GT(pid, 0);
    }

    // The terminal's input set non-blocking, as a program that shared it
    // may leave it: the flag is on the open terminal that the program's
    // three streams share.
    void entree_non_bloquante()
    {
        ASSERT_EQ(0, fcntl(esclave, F_SETFL, fcntl(esclave, F_GETFL) | O_NONBLOCK));
    }

    // Whether the program sleeps ('S' in /proc/PID/stat), within ten seconds.
    bool endormi(pid_t p)
    {
        for (int i = 0; i < 10000; i++) {
            std::ifstream f("/proc/" + std::to_string(p) + "/stat");
            std::string ligne;
            std::getline(f, ligne);
            size_t fin = ligne.rfind(')');
            if (fin != std::string::npos && fin + 2 < ligne.size() && ligne[fin + 2] == 'S')
                return true;
            usleep(1000);
        }
        return false;
    }

    // Whether the program waits in poll(2) (the first field of
    // /proc/PID/syscall is the number of the call it sleeps in), within ten
    // seconds; where that file cannot be read, whether it sleeps.
    bool dans_poll(pid_t p)
    {
        for (int i = 0; i < 10000; i++) {
            std::ifstream f("/proc/" + std::to_string(p) + "/syscall");
            std::string premier;
            if (!(f >> premier))
                return endormi(p);
            // "running" while it runs, else the number of the call.
            const long numero = premier == "running" ? -1 : std::strtol(premier.c_str(), nullptr, 10);
#ifdef SYS_poll
            if (numero == SYS_poll)
                return true;
#endif
            if (numero == SYS_ppoll)
                return true;
            usleep(1000);
        }
        return false;
    }

    // The end of the program within ten seconds, or -1 once it has been
    // killed for not ending.
    int attendre_fin_bornee()
    {
        for (int i = 0; i < 10000; i++) {
            int statut;
            if (waitpid(pid, &statut, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
            }
            usleep(1000);
        }
        return -1;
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

    // The manager interface chosen, up to its password prompt, echo off.
    void jusqu_au_mot_de_passe()
    {
        ASSERT_TRUE(attendre("n°: ")) << ecran;
        taper("1\n");
        ASSERT_TRUE(attendre(INVITE_MDP)) << ecran;
        ASSERT_FALSE(echo_actif());
    }

    DossierJetable dossier;
    const fs::path racine = dossier.travail();
    int maitre = -1, esclave = -1;
    pid_t pid = -1;
    std::string ecran;
    size_t vu = 0;
};


TEST_F(Terminal, MotsDePasseNonAffichesEtEchoRendu)
{
    lancer();
    ASSERT_NO_FATAL_FAILURE(jusqu_au_mot_de_passe());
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
    ASSERT_NO_FATAL_FAILURE(jusqu_au_mot_de_passe());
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
    {"controle_antislash", "\x1c", 0, 128 + SIGQUIT},
    {"sigterm", nullptr, SIGTERM, 128 + SIGTERM},
    {"sighup", nullptr, SIGHUP, 128 + SIGHUP},
    {"sigalrm", nullptr, SIGALRM, 128 + SIGALRM},
    {"sigusr1", nullptr, SIGUSR1, 128 + SIGUSR1},
    {"sigusr2", nullptr, SIGUSR2, 128 + SIGUSR2},
    {"sigvtalrm", nullptr, SIGVTALRM, 128 + SIGVTALRM},
    {"sigxcpu", nullptr, SIGXCPU, 128 + SIGXCPU},
    {"sigpwr", nullptr, SIGPWR, 128 + SIGPWR},
    {"sigprof", nullptr, SIGPROF, 128 + SIGPROF},
    {"sigstkflt", nullptr, SIGSTKFLT, 128 + SIGSTKFLT},
    {"sigio", nullptr, SIGIO, 128 + SIGIO},
    {"sigsys", nullptr, SIGSYS, 128 + SIGSYS},
    {"sigtrap", nullptr, SIGTRAP, 128 + SIGTRAP},
    {"sigrtmin", nullptr, SIGRTMIN, 128 + SIGRTMIN},
    {"sigrtmax", nullptr, SIGRTMAX, 128 + SIGRTMAX},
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

// A stop during a secret entry (Ctrl-Z, or a job-control signal) gives the
// echo back while the program is stopped; continued in the background it
// leaves the echo on, and back in the foreground it turns it off again
// before the rest is typed. A program in the session of its terminal's
// controlling process stops only when its group is not orphaned, so here it
// runs under a small job-control shell: the test's child leads the session,
// starts the program in a group of its own, hands the terminal's foreground
// to it or takes it back on command, and reports each stop, continuation and
// end of the program as `waitpid` gives them.
struct Arret {
    const char *nom;
    const char *touche; // typed at the password prompt, or nullptr
    int signal;         // the signal that stops it
    // The terminal's input set non-blocking: the program waits in poll(2),
    // which does not stop it in the background, instead of in read(2).
    bool non_bloquante = false;
    // Started with SIGCONT ignored: no handler of the continuation runs, and
    // the stop's own handler must turn the echo off again.
    bool sigcont_ignore = false;
};

class TerminalArret : public Terminal, public testing::WithParamInterface<Arret> {
protected:
    void TearDown() override
    {
        if (programme > 0)
            kill(programme, SIGKILL);
        if (commandes >= 0)
            close(commandes);
        if (evenements >= 0)
            close(evenements);
        Terminal::TearDown();
    }

    void lancer_sous_shell()
    {
        int c[2], e[2], depart[2];
        ASSERT_EQ(0, pipe(c));
        ASSERT_EQ(0, pipe(e));
        ASSERT_EQ(0, pipe(depart));
        pid = fork();
        if (pid == 0) {
            close(c[1]);
            close(e[0]);
            setsid();
            if (dup2(esclave, 0) < 0 || dup2(esclave, 1) < 0 || dup2(esclave, 2) < 0 || ioctl(0, TIOCSCTTY, 0) != 0 ||
                chdir(racine.c_str()) != 0)
                _exit(126);
            close(maitre);
            close(esclave);
            pid_t p = fork();
            if (p == 0) {
                setpgid(0, 0);
                char x;
                if (read(depart[0], &x, 1) != 1)
                    _exit(126);
                struct rlimit sans_core = {0, 0};
                setrlimit(RLIMIT_CORE, &sans_core);
                if (GetParam().sigcont_ignore)
                    signal(SIGCONT, SIG_IGN);
                alarm(60);
                execl(BINAIRE_BOUTIQUE, "boutique", static_cast<char *>(nullptr));
                _exit(127);
            }
            setpgid(p, p);
            tcsetpgrp(0, p);
            signal(SIGTTOU, SIG_IGN); // to take the foreground back from the background
            dprintf(e[1], "P%d\n", p);
            if (write(depart[1], "x", 1) != 1)
                _exit(126);
            for (;;) {
                struct pollfd q = {c[0], POLLIN, 0};
                if (poll(&q, 1, 5) > 0) {
                    char ordre;
                    if (read(c[0], &ordre, 1) == 1) {
                        tcsetpgrp(0, ordre == 'f' ? p : getpgrp());
                        dprintf(e[1], "%c\n", ordre);
                    }
                }
                int statut;
                pid_t r = waitpid(p, &statut, WNOHANG | WUNTRACED | WCONTINUED);
                if (r != p)
                    continue;
                if (WIFSTOPPED(statut)) {
                    dprintf(e[1], "T%d\n", WSTOPSIG(statut));
                } else if (WIFCONTINUED(statut)) {
                    dprintf(e[1], "C\n");
                } else {
                    int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
                    dprintf(e[1], "X%d\n", code);
                    _exit(code);
                }
            }
        }
        ASSERT_GT(pid, 0);
        close(c[0]);
        close(e[1]);
        close(depart[0]);
        close(depart[1]);
        commandes = c[1];
        evenements = e[0];
        std::string debut = evenement();
        ASSERT_EQ('P', debut.empty() ? 0 : debut[0]) << debut;
        programme = std::stoi(debut.substr(1));
    }

    // The next line the shell reports, or "" after ten seconds.
    std::string evenement()
    {
        std::string ligne;
        char c;
        while (ligne.empty() || ligne.back() != '\n') {
            struct pollfd p = {evenements, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0 || read(evenements, &c, 1) != 1)
                return "";
            ligne += c;
        }
        ligne.pop_back();
        return ligne;
    }

    // Hands the foreground to the program ('f') or takes it back ('b').
    void premier_plan(char ordre)
    {
        ASSERT_EQ(1, write(commandes, &ordre, 1));
        ASSERT_EQ(std::string(1, ordre), evenement());
    }

    // Waits for the echo to be as wanted, for ten seconds at most.
    bool attendre_echo(bool actif)
    {
        for (int i = 0; i < 10000 && echo_actif() != actif; i++)
            usleep(1000);
        return echo_actif() == actif;
    }

    pid_t programme = -1;
    int commandes = -1, evenements = -1;
};

TEST_P(TerminalArret, EchoRenduPuisCoupe)
{
    const Arret &a = GetParam();
    if (a.non_bloquante) {
        ASSERT_NO_FATAL_FAILURE(entree_non_bloquante());
    }
    lancer_sous_shell();
    ASSERT_NO_FATAL_FAILURE(jusqu_au_mot_de_passe());
    // With non-blocking input, the stop must come while it waits in poll(2),
    // not before its read: continued in the background, that read would stop
    // it again.
    if (a.non_bloquante) {
        ASSERT_TRUE(dans_poll(programme));
    }
    if (a.touche)
        taper(a.touche);
    else
        kill(programme, a.signal);
    ASSERT_EQ("T" + std::to_string(a.signal), evenement());
    EXPECT_TRUE(echo_actif()) << "écho pendant l'arrêt";

    // Continued in the background (`bg`): the echo stays on, and its read
    // of the terminal stops it again; a wait in poll(2) does not, and the
    // program waits there.
    premier_plan('b');
    kill(programme, SIGCONT);
    if (a.non_bloquante) {
        ASSERT_EQ("C", evenement());
        ASSERT_TRUE(dans_poll(programme));
    } else {
        // waitpid may give the new stop without the continuation before it.
        std::string e = evenement();
        if (e == "C")
            e = evenement();
        ASSERT_EQ("T" + std::to_string(SIGTTIN), e);
    }
    EXPECT_TRUE(echo_actif()) << "écho après une reprise en arrière-plan";

    // Back in the foreground, as after `fg`: nothing typed from now on shows.
    premier_plan('f');
    kill(programme, SIGCONT);
    // A program that was not stopped gives no continuation to waitpid.
    if (!a.non_bloquante) {
        ASSERT_EQ("C", evenement());
    }
    ASSERT_TRUE(attendre_echo(false)) << "écho toujours là au premier plan";
    taper("Patron\n");
    ASSERT_TRUE(attendre("Vous choisissez: ")) << ecran;
    EXPECT_NE(ecran.find("bienvenue patron"), std::string::npos) << ecran;
    EXPECT_EQ(std::string::npos, ecran.find("Patron")) << ecran;
    EXPECT_TRUE(echo_actif());
    taper("12\n");
    ASSERT_EQ("X0", evenement()) << ecran;
    EXPECT_EQ(0, attendre_fin());
    programme = -1;
    EXPECT_TRUE(echo_actif());
}

const Arret arrets[] = {
    {"controle_z", "\x1a", SIGTSTP},
    {"sigtstp", nullptr, SIGTSTP},
    {"sigttin", nullptr, SIGTTIN},
    {"sigttou", nullptr, SIGTTOU},
    {"controle_z_entree_non_bloquante", "\x1a", SIGTSTP, true},
    {"sigtstp_entree_non_bloquante", nullptr, SIGTSTP, true},
    {"controle_z_sigcont_ignore", "\x1a", SIGTSTP, false, true},
};

INSTANTIATE_TEST_SUITE_P(Arrets, TerminalArret, testing::ValuesIn(arrets),
                         [](const testing::TestParamInfo<Arret> &info) { return std::string(info.param.nom); });

// boutique-init given two different entries: the line break that follows the
// hidden second entry (one byte in the output buffer) is on screen before the
// refusal, and the echo is back.
TEST_F(Terminal, InitSaisiesDifferentes)
{
    fs::remove(racine / "donnee" / "mdp.txt");
    lancer(false, BINAIRE_INIT);
    ASSERT_TRUE(attendre("(20 caractères au plus) : ")) << ecran;
    taper("premier\n");
    ASSERT_TRUE(attendre("Entrez à nouveau le mot de passe : ")) << ecran;
    taper("second\n");
    // The whole line, its end included, before the screen is read back.
    ASSERT_TRUE(attendre("aucun mot de passe enregistré.\r\n")) << ecran;
    EXPECT_EQ(1, attendre_fin_bornee());
    EXPECT_NE(ecran.find("(20 caractères au plus) : \r\nEntrez à nouveau le mot de passe : \r\n"
                         "Les deux saisies diffèrent : aucun mot de passe enregistré.\r\n"),
              std::string::npos)
        << ecran;
    EXPECT_EQ(std::string::npos, ecran.find("premier")) << ecran;
    EXPECT_EQ(std::string::npos, ecran.find("second")) << ecran;
    EXPECT_TRUE(echo_actif());
    EXPECT_FALSE(fs::exists(racine / "donnee" / "mdp.txt"));
}

// Ctrl-C, or a hang-up, at the second secret entry of a run ends the program
// as at the first: the handlers of the first entry were put back after it,
// and the second one's are its own.
struct DeuxiemeSaisie {
    const char *nom;
    const char *programme;
    // Each text awaited on screen, then the keys typed, up to the prompt of
    // the second entry.
    std::vector<std::pair<std::string, std::string>> etapes;
    const char *invite; // the prompt of the second entry
    int signal = SIGINT; // typed as ^C, or sent
};

class TerminalDeuxiemeSaisie : public Terminal, public testing::WithParamInterface<DeuxiemeSaisie> {};

TEST_P(TerminalDeuxiemeSaisie, SignalTermine)
{
    const DeuxiemeSaisie &d = GetParam();
    const bool init = d.programme == std::string(BINAIRE_INIT);
    if (init)
        fs::remove(racine / "donnee" / "mdp.txt");
    lancer(false, d.programme);
    for (const auto &e : d.etapes) {
        ASSERT_TRUE(attendre(e.first)) << ecran;
        taper(e.second);
    }
    ASSERT_TRUE(attendre(d.invite)) << ecran;
    ASSERT_FALSE(echo_actif());
    if (d.signal == SIGINT)
        taper("\x03");
    else
        kill(pid, d.signal);
    EXPECT_EQ(128 + d.signal, attendre_fin_bornee()) << "le signal " << d.signal << " n'a pas terminé le programme";
    EXPECT_TRUE(echo_actif());
    if (init) {
        EXPECT_FALSE(fs::exists(racine / "donnee" / "mdp.txt"));
    }
}

const DeuxiemeSaisie deuxiemes_saisies[] = {
    // The login, then the first entry of the new password.
    {"changement_du_mot_de_passe",
     BINAIRE_BOUTIQUE,
     {{"n°: ", "1\n"}, {INVITE_MDP, "Patron\n"}, {"Vous choisissez: ", "11\n"}, {"sinon entrez 1", "0\n"}},
     "LETTRES\r\n\t"},
    // boutique-init's confirmation.
    {"confirmation_de_boutique_init",
     BINAIRE_INIT,
     {{"(20 caractères au plus) : ", "premier\n"}},
     "Entrez à nouveau le mot de passe : "},
    {"raccrochage_a_la_confirmation_de_boutique_init",
     BINAIRE_INIT,
     {{"(20 caractères au plus) : ", "premier\n"}},
     "Entrez à nouveau le mot de passe : ",
     SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(DeuxiemesSaisies, TerminalDeuxiemeSaisie, testing::ValuesIn(deuxiemes_saisies),
                         [](const testing::TestParamInfo<DeuxiemeSaisie> &i) { return std::string(i.param.nom); });

// Non-blocking terminal input: a handled signal (SIGCONT, which the entry
// handles) interrupts the wait for the password; the wait goes on, and the
// password typed after it is read.
TEST_F(Terminal, EntreeNonBloquanteSignalPendantLeMotDePasse)
{
    ASSERT_NO_FATAL_FAILURE(entree_non_bloquante());
    lancer();
    ASSERT_NO_FATAL_FAILURE(jusqu_au_mot_de_passe());
    // Several times, each while it waits in poll(2).
    for (int i = 0; i < 5; i++) {
        ASSERT_TRUE(dans_poll(pid));
        kill(pid, SIGCONT);
        usleep(20000);
    }
    taper("Patron\n");
    ASSERT_TRUE(attendre("Vous choisissez: ")) << ecran;
    EXPECT_NE(ecran.find("bienvenue patron"), std::string::npos) << ecran;
    taper("12\n");
    ASSERT_TRUE(attendre("Au revoir !")) << ecran;
    EXPECT_EQ(0, attendre_fin_bornee());
    EXPECT_TRUE(echo_actif());
}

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
