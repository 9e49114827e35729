// The locale of the programs: the messages category alone comes from the
// environment, so that the system's error texts (strerror) read in the user's
// language. Every other category stays "C": numbers are read and written with
// a decimal point, and characters are bytes, whatever the user's locale.
#ifndef BOUTIQUE_LANGUE_H
#define BOUTIQUE_LANGUE_H

#include <clocale>
#include <libintl.h>

inline void langue_des_messages(void)
{
    std::setlocale(LC_MESSAGES, "");
    // The programs write UTF-8 whatever the locale; without this, the C
    // library would convert its texts to the "C" character set of LC_CTYPE,
    // an accented letter becoming '?'.
    bind_textdomain_codeset("libc", "UTF-8");
}

#endif
