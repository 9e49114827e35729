// Ctrl-Z while a save holds the lock: SIGTSTP is held from the lock's taking
// to its release, then held again only where the run was started with it
// held.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "app/io/verrou.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace {

bool arret_retenu()
{
    sigset_t masque;
    sigprocmask(SIG_SETMASK, nullptr, &masque);
    return sigismember(&masque, SIGTSTP) == 1;
}

class ArretSousVerrou : public testing::TestWithParam<bool> {};

TEST_P(ArretSousVerrou, RetenuLeTempsDuVerrouSeulement)
{
    const bool retenu_avant = GetParam();
    sigset_t seul, masque_du_test;
    sigemptyset(&seul);
    sigaddset(&seul, SIGTSTP);
    sigprocmask(retenu_avant ? SIG_BLOCK : SIG_UNBLOCK, &seul, &masque_du_test);
    DossierJetable d;
    ecrire(d.donnee() / "client.txt", "");
    const int verrou = prendre_verrou((d.donnee() / "client.txt").c_str());
    const bool pendant = arret_retenu();
    rendre_verrou(verrou);
    const bool apres = arret_retenu();
    sigprocmask(SIG_SETMASK, &masque_du_test, nullptr);
    ASSERT_GE(verrou, 0) << strerror(errno);
    EXPECT_TRUE(pendant);
    EXPECT_EQ(retenu_avant, apres);
}

INSTANTIATE_TEST_SUITE_P(Verrou, ArretSousVerrou, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "retenu_au_depart" : "libre_au_depart");
                         });

} // namespace
