// The writers of a folder and its lock: whom a lock file gives access to,
// whether all of them can open it; and the raw ACL that the lock is given,
// against the tests' own writing of an ACL.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "app/io/acl.h"
#include "app/io/ecrivains.h"
#include "outils/acl.h"

namespace {

// donnee/ of user 100 and group 200, which writes; with `nommes`, its
// access ACL also names user 300 with write and search.
Ecrivains ecrivains(bool nommes)
{
    Ecrivains e{100, 200, true, {}, {}, true};
    if (nommes)
        e.usagers.push_back(300);
    return e;
}

struct CasVerrou {
    const char *nom;
    uid_t uid;
    gid_t gid;
    mode_t bits;
    std::string acl; // "" for none
    bool nommes;     // the folder names user 300 (see ecrivains)
    bool reserve;    // access for nobody but the writers
    bool de_tous;    // every writer can open it
};

void PrintTo(const CasVerrou &c, std::ostream *os) { *os << c.nom; }

const CasVerrou cas_verrous[] = {
    {"verrou_de_groupe", 100, 200, 0660, "", false, true, true},
    {"verrou_du_seul_proprietaire", 100, 200, 0600, "", false, true, false},
    {"lisible_par_les_autres", 100, 200, 0664, "", false, false, true},
    {"ouvert_a_un_groupe_qui_n_ecrit_pas", 100, 500, 0660, "", false, false, false},
    {"groupe_qui_n_ecrit_pas_sans_droit", 100, 500, 0600, "", false, true, false},
    // A member gave it the folder's group: the folder's owner enters by it.
    {"verrou_d_un_membre", 600, 200, 0660, "", false, true, true},
    {"proprietaire_etranger", 600, 600, 0600, "", false, false, false},
    {"verrou_de_root", 0, 500, 0600, "", false, true, false},
    {"entree_de_l_ecrivain_nomme", 100, 200, 0660, acl_brute(0660, 300, 6), true, true, true},
    {"sans_entree_de_l_ecrivain_nomme", 100, 200, 0660, "", true, true, false},
    {"entree_d_un_etranger", 100, 200, 0660, acl_brute(0660, 700, 6), false, false, true},
    {"entree_sans_droit_d_un_etranger", 100, 200, 0660, acl_brute(0660, 700, 0), false, true, true},
    {"groupe_coupe_par_l_acl", 100, 200, 0660, acl_brute(0600, 300, 6), true, true, false},
};

class AccesDuVerrou : public testing::TestWithParam<CasVerrou> {};

TEST_P(AccesDuVerrou, SelonLesEcrivains)
{
    const CasVerrou &c = GetParam();
    struct stat st = {};
    st.st_mode = S_IFREG | c.bits;
    st.st_uid = c.uid;
    st.st_gid = c.gid;
    const Ecrivains e = ecrivains(c.nommes);
    EXPECT_EQ(c.reserve, reserve_aux_ecrivains(st, c.acl, e));
    EXPECT_EQ(c.de_tous, ouvert_a_tous(st, c.acl, e));
}

INSTANTIATE_TEST_SUITE_P(Verrous, AccesDuVerrou, testing::ValuesIn(cas_verrous),
                         [](const testing::TestParamInfo<CasVerrou> &i) { return std::string(i.param.nom); });

// The entries in any order give the ACL that the system keeps, read back
// entry by entry; a named entry gives no more than the mask.
TEST(AclDuVerrou, EcriteEtRelue)
{
    const std::string attendue = acl_brute(0640, 300, 6);
    EXPECT_EQ(attendue, acl_des_entrees({{ACL_AUTRES, 0, 0},
                                         {ACL_MASQUE, 6, 0},
                                         {ACL_USAGER, 6, 300},
                                         {ACL_GROUPE_PROPRIETAIRE, 4, 0},
                                         {ACL_PROPRIETAIRE, 6, 0}}));
    const std::vector<EntreeAcl> entrees = entrees_acl(attendue);
    ASSERT_EQ(5u, entrees.size());
    EXPECT_EQ(ACL_USAGER, entrees[1].etiquette);
    EXPECT_EQ(300u, entrees[1].id);
    EXPECT_EQ(6u, droits_effectifs(attendue, entrees[1]));
    const std::string masquee = acl_des_entrees({{ACL_PROPRIETAIRE, 6, 0},
                                                 {ACL_USAGER, 7, 300},
                                                 {ACL_GROUPE_PROPRIETAIRE, 5, 0},
                                                 {ACL_MASQUE, 4, 0},
                                                 {ACL_AUTRES, 0, 0}});
    EXPECT_EQ(4u, droits_effectifs(masquee, entrees_acl(masquee)[1]));
    EXPECT_EQ(4u, droits_effectifs(masquee, entrees_acl(masquee)[2]));
    EXPECT_EQ(6u, droits_effectifs(masquee, entrees_acl(masquee)[0]));
}

} // namespace
