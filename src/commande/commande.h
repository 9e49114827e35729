// The command line of both programs, in one place: `--help` and `--version`
// given alone, the copyright and licence lines of the version, the usage
// error of a program that takes no argument, and the status of a help or a
// version that could not be written (a full device: status 1, with a
// message, as GNU programs do).
#ifndef BOUTIQUE_COMMANDE_H
#define BOUTIQUE_COMMANDE_H

struct Programme {
    const char *nom;  // "boutique", "boutique-init"
    const char *aide; // the whole text of --help
    // Whether any other argument is refused (usage error, status 2) or
    // ignored (the program runs).
    bool refuse_les_autres;
};

// -1 when the program must run; otherwise its exit status: 0 after a help
// or a version written whole, 1 when it could not be written, 2 after a
// usage error. It writes to descriptors 1 and 2 itself, outside the
// dialogue's buffer, so that a failed write is seen.
int traiter_arguments(const Programme &p, int argc, char **argv);

// What both programs do first: make sure their three standard streams are
// open, take the language of the system's messages, handle their command
// line (above), keep a file-size limit or a closed pipe from killing them
// before a save, let no signal end a save half done, and open the console. -1 when the program must run; else
// its exit status.
int demarrer(const Programme &p, int argc, char **argv);

#endif
