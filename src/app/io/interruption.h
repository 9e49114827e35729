// SIGTERM, SIGINT and SIGHUP (kill, Ctrl-C, a terminal closed) while the
// program saves. Outside a save they end the run at once, as they would
// without the program. During one they wait for it: a save that meets one
// before its rename removes its temporary and stops there, the file keeping
// its bytes; one that has renamed goes to its end. Either way the run then
// lets its lock go, says the lines it held, and ends of that signal.
#ifndef BOUTIQUE_INTERRUPTION_H
#define BOUTIQUE_INTERRUPTION_H

// Gives the three signals their handler, but for one that the run was
// started to ignore; once, before anything is saved.
void intercepter_interruptions(void);

// A save starts and ends; they nest (a file's write under the lock's hold).
// At the end of the outermost one, a signal that came meanwhile ends the run.
void entrer_en_sauvegarde(void);
void sortir_de_sauvegarde(void);

// Whether a signal came during the save: it must not make its change
// lasting, but undo what it began and call finir_sur_interruption.
bool interruption_recue(void);

// Ends the run of the signal that came, from a save that has undone what it
// began: what the save holds let go first (see lacher_avant_de_finir).
[[noreturn]] void finir_sur_interruption(void);
// What a save that a signal ends lets go before the run ends: given by the
// lock's module as it takes a lock (the lock, and the lines held under it).
void lacher_avant_de_finir(void (*lacher)(void));

#endif
