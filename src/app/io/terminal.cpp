#include "terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

// The terminal settings to put back, kept where a signal handler can reach
// them. `saisie_en_cours`: a secret entry is being typed; `echo_coupe`: this
// program has the echo off right now (a stop puts it back for the while).
static int fd_terminal = -1;
static struct termios terminal_normal;
static struct termios terminal_sans_echo;
static volatile sig_atomic_t saisie_en_cours = 0;
static volatile sig_atomic_t echo_coupe = 0;

// The dispositions the signals had before the entry, and which were changed.
static struct sigaction actions_avant[NSIG];
static bool intercepte[NSIG];
// Every signal handled during the entry: blocked while a handler runs, and
// while the entry starts and ends, so that the handlers never overlap.
static sigset_t signaux_geres;

enum Genre { GENRE_AUTRE, GENRE_FATAL, GENRE_ARRET, GENRE_REPRISE };

// What a signal does by default: end the program, stop it, or neither.
static Genre genre(int s)
{
    switch (s) {
    case SIGKILL:
    case SIGSTOP: // cannot be caught
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH: // ignored by default
        return GENRE_AUTRE;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
        return GENRE_ARRET;
    case SIGCONT:
        return GENRE_REPRISE;
    default:
        return GENRE_FATAL;
    }
}

// TCSADRAIN, not TCSAFLUSH: a flush would throw away what the user has
// already typed ahead, and the rest of the lines must stay for the next reads.
static void remettre_echo(void)
{
    if (echo_coupe) {
        tcsetattr(fd_terminal, TCSADRAIN, &terminal_normal);
        echo_coupe = 0;
    }
}

// After a stop, the echo goes off again once the program is back in the
// foreground; continued in the background, it waits for the next SIGCONT.
static void recouper_echo(void)
{
    if (saisie_en_cours && !echo_coupe && tcgetpgrp(fd_terminal) == getpgrp() &&
        tcsetattr(fd_terminal, TCSADRAIN, &terminal_sans_echo) == 0)
        echo_coupe = 1;
}

// Puts the echo back, then dies of the same signal: it is blocked while this
// runs, and comes again, to the former disposition, on return.
static void sur_signal_fatal(int s)
{
    saisie_en_cours = 0;
    remettre_echo();
    sigaction(s, &actions_avant[s], nullptr);
    raise(s);
}

// Puts the echo back and stops as the signal would have; once continued,
// handles the signal again and turns the echo off if in the foreground.
static void sur_signal_arret(int s)
{
    int e = errno;
    remettre_echo();
    struct sigaction ici, defaut;
    memset(&defaut, 0, sizeof defaut);
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    sigaction(s, &defaut, &ici);
    raise(s);
    sigset_t seul;
    sigemptyset(&seul);
    sigaddset(&seul, s);
    sigprocmask(SIG_UNBLOCK, &seul, nullptr); // the stop happens here
    sigprocmask(SIG_BLOCK, &seul, nullptr);
    sigaction(s, &ici, nullptr);
    recouper_echo();
    errno = e;
}

static void sur_reprise(int)
{
    int e = errno;
    recouper_echo();
    errno = e;
}

// Every catchable signal that would end or stop the program, and SIGCONT,
// gets its handler; a signal the program was started to ignore stays ignored.
static void intercepter_signaux(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_mask = signaux_geres;
    action.sa_flags = SA_RESTART;
    for (int s = 1; s < NSIG; s++) {
        intercepte[s] = false;
        Genre g = genre(s);
        if (g == GENRE_AUTRE || sigaction(s, nullptr, &actions_avant[s]) != 0 ||
            actions_avant[s].sa_handler == SIG_IGN)
            continue;
        action.sa_handler = g == GENRE_FATAL ? sur_signal_fatal : g == GENRE_ARRET ? sur_signal_arret : sur_reprise;
        intercepte[s] = sigaction(s, &action, nullptr) == 0;
    }
}

static void rendre_signaux(void)
{
    for (int s = 1; s < NSIG; s++)
        if (intercepte[s])
            sigaction(s, &actions_avant[s], nullptr);
}

static void bloquer(sigset_t *avant)
{
    sigemptyset(&signaux_geres);
    for (int s = 1; s < NSIG; s++)
        if (genre(s) != GENRE_AUTRE)
            sigaddset(&signaux_geres, s);
    sigprocmask(SIG_BLOCK, &signaux_geres, avant);
}

bool terminal_couper_echo(int fd)
{
    struct termios normal;
    if (tcgetattr(fd, &normal) != 0)
        return false;
    sigset_t avant;
    bloquer(&avant);
    fd_terminal = fd;
    terminal_normal = normal;
    terminal_sans_echo = normal;
    terminal_sans_echo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    intercepter_signaux();
    bool coupe = tcsetattr(fd, TCSADRAIN, &terminal_sans_echo) == 0;
    if (coupe) {
        echo_coupe = 1;
        saisie_en_cours = 1;
    } else {
        rendre_signaux();
    }
    sigprocmask(SIG_SETMASK, &avant, nullptr);
    return coupe;
}

void terminal_remettre_echo(void)
{
    sigset_t avant;
    bloquer(&avant);
    bool en_cours = saisie_en_cours;
    saisie_en_cours = 0;
    remettre_echo();
    if (en_cours)
        rendre_signaux();
    sigprocmask(SIG_SETMASK, &avant, nullptr);
}

void terminal_oublier(void)
{
    fd_terminal = -1;
    saisie_en_cours = 0;
    echo_coupe = 0;
    for (bool &i : intercepte)
        i = false;
}
