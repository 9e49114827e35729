// The "fopen" line of a failed open, read or save: it names the cause it is
// given, whatever a later call left in errno.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/execution.h"
#include "app/core_logic/table_fichier.h"
#include "app/io/cause.h"
#include "app/io/sortie.h"

namespace {

struct CasFopen {
    const char *nom;
    // Either an errno value or ECHEC_NON_ORDINAIRE.valeur, whose line names the path instead of
    // giving a strerror text.
    int cause;
    std::string dit;
};

void PrintTo(const CasFopen &c, std::ostream *os) { *os << c.nom; }

const CasFopen cas_fopen[] = {
    {"absent", ENOENT, std::string("fopen: ") + strerror(ENOENT) + "\n"},
    {"refuse", EACCES, std::string("fopen: ") + strerror(EACCES) + "\n"},
    {"lecture", EIO, std::string("fopen: ") + strerror(EIO) + "\n"},
    {"non_ordinaire", ECHEC_NON_ORDINAIRE.valeur, "fopen: donnee/client.txt n'est pas un fichier ordinaire\n"},
};

class Fopen : public testing::TestWithParam<CasFopen> {};

TEST_P(Fopen, DitSaCause)
{
    FILE *fichier = tmpfile();
    ASSERT_NE(fichier, nullptr);
    commencer_execution(-1, 1, fileno(fichier));
    // No row has EBADF as its cause, so a line built from errno rather than from the argument
    // would fail each case.
    errno = EBADF;
    signaler_fopen("donnee/client.txt", GetParam().cause);
    sortie_vider();
    // Descriptor 2 is put back before fclose closes the scratch file's own.
    commencer_execution(0, 1, 2);
    char bloc[512];
    // pread starts at offset 0 wherever the writes left the file position.
    const ssize_t n = pread(fileno(fichier), bloc, sizeof bloc, 0);
    fclose(fichier);
    // Asserted before the cast below, where a negative n would become a huge length.
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(bloc, static_cast<size_t>(n)), GetParam().dit);
}

INSTANTIATE_TEST_SUITE_P(Causes, Fopen, testing::ValuesIn(cas_fopen),
                         [](const testing::TestParamInfo<CasFopen> &i) { return std::string(i.param.nom); });

} // namespace
