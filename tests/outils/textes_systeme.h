// The expected texts that come from the C library's message catalogue. An
// expected file does not pin them where they are a translation, which
// changes from one release of the library to the next: it names the error,
// `@strerror:ENOENT@`, and the marker stands for strerror_l's text of that
// error in the locale of the run.
#ifndef BOUTIQUE_TESTS_TEXTES_SYSTEME_H
#define BOUTIQUE_TESTS_TEXTES_SYSTEME_H

#include <clocale>
#include <string>
#include <vector>

struct TexteDeveloppe {
    std::string texte;        // every marker replaced by its error's text
    std::vector<int> erreurs; // the errors the markers name, in their order
    std::string faute;        // a marker that names no error or is not closed; empty when all is right
};

// The text with each marker replaced by its error's text in `langue`.
TexteDeveloppe developper_marques(const std::string &texte, locale_t langue);

// What a regeneration writes: `obtenu`, where each line that is the text of a
// line of `ancien` holding markers, developed in `langue`, is that line of
// `ancien` again, markers and all.
std::string remettre_marques(const std::string &obtenu, const std::string &ancien, locale_t langue);

#endif
