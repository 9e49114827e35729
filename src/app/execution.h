// The start of a run of the program.
#ifndef BOUTIQUE_EXECUTION_H
#define BOUTIQUE_EXECUTION_H

// Starts a run afresh, on these descriptors for standard input, output and
// error: the console and its output buffer, the terminal's entry, the links
// already told, the refused saves, the loads and lock files noted by the
// saves, the records' origins of the merge and the kept texts are all as at
// the program's start. The program calls it once; the fuzzer and the tests,
// which run the program again and again in one process, before each run.
void commencer_execution(int fd_entree, int fd_sortie, int fd_erreur);

#endif
