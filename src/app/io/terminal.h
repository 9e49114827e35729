// The terminal around a secret entry: the echo turned off while it is typed,
// and put back however the program ends.
#ifndef BOUTIQUE_TERMINAL_H
#define BOUTIQUE_TERMINAL_H

// Turns the echo of terminal `fd` off; a signal that ends the program puts it
// back first, one that stops it (Ctrl-Z) puts it back for the while and it
// goes off again when the program is continued in the foreground. False, and
// nothing changed, when it could not be turned off.
bool terminal_couper_echo(int fd);
// Puts back the settings that terminal_couper_echo changed.
void terminal_remettre_echo(void);
// Starts a run afresh: no entry under way, nothing to put back (the
// settings and handlers of an entry are always put back at its end).
void terminal_oublier(void);

#endif
