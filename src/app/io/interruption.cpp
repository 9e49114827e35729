#include "interruption.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

static const int INTERRUPTIONS[] = {SIGTERM, SIGINT, SIGHUP};

// How many saves are under way (nested), and the first signal that came
// during them, 0 for none. The handler reads the one and sets the other.
static volatile sig_atomic_t sauvegardes = 0;
static volatile sig_atomic_t recue = 0;

static void (*a_lacher)(void) = nullptr;

// Dies of `s` as if the program had no handler for it.
[[noreturn]] static void mourir(int s)
{
    struct sigaction defaut;
    memset(&defaut, 0, sizeof defaut);
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    sigaction(s, &defaut, nullptr);
    sigset_t seul;
    sigemptyset(&seul);
    sigaddset(&seul, s);
    sigprocmask(SIG_UNBLOCK, &seul, nullptr);
    raise(s);
    _exit(128 + s);
}

// During a save the signal is only noted. Outside one, the default action
// comes back and the signal again: blocked while this runs, it ends the run
// on return.
static void sur_interruption(int s)
{
    if (sauvegardes > 0) {
        if (recue == 0)
            recue = s;
        return;
    }
    struct sigaction defaut;
    memset(&defaut, 0, sizeof defaut);
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    sigaction(s, &defaut, nullptr);
    raise(s);
}

void intercepter_interruptions(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = sur_interruption;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : INTERRUPTIONS)
        sigaddset(&action.sa_mask, s);
    for (int s : INTERRUPTIONS) {
        struct sigaction avant;
        if (sigaction(s, nullptr, &avant) == 0 && avant.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
}

void entrer_en_sauvegarde(void)
{
    sauvegardes = sauvegardes + 1;
}

// The count goes down before the look: a signal that comes after it ends
// the run by itself.
void sortir_de_sauvegarde(void)
{
    if (sauvegardes > 0)
        sauvegardes = sauvegardes - 1;
    if (sauvegardes == 0 && recue != 0)
        finir_sur_interruption();
}

bool interruption_recue(void)
{
    return recue != 0;
}

void finir_sur_interruption(void)
{
    const int s = recue;
    if (a_lacher)
        a_lacher();
    mourir(s);
}

void lacher_avant_de_finir(void (*lacher)(void))
{
    a_lacher = lacher;
}
