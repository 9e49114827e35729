// Start-up: the interface choice and the whole run of the program.
#ifndef BOUTIQUE_MAIN_H
#define BOUTIQUE_MAIN_H

int choixInterface(void);
// Runs the program on the console as it has been opened (console_ouvrir) and
// returns its exit status. The end of input stops it here, without a save.
int boutique(void);

#endif
