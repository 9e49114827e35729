// The temporaries that killed saves leave: the next save of a file removes
// its own stale ones, and no live one nor another file's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "commun.h"

namespace {

// The folder as the lock held by the save leaves it: whether the temporary
// that someone holds open may be a live save's.
struct CasTemporaires {
    const char *nom;
    mode_t dossier;
    bool verrou_prive; // a lock of root's, 0600, made before the run
    bool tenu_garde;   // the temporary held open stays
};

void PrintTo(const CasTemporaires &c, std::ostream *os) { *os << c.nom; }

// Where the lock opens for every writer of the folder, the save that holds
// it is the only one of them that may be writing a temporary of the file:
// even one held open is abandoned. Where some writer cannot open it (the
// group of a 2775 folder, with a lock of root's alone), a save of his may
// be writing the one held, which stays.
const CasTemporaires cas_temporaires[] = {
    {"verrou_de_tous_les_ecrivains", 0755, false, false},
    {"verrou_que_le_groupe_ne_peut_ouvrir", 02775, true, true},
};

class Temporaires : public testing::TestWithParam<CasTemporaires> {};

// The temporaries in donnee/ before a client's run that saves client.txt
// only: which of them the run leaves.
TEST_P(Temporaires, SeulsLesAbandonnesDuFichierSauveSontRetires)
{
    const CasTemporaires &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES},
                           {"client.txt", CLIENTS},
                           {".client.txt.tmp.1.0", "abandonné"},
                           {".client.txt.tmp.999999.7", "abandonné aussi"},
                           {".client.txt.tmp.2.0", "en cours"},
                           {".articles.txt.tmp.3.0", "d'un autre fichier"},
                           {".client.txt.bak.tmp.4.0", "de la copie de secours"}});
    ASSERT_EQ(0, chmod(d.donnee().c_str(), c.dossier));
    if (c.verrou_prive) {
        ecrire(d.donnee() / ".verrou", "");
        ASSERT_EQ(0, chmod((d.donnee() / ".verrou").c_str(), 0600));
    }
    // A save still writing holds the lock on its temporary.
    int tenu = open((d.donnee() / ".client.txt.tmp.2.0").c_str(), O_RDONLY);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(0, flock(tenu, LOCK_EX));
    const Resultat r = d.executer(CLIENT_QUITTE);
    close(tenu);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    Inventaire attendu = {{"articles.txt", ARTICLES},
                          {"client.txt", CLIENTS_SAUVES},
                          {".articles.txt.tmp.3.0", "d'un autre fichier"},
                          {".client.txt.bak.tmp.4.0", "de la copie de secours"}};
    if (c.tenu_garde)
        attendu[".client.txt.tmp.2.0"] = "en cours";
    if (c.verrou_prive)
        attendu[".verrou"] = ""; // a lock, but not as the folder's writers' is made
    EXPECT_EQ(attendu, inventaire(d.donnee()));
}

INSTANTIATE_TEST_SUITE_P(Dossiers, Temporaires, testing::ValuesIn(cas_temporaires),
                         [](const testing::TestParamInfo<CasTemporaires> &i) { return std::string(i.param.nom); });

} // namespace
