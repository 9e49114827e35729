// The temporaries that killed saves leave: the next save of a file removes
// its own stale ones, and no live one nor another file's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "commun.h"

namespace {

// The temporaries in donnee/ before a client's run that saves client.txt
// only: which of them the run leaves.
TEST(Temporaires, SeulsLesAbandonnesDuFichierSauveSontRetires)
{
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES},
                           {"client.txt", CLIENTS},
                           {".client.txt.tmp.1.0", "abandonné"},
                           {".client.txt.tmp.999999.7", "abandonné aussi"},
                           {".client.txt.tmp.2.0", "en cours"},
                           {".articles.txt.tmp.3.0", "d'un autre fichier"},
                           {".client.txt.bak.tmp.4.0", "de la copie de secours"}});
    // A save still writing holds the lock on its temporary.
    int tenu = open((d.donnee() / ".client.txt.tmp.2.0").c_str(), O_RDONLY);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(0, flock(tenu, LOCK_EX));
    const Resultat r = d.executer(CLIENT_QUITTE);
    close(tenu);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ((Inventaire{{"articles.txt", ARTICLES},
                          {"client.txt", CLIENTS_SAUVES},
                          {".client.txt.tmp.2.0", "en cours"},
                          {".articles.txt.tmp.3.0", "d'un autre fichier"},
                          {".client.txt.bak.tmp.4.0", "de la copie de secours"}}),
              inventaire(d.donnee()));
}

} // namespace
