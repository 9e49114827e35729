// The French locale of the tests that run the programs in French.
#ifndef BOUTIQUE_OUTILS_LOCALE_H
#define BOUTIQUE_OUTILS_LOCALE_H

#include <string>

// An installed French UTF-8 locale whose decimal separator is a comma (the
// build compiles one and ctest points LOCPATH at it), or "" where there is
// none.
const std::string &locale_francaise();

#endif
