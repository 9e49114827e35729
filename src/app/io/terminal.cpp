#include "terminal.h"

#include <csignal>
#include <cstring>
#include <termios.h>

// The terminal settings to put back, kept where a signal handler can reach them.
static int fd_terminal = -1;
static struct termios terminal_normal;
static volatile sig_atomic_t echo_coupe = 0;
static const int SIGNAUX_FATALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static const size_t NB_SIGNAUX = sizeof SIGNAUX_FATALS / sizeof SIGNAUX_FATALS[0];
static struct sigaction actions_avant[NB_SIGNAUX];

// TCSADRAIN, not TCSAFLUSH: a flush would throw away what the user has
// already typed ahead, and the rest of the lines must stay for the next reads.
static void remettre_echo(void)
{
    if (echo_coupe) {
        tcsetattr(fd_terminal, TCSADRAIN, &terminal_normal);
        echo_coupe = 0;
    }
}

// Puts the echo back, then dies of the same signal.
static void sur_signal(int signal_recu)
{
    remettre_echo();
    signal(signal_recu, SIG_DFL);
    raise(signal_recu);
}

// A signal the program was started to ignore stays ignored.
static void intercepter_signaux(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = sur_signal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < NB_SIGNAUX; i++) {
        sigaction(SIGNAUX_FATALS[i], nullptr, &actions_avant[i]);
        if (actions_avant[i].sa_handler != SIG_IGN)
            sigaction(SIGNAUX_FATALS[i], &action, nullptr);
    }
}

static void rendre_signaux(void)
{
    for (size_t i = 0; i < NB_SIGNAUX; i++)
        sigaction(SIGNAUX_FATALS[i], &actions_avant[i], nullptr);
}

bool terminal_couper_echo(int fd)
{
    struct termios sans_echo;
    if (tcgetattr(fd, &terminal_normal) != 0)
        return false;
    fd_terminal = fd;
    sans_echo = terminal_normal;
    sans_echo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    intercepter_signaux();
    if (tcsetattr(fd, TCSADRAIN, &sans_echo) == 0) {
        echo_coupe = 1;
        return true;
    }
    rendre_signaux();
    return false;
}

void terminal_remettre_echo(void)
{
    bool coupe = echo_coupe;
    remettre_echo();
    if (coupe)
        rendre_signaux();
}
