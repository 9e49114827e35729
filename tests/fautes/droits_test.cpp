// Data files set up as a shop's users set them: a folder shared by a group,
// files of another owner or read-only, links to files kept elsewhere; and as
// another user of the shop would set them to steer a run's saves, before the
// run, while it waits at a prompt, or all along. The program runs as other
// users, which needs root; without it the cases are skipped.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <tuple>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commun.h"
#include "outils/acl.h"

namespace {

const uid_t A = 65534, B = 65533, C = 65532; // three users; A and B share G
const gid_t G = 4242;
const uid_t RACINE = 0;

// Who runs the program; root runs it as the test does.
struct Utilisateur {
    uid_t uid;
    gid_t gid;
    bool dans_g; // also a member of G
};

void en_tant_que(const Utilisateur &u, Lancement *l)
{
    if (u.uid == RACINE)
        return;
    l->uid = u.uid;
    l->gid = u.gid;
    l->groupes = u.dans_g ? std::vector<gid_t>{G} : std::vector<gid_t>{};
}

const Utilisateur USAGER_A = {A, A, true}, USAGER_B = {B, B, true}, ROOT = {RACINE, 0, false};

// The register after AJOUTE_42: the one loaded, then client 42.
const std::string CLIENTS_AVEC_42 = std::string(CLIENTS_SAUVES) + "42 0.00 0\n";
const char AJOUTE_42[] = "1\nsecret\n8\n42\n12\n";
const char LISTE_CLIENTS[] = "1\nsecret\n4\n12\n";

const char ECHEC_ARTICLES[] = "\n Problème ouverture ficher\n";
const char REFUS[] = "fopen: Permission denied\n";
// One who may write donnee/ only as others is not one of its writers, for
// whom alone its lock opens: he saves unlocked, and is told so once.
const char SANS_VERROU[] = "Attention : donnee/.verrou n'est pas utilisable : enregistrement sans verrou.\n";

// The line of a link that the walk of `chemin` does not follow.
std::string non_suivi(const char *chemin)
{
    return std::string("Lien non suivi : ") + chemin + " (un autre utilisateur a pu le poser ou le déplacer).\n";
}
const std::string NON_SUIVI_ARTICLES = non_suivi("donnee/articles.txt");
const std::string NON_SUIVI_CLIENTS = non_suivi("donnee/client.txt");

void fichier(const fs::path &p, const std::string &texte, mode_t mode, uid_t uid, gid_t gid)
{
    ecrire(p, texte);
    ASSERT_EQ(0, chown(p.c_str(), uid, gid)) << p;
    ASSERT_EQ(0, chmod(p.c_str(), mode)) << p;
}

void dossier(const fs::path &p, mode_t mode, uid_t uid, gid_t gid)
{
    fs::create_directories(p);
    ASSERT_EQ(0, chown(p.c_str(), uid, gid)) << p;
    ASSERT_EQ(0, chmod(p.c_str(), mode)) << p;
}

void lien(const fs::path &p, const std::string &cible, uid_t uid)
{
    fs::create_symlink(cible, p);
    ASSERT_EQ(0, lchown(p.c_str(), uid, static_cast<gid_t>(-1))) << p;
}

struct stat etat(const fs::path &p)
{
    struct stat st = {};
    EXPECT_EQ(0, lstat(p.c_str(), &st)) << p;
    return st;
}

// A file as it must be: its content, bits, owner and group.
void attendre(const fs::path &p, const std::string &texte, mode_t mode, uid_t uid, gid_t gid)
{
    EXPECT_EQ(texte, lire(p)) << p;
    const struct stat st = etat(p);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << p;
    EXPECT_EQ(mode, st.st_mode & 07777) << p;
    EXPECT_EQ(uid, st.st_uid) << p;
    EXPECT_EQ(gid, st.st_gid) << p;
}

// A folder that holds one file, `client.txt`, as it must be: the save wrote
// there and nowhere else.
void attendre_seul_registre(const fs::path &dossier, const std::string &texte, mode_t mode, uid_t uid, gid_t gid)
{
    attendre(dossier / "client.txt", texte, mode, uid, gid);
    EXPECT_EQ((Inventaire{{"client.txt", texte}}), inventaire(dossier));
}

void attendre_lien(const fs::path &p, const std::string &cible)
{
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(p))) << p << " n'est plus un lien";
    EXPECT_EQ(cible, fs::read_symlink(p).string());
}

// Root's folder that a member's links lead to: root's files, and stale
// temporaries that a sweep there would remove.
const Inventaire COFFRE = {{"articles.txt", ARTICLES},
                           {"client.txt", CLIENTS},
                           {".articles.txt.tmp.1.0", "abandonné"},
                           {".client.txt.tmp.1.0", "abandonné"}};

void coffre(const fs::path &t)
{
    dossier(t / "coffre", 0755, RACINE, RACINE);
    for (const auto &f : COFFRE)
        fichier(t / "coffre" / f.first, f.second, 0644, RACINE, RACINE);
}

// Nothing written, made or removed there.
void coffre_intact(const fs::path &t)
{
    EXPECT_EQ(COFFRE, inventaire(t / "coffre"));
    for (const auto &f : COFFRE)
        attendre(t / "coffre" / f.first, f.second, 0644, RACINE, RACINE);
}

void poser_acl(const fs::path &p, const char *nom, const std::string &valeur);

struct Execution {
    Utilisateur qui;
    const char *entree;
    std::string erreur;    // standard error, whole
    const char *dans_sortie; // must stand in standard output ("" for none)
    int statut;
    bool init; // boutique-init instead of boutique
};

// A run of boutique that returns 0, and one of boutique-init.
Execution seance(const Utilisateur &qui, const char *entree, const std::string &erreur, const char *dans_sortie)
{
    return {qui, entree, erreur, dans_sortie, 0, false};
}

Execution init(const Utilisateur &qui, const char *entree, const std::string &erreur, int statut)
{
    return {qui, entree, erreur, "", statut, true};
}

struct CasDroits {
    const char *nom;
    std::function<void(const fs::path &travail)> preparer;
    std::vector<Execution> executions;
    std::function<void(const fs::path &travail)> verifier;
};

void PrintTo(const CasDroits &c, std::ostream *os) { *os << c.nom; }

std::vector<CasDroits> cas_droits()
{
    return {
        // A file of the shared folder that this user cannot read is not
        // replaced by what the run could load of it, which is nothing.
        {"fichier_illisible_dans_le_dossier_partage",
         [](const fs::path &t) {
             dossier(t / "donnee", 02770, RACINE, G);
             fichier(t / "donnee/articles.txt", ARTICLES, 0600, A, A);
             fichier(t / "donnee/client.txt", CLIENTS, 0600, A, A);
             fichier(t / "donnee/mdp.txt", MDP, 0640, A, G);
         },
         {seance(USAGER_B, QUITTE,
                 std::string(REFUS) + REFUS + ECHEC_ARTICLES + REFUS + FIN_ARTICLES + FIN_CLIENTS, "Au revoir !\n")},
         [](const fs::path &t) {
             attendre(t / "donnee/articles.txt", ARTICLES, 0600, A, A);
             attendre(t / "donnee/client.txt", CLIENTS, 0600, A, A);
         }},
        // The saves of one member keep the files in the group: the other
        // reads them at the next run.
        {"groupe_garde_entre_deux_membres",
         [](const fs::path &t) {
             dossier(t / "donnee", 02775, RACINE, G);
             fichier(t / "donnee/articles.txt", ARTICLES, 0660, A, G);
             fichier(t / "donnee/client.txt", CLIENTS, 0660, A, G);
             fichier(t / "donnee/mdp.txt", MDP, 0660, A, G);
         },
         {seance(USAGER_A, AJOUTE_42, "", "Sauvegarde des clients effectuée.\n"),
          seance(USAGER_B, LISTE_CLIENTS, "", "\t 42\t\t 0.00\t\t 0\n")},
         [](const fs::path &t) {
             attendre(t / "donnee/articles.txt", ARTICLES_SAUVES, 0660, B, G);
             attendre(t / "donnee/client.txt", CLIENTS_AVEC_42, 0660, B, G);
         }},
        // The register's group is one that its owner, who saves it, is not
        // in: the new file keeps the runner's group, which gets no more than
        // others had, bits or the ACL's entry of the owning group (the named
        // user keeps his rights).
        {"groupe_que_l_enregistrement_ne_peut_rendre",
         [](const fs::path &t) {
             dossier(t / "donnee", 0777, RACINE, RACINE);
             fichier(t / "donnee/articles.txt", ARTICLES, 0644, RACINE, RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0640, B, C);
         },
         {seance(USAGER_B, CLIENT_QUITTE, SANS_VERROU, "Au revoir !\n")},
         [](const fs::path &t) { attendre(t / "donnee/client.txt", CLIENTS_SAUVES, 0600, B, B); }},
        {"acl_d_un_groupe_que_l_enregistrement_ne_peut_rendre",
         [](const fs::path &t) {
             dossier(t / "donnee", 0777, RACINE, RACINE);
             fichier(t / "donnee/articles.txt", ARTICLES, 0644, RACINE, RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0660, RACINE, C);
             poser_acl(t / "donnee/client.txt", ACL_ACCES, acl_brute(0660, B, 6));
         },
         {seance(USAGER_B, CLIENT_QUITTE, SANS_VERROU, "Au revoir !\n")},
         [](const fs::path &t) {
             attendre(t / "donnee/client.txt", CLIENTS_SAUVES, 0660, B, B);
             EXPECT_EQ(acl_brute(0600, B, 6), acl_de(t / "donnee/client.txt"));
         }},
        // A file the user may read but not write, in a folder he may write.
        {"fichier_en_lecture_seule",
         [](const fs::path &t) {
             dossier(t / "donnee", 0777, RACINE, RACINE);
             fichier(t / "donnee/articles.txt", ARTICLES, 0644, RACINE, RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0666, RACINE, RACINE);
             fichier(t / "donnee/mdp.txt", MDP, 0644, RACINE, RACINE);
         },
         {seance(USAGER_B, QUITTE, std::string(SANS_VERROU) + ECHEC_ARTICLES + FIN_ARTICLES,
                 "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre(t / "donnee/articles.txt", ARTICLES, 0644, RACINE, RACINE);
             // Only root could give the new file back to its owner.
             attendre(t / "donnee/client.txt", CLIENTS_SAUVES, 0666, B, B);
         }},
        // Files that may be written, in a folder where no temporary can be made.
        {"dossier_ferme_a_l_ecriture",
         [](const fs::path &t) {
             dossier(t / "donnee", 0755, RACINE, RACINE);
             fichier(t / "donnee/articles.txt", ARTICLES, 0666, RACINE, RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0666, RACINE, RACINE);
         },
         {seance(USAGER_B, CLIENT_QUITTE, std::string(REFUS) + FIN_CLIENTS, "Au revoir !\n")},
         [](const fs::path &t) { attendre(t / "donnee/client.txt", CLIENTS, 0666, RACINE, RACINE); }},
        // A link made by a third user in a folder that all may write is not
        // followed: the run neither reads nor writes where it leads.
        {"lien_d_un_tiers_non_suivi",
         [](const fs::path &t) {
             dossier(t / "donnee", 0777, A, A);
             dossier(t / "ailleurs", 0777, C, C);
             fichier(t / "ailleurs/articles.txt", ARTICLES, 0666, C, C);
             lien(t / "donnee/articles.txt", "../ailleurs/articles.txt", C);
             fichier(t / "donnee/client.txt", CLIENTS, 0666, A, A);
             fichier(t / "donnee/mdp.txt", MDP, 0644, A, A);
         },
         {seance(USAGER_B, QUITTE, NON_SUIVI_ARTICLES + REFUS + ECHEC_ARTICLES + SANS_VERROU + FIN_ARTICLES,
                 "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/articles.txt", "../ailleurs/articles.txt");
             attendre(t / "ailleurs/articles.txt", ARTICLES, 0666, C, C);
         }},
        // A link of the owner of donnee/ is not followed for another user,
        // not even to a file of the runner's own: whoever owns a folder that
        // the runner works in cannot make the runner write elsewhere.
        {"lien_du_proprietaire_du_dossier_refuse_a_un_membre",
         [](const fs::path &t) {
             dossier(t / "donnee", 0777, A, A);
             dossier(t / "chez_b", 0755, B, B);
             fichier(t / "chez_b/client.txt", CLIENTS, 0644, B, B);
             lien(t / "donnee/client.txt", "../chez_b/client.txt", A);
             fichier(t / "donnee/articles.txt", ARTICLES, 0666, A, A);
             fichier(t / "donnee/mdp.txt", MDP, 0644, A, A);
         },
         {seance(USAGER_B, AJOUTE_42, NON_SUIVI_CLIENTS + REFUS + SANS_VERROU + REFUS + FIN_CLIENTS,
                 "Sauvegarde des articles effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/client.txt", "../chez_b/client.txt");
             attendre_seul_registre(t / "chez_b", CLIENTS, 0644, B, B);
         }},
        // Nor does root follow the links of a member in the member's own
        // donnee/ (made before the shop's first run): not to load, not to
        // save; and the copy of a partial load takes the place of the link at
        // the backup's name, in the member's folder, as the member's file.
        {"lien_d_un_membre_dans_son_propre_dossier_refuse_a_root",
         [](const fs::path &t) {
             coffre(t);
             dossier(t / "donnee", 0755, B, B);
             lien(t / "donnee/articles.txt", "../coffre/articles.txt", B);
             fichier(t / "donnee/client.txt", std::string(CLIENTS) + "30 x 0\n", 0644, B, B);
             lien(t / "donnee/client.txt.bak", "../coffre/client.txt", B);
             fichier(t / "donnee/mdp.txt", MDP, 0644, B, B);
         },
         {seance(ROOT, QUITTE,
                 NON_SUIVI_ARTICLES + REFUS +
                     "Attention : lecture de donnee/client.txt arrêtée après 1 enregistrements ; fichier complet "
                     "copié dans donnee/client.txt.bak\n" +
                     ECHEC_ARTICLES + FIN_ARTICLES,
                 "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/articles.txt", "../coffre/articles.txt");
             attendre(t / "donnee/client.txt.bak", std::string(CLIENTS) + "30 x 0\n", 0644, B, B);
             attendre(t / "donnee/client.txt", CLIENTS_SAUVES, 0644, B, B);
             coffre_intact(t);
         }},
        // A member who may write the working folder puts in place of donnee/
        // his link to a folder of his own, whose links lead to root's files:
        // root's run follows none of it, and sweeps nothing where it leads.
        {"donnee_remplace_par_le_lien_d_un_membre",
         [](const fs::path &t) {
             dossier(t, 02775, A, G);
             coffre(t);
             dossier(t / "mien", 0755, B, B);
             fichier(t / "mien/mdp.txt", MDP, 0644, B, B);
             lien(t / "mien/articles.txt", "../coffre/articles.txt", B);
             lien(t / "mien/client.txt", "../coffre/client.txt", B);
             fs::remove(t / "donnee");
             lien(t / "donnee", "mien", B);
         },
         {seance(ROOT, QUITTE, non_suivi("donnee/mdp.txt"), "\t Problème ouverture fichier !\n"),
          seance(ROOT, CLIENT_QUITTE, NON_SUIVI_ARTICLES + REFUS + NON_SUIVI_CLIENTS + REFUS + MESSAGE_FIN,
                 "ERREUR : Veuillez entrer un numéro de client valide : ")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee", "mien");
             coffre_intact(t);
         }},
        // A member's link on the way of root's own link: the folder its
        // (absolute) text names is the member's link, or the member's folder
        // holds a link.
        {"lien_d_un_membre_au_milieu_du_chemin",
         [](const fs::path &t) {
             dossier(t, 02775, A, G);
             coffre(t);
             lien(t / "commun", "coffre", B);
             lien(t / "donnee/articles.txt", (t / "commun/articles.txt").string(), RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0644, RACINE, RACINE);
             fichier(t / "donnee/mdp.txt", MDP, 0600, RACINE, RACINE);
         },
         {seance(ROOT, QUITTE, NON_SUIVI_ARTICLES + REFUS + ECHEC_ARTICLES + FIN_ARTICLES,
                 "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/articles.txt", (t / "commun/articles.txt").string());
             coffre_intact(t);
         }},
        {"lien_d_un_membre_dans_un_dossier_du_chemin",
         [](const fs::path &t) {
             coffre(t);
             dossier(t / "commun", 0755, B, B);
             lien(t / "commun/articles.txt", "../coffre/articles.txt", B);
             lien(t / "donnee/articles.txt", "../commun/articles.txt", RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0644, RACINE, RACINE);
             fichier(t / "donnee/mdp.txt", MDP, 0600, RACINE, RACINE);
         },
         {seance(ROOT, QUITTE, NON_SUIVI_ARTICLES + REFUS + ECHEC_ARTICLES + FIN_ARTICLES,
                 "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/articles.txt", "../commun/articles.txt");
             coffre_intact(t);
         }},
        // The runner's own links in folders that only he may write are
        // followed, donnee/ itself included, and a link's text is read from
        // the folder of the link.
        {"liens_de_l_usager_suivis",
         [](const fs::path &t) {
             dossier(t / "partage", 0755, A, A);
             dossier(t / "partage/donnee", 02755, A, G);
             dossier(t / "partage/ailleurs", 0755, A, A);
             fichier(t / "partage/ailleurs/client.txt", CLIENTS, 0644, A, A);
             lien(t / "partage/donnee/client.txt", "../ailleurs/client.txt", A);
             fichier(t / "partage/donnee/articles.txt", ARTICLES, 0664, A, G);
             fichier(t / "partage/donnee/mdp.txt", MDP, 0640, A, G);
             fs::remove(t / "donnee");
             lien(t / "donnee", "partage/donnee", A);
         },
         {seance(USAGER_A, AJOUTE_42, "", "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "partage/donnee/client.txt", "../ailleurs/client.txt");
             attendre_seul_registre(t / "partage/ailleurs", CLIENTS_AVEC_42, 0644, A, A);
         }},
        // Root's links in root's folders that nobody else may write are
        // followed, one after the other.
        {"liens_de_root_dans_les_dossiers_de_root",
         [](const fs::path &t) {
             dossier(t / "donnee", 0755, RACINE, RACINE);
             dossier(t / "commun", 0755, RACINE, RACINE);
             dossier(t / "stock", 0755, RACINE, RACINE);
             fichier(t / "stock/articles.txt", ARTICLES, 0640, RACINE, G);
             lien(t / "commun/articles.txt", "../stock/articles.txt", RACINE);
             lien(t / "donnee/articles.txt", "../commun/articles.txt", RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0644, RACINE, RACINE);
             fichier(t / "donnee/mdp.txt", MDP, 0600, RACINE, RACINE);
         },
         {seance(ROOT, QUITTE, "", "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/articles.txt", "../commun/articles.txt");
             attendre_lien(t / "commun/articles.txt", "../stock/articles.txt");
             EXPECT_EQ((Inventaire{{"articles.txt", ARTICLES_SAUVES}}), inventaire(t / "stock"));
             attendre(t / "stock/articles.txt", ARTICLES_SAUVES, 0640, RACINE, G);
         }},
        // Root's links in root's folder are followed for every user, when
        // the folder is shared by a group but sticky: only root may rename
        // root's entries there (and a member only his own: the catalogue is
        // the runner's).
        {"lien_de_root_suivi_pour_un_membre",
         [](const fs::path &t) {
             dossier(t / "donnee", 03775, RACINE, G);
             dossier(t / "ailleurs", 02775, RACINE, G);
             fichier(t / "ailleurs/client.txt", CLIENTS, 0664, RACINE, G);
             lien(t / "donnee/client.txt", "../ailleurs/client.txt", RACINE);
             fichier(t / "donnee/articles.txt", ARTICLES, 0664, B, G);
             fichier(t / "donnee/mdp.txt", MDP, 0640, A, G);
         },
         {seance(USAGER_B, AJOUTE_42, "", "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/client.txt", "../ailleurs/client.txt");
             // Only root could give the new file back to its owner.
             attendre_seul_registre(t / "ailleurs", CLIENTS_AVEC_42, 0664, B, G);
         }},
        // The user's own link (in root's sticky folder) to a file he may
        // write, in a folder where he may not create the temporary: the
        // save fails, the file stays.
        {"lien_vers_un_dossier_ferme",
         [](const fs::path &t) {
             dossier(t / "donnee", 01777, RACINE, RACINE);
             dossier(t / "ferme", 0755, RACINE, RACINE);
             fichier(t / "ferme/client.txt", CLIENTS, 0666, RACINE, RACINE);
             lien(t / "donnee/client.txt", "../ferme/client.txt", B);
             fichier(t / "donnee/articles.txt", ARTICLES, 0666, RACINE, RACINE);
         },
         {seance(USAGER_B, CLIENT_QUITTE, std::string(REFUS) + FIN_CLIENTS, "Au revoir !\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/client.txt", "../ferme/client.txt");
             attendre(t / "ferme/client.txt", CLIENTS, 0666, RACINE, RACINE);
         }},
        // Nor does root follow a link that another user put in its folder.
        {"lien_etranger_refuse_a_root",
         [](const fs::path &t) {
             dossier(t / "donnee", 0777, RACINE, RACINE);
             dossier(t / "ailleurs", 0755, A, A);
             fichier(t / "ailleurs/articles.txt", ARTICLES, 0644, A, A);
             lien(t / "donnee/articles.txt", "../ailleurs/articles.txt", A);
             fichier(t / "donnee/client.txt", CLIENTS, 0644, RACINE, RACINE);
             fichier(t / "donnee/mdp.txt", MDP, 0600, RACINE, RACINE);
         },
         {seance(ROOT, QUITTE, NON_SUIVI_ARTICLES + REFUS + ECHEC_ARTICLES + FIN_ARTICLES,
                 "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre_lien(t / "donnee/articles.txt", "../ailleurs/articles.txt");
             attendre(t / "ailleurs/articles.txt", ARTICLES, 0644, A, A);
         }},
        // Root's saves give the files back to their owner and group, bits
        // and all; the backup of a private file is as private.
        {"root_garde_proprietaire_groupe_et_droits",
         [](const fs::path &t) {
             fichier(t / "donnee/articles.txt", ARTICLES, 0640, A, G);
             fichier(t / "donnee/client.txt", std::string(CLIENTS) + "30 x 0\n", 0600, B, G);
             fichier(t / "donnee/mdp.txt", MDP, 0600, A, G);
         },
         {seance(ROOT, QUITTE,
                 "Attention : lecture de donnee/client.txt arrêtée après 1 enregistrements ; fichier complet copié "
                 "dans donnee/client.txt.bak\n",
                 "Sauvegarde des clients effectuée.\n")},
         [](const fs::path &t) {
             attendre(t / "donnee/articles.txt", ARTICLES_SAUVES, 0640, A, G);
             attendre(t / "donnee/client.txt", CLIENTS_SAUVES, 0600, B, G);
             attendre(t / "donnee/client.txt.bak", std::string(CLIENTS) + "30 x 0\n", 0600, B, G);
         }},
        // Root changes the password of a manager's file, shared with another
        // user by an ACL: the manager keeps it and may still log in; nobody
        // else may read the new secret.
        {"mot_de_passe_change_par_root",
         [](const fs::path &t) {
             dossier(t / "donnee", 0755, RACINE, RACINE);
             fichier(t / "donnee/articles.txt", ARTICLES, 0644, RACINE, RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0644, RACINE, RACINE);
             fichier(t / "donnee/mdp.txt", MDP, 0640, A, G);
             poser_acl(t / "donnee/mdp.txt", ACL_ACCES, acl_brute(0640, C, 4));
         },
         {seance(ROOT, "1\nsecret\n11\n0\nnouveau\nnouveau\n5\n12\n", "", "Mot de passe modifié !"),
          seance(USAGER_A, "1\nnouveau\n", MESSAGE_FIN, "Mot de passe correct")},
         [](const fs::path &t) {
             const struct stat st = etat(t / "donnee/mdp.txt");
             EXPECT_EQ(0600u, st.st_mode & 07777);
             EXPECT_EQ(A, st.st_uid);
             EXPECT_EQ(G, st.st_gid);
             EXPECT_EQ("", acl_de(t / "donnee/mdp.txt"));
         }},
        // boutique-init where the user may not create a file.
        {"init_dans_un_dossier_ferme", [](const fs::path &t) { dossier(t / "donnee", 0755, RACINE, RACINE); },
         {init(USAGER_B, "Patron\nPatron\n", "Erreur lors de l'ouverture du fichier.\n", 1)},
         [](const fs::path &t) { EXPECT_EQ(Inventaire{}, inventaire(t / "donnee")); }},
    };
}

class Droits : public testing::TestWithParam<CasDroits> {};

TEST_P(Droits, CommeUneOuvertureLePermettrait)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer le programme sous d'autres utilisateurs";
    const CasDroits &c = GetParam();
    Dossier d;
    c.preparer(d.travail());
    if (HasFatalFailure())
        return;
    const std::string boutique = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    const std::string init = programme_pour_tous(d, BINAIRE_INIT);
    int n = 0;
    for (const Execution &e : c.executions) {
        SCOPED_TRACE("exécution " + std::to_string(n++));
        Options o;
        en_tant_que(e.qui, &o);
        o.programme = e.init ? init.c_str() : boutique.c_str();
        const Resultat r = d.executer(e.entree, o);
        EXPECT_EQ(e.statut, r.statut);
        EXPECT_EQ(e.erreur, r.erreur);
        EXPECT_NE(std::string::npos, r.sortie.find(e.dans_sortie)) << r.sortie;
    }
    c.verifier(d.travail());
    EXPECT_FALSE(temporaire_laisse(inventaire(d.donnee())));
}

INSTANTIATE_TEST_SUITE_P(Fichiers, Droits, testing::ValuesIn(cas_droits()),
                         [](const testing::TestParamInfo<CasDroits> &i) { return std::string(i.param.nom); });

// ------------------------------------------- another member and his moves

void poser_acl(const fs::path &p, const char *nom, const std::string &valeur)
{
    ASSERT_TRUE(poser_attribut(p, nom, valeur)) << p << " " << strerror(errno);
}

// What a file of the runner's must keep whatever the run did: its bytes,
// inode, owner, group, bits and ACL, and the listing of its folder.
struct Empreinte {
    std::string octets, acl;
    struct stat st;
    Inventaire voisins;
};

Empreinte prendre(const fs::path &p)
{
    return {lire(p), acl_de(p), etat(p), inventaire(p.parent_path())};
}

void inchange(const Empreinte &avant, const fs::path &p)
{
    const Empreinte apres = prendre(p);
    EXPECT_EQ(avant.octets, apres.octets) << p;
    EXPECT_EQ(avant.acl, apres.acl) << p;
    EXPECT_EQ(avant.st.st_ino, apres.st.st_ino) << p;
    EXPECT_EQ(avant.st.st_uid, apres.st.st_uid) << p;
    EXPECT_EQ(avant.st.st_gid, apres.st.st_gid) << p;
    EXPECT_EQ(avant.st.st_mode, apres.st.st_mode) << p;
    EXPECT_EQ(avant.voisins, apres.voisins) << p;
}

// The runner's private file that the member aims at: prive/cible.txt, in a
// folder only the runner may open.
const char CIBLE[] = "12 10 1\nle secret du proprietaire\n";

void cible(const fs::path &t, const Utilisateur &u)
{
    dossier(t / "prive", 0700, u.uid, u.gid);
    fichier(t / "prive/cible.txt", CIBLE, 0600, u.uid, u.gid);
}

// The shop as boutique(1) describes it: donnee/ shared by the group, the
// files the member's.
void boutique_partagee(const fs::path &t, const Utilisateur &u, const std::string &clients)
{
    dossier(t / "donnee", 02775, u.uid, G);
    fichier(t / "donnee/articles.txt", ARTICLES, 0664, B, G);
    fichier(t / "donnee/client.txt", clients, 0666, B, G);
    fichier(t / "donnee/mdp.txt", MDP, 0600, u.uid, u.gid);
}

const char PARTIEL[] = "12 10 1\n30 x 0\n";
const char COPIE_FAITE[] =
    "Attention : lecture de donnee/client.txt arrêtée après 1 enregistrements ; fichier complet copié dans "
    "donnee/client.txt.bak\n";

struct CasAutre {
    const char *nom;
    // Sets the scene for the runner `u`, against his private file.
    std::function<void(const fs::path &t, const Utilisateur &u)> preparer;
    const char *entree;
    std::string erreur;
    const char *dans_sortie;
    // What else must hold after the run; may be null.
    std::function<void(const fs::path &t, const Utilisateur &u)> verifier;
    // Standard error of the plain user's run where it is not `erreur`.
    std::string erreur_usager = "";
};

void PrintTo(const CasAutre &c, std::ostream *os) { *os << c.nom; }

std::vector<CasAutre> cas_autres()
{
    return {
        // The member renamed the runner's own link to the runner's file onto
        // the backup's name, and wrote a register that stops the load early
        // (set-user-ID, for whoever may run it): the copy takes the place
        // of the link, as a file of the member's where the runner is root,
        // never as a set-user-ID file of the runner's.
        {"lien_renomme_en_copie_de_secours",
         [](const fs::path &t, const Utilisateur &u) {
             cible(t, u);
             boutique_partagee(t, u, PARTIEL);
             ASSERT_EQ(0, chmod((t / "donnee/client.txt").c_str(), 04777));
             lien(t / "donnee/client.txt.bak", (t / "prive/cible.txt").string(), u.uid);
         },
         CLIENT_QUITTE, COPIE_FAITE, "Au revoir !\n",
         [](const fs::path &t, const Utilisateur &u) {
             const bool root = u.uid == RACINE;
             attendre(t / "donnee/client.txt.bak", PARTIEL, root ? 04777 : 0777, root ? B : u.uid, G);
             attendre(t / "donnee/client.txt", CLIENTS_SAUVES, root ? 04777 : 0777, root ? B : u.uid, G);
         }},
        // The member renamed the runner's link onto the register's name.
        {"lien_renomme_en_registre",
         [](const fs::path &t, const Utilisateur &u) {
             cible(t, u);
             boutique_partagee(t, u, CLIENTS);
             fs::remove(t / "donnee/client.txt");
             lien(t / "donnee/client.txt", (t / "prive/cible.txt").string(), u.uid);
         },
         QUITTE, NON_SUIVI_CLIENTS + REFUS + REFUS + FIN_CLIENTS, "Sauvegarde des articles effectuée.\n",
         [](const fs::path &t, const Utilisateur &) {
             attendre_lien(t / "donnee/client.txt", (t / "prive/cible.txt").string());
         }},
        // A second name of the runner's link, in a sticky folder that the
        // runner may trust: where hard links of links are allowed, anyone
        // could have made it.
        {"lien_a_deux_noms",
         [](const fs::path &t, const Utilisateur &u) {
             cible(t, u);
             dossier(t / "donnee", 01777, RACINE, RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0644, u.uid, u.gid);
             fichier(t / "donnee/mdp.txt", MDP, 0600, u.uid, u.gid);
             lien(t / "prive/lien", "cible.txt", u.uid);
             ASSERT_EQ(0, linkat(AT_FDCWD, (t / "prive/lien").c_str(), AT_FDCWD, (t / "donnee/articles.txt").c_str(), 0));
         },
         QUITTE, NON_SUIVI_ARTICLES + REFUS + ECHEC_ARTICLES + FIN_ARTICLES, "Sauvegarde des clients effectuée.\n",
         nullptr, NON_SUIVI_ARTICLES + REFUS + ECHEC_ARTICLES + SANS_VERROU + FIN_ARTICLES},
        // The member made donnee/ a folder of his own whose default ACL
        // names him, and put there a second name of the runner's private
        // file: neither the backup copy nor the saved register lets him read
        // what they hold.
        {"acl_par_defaut_du_dossier_d_un_membre",
         [](const fs::path &t, const Utilisateur &u) {
             dossier(t, 02775, u.uid, G);
             cible(t, u);
             ASSERT_EQ(0, chmod((t / "prive/cible.txt").c_str(), 0640));
             fs::remove_all(t / "donnee");
             dossier(t / "donnee", 0777, B, B);
             poser_acl(t / "donnee", ACL_DEFAUT, acl_brute(0777, B, 7));
             ASSERT_EQ(0, link((t / "prive/cible.txt").c_str(), (t / "donnee/client.txt").c_str()));
             fichier(t / "donnee/articles.txt", ARTICLES, 0644, B, B);
         },
         CLIENT_QUITTE,
         "Attention : lecture de donnee/client.txt arrêtée après 1 enregistrements ; fichier complet copié dans "
         "donnee/client.txt.bak\n",
         "Au revoir !\n",
         [](const fs::path &t, const Utilisateur &u) {
             for (const char *f : {"donnee/client.txt.bak", "donnee/client.txt"}) {
                 EXPECT_EQ("", acl_de(t / f)) << f;
                 const struct stat st = etat(t / f);
                 EXPECT_EQ(0640u, st.st_mode & 07777) << f;
                 EXPECT_EQ(u.uid, st.st_uid) << f;
             }
             EXPECT_EQ(CIBLE, lire(t / "donnee/client.txt.bak"));
         },
         "Attention : lecture de donnee/client.txt arrêtée après 1 enregistrements ; fichier complet copié dans "
         "donnee/client.txt.bak\n" +
             std::string(SANS_VERROU)},
        // The register is shared with one more user by its ACL: every save
        // keeps it, so that user may still write it.
        {"acl_du_registre_gardee",
         [](const fs::path &t, const Utilisateur &u) {
             cible(t, u);
             dossier(t / "donnee", 0755, u.uid, u.gid);
             fichier(t / "donnee/client.txt", CLIENTS, 0640, u.uid, u.gid);
             poser_acl(t / "donnee/client.txt", ACL_ACCES, acl_brute(0640, C, 6));
             fichier(t / "donnee/articles.txt", ARTICLES, 0644, u.uid, u.gid);
         },
         CLIENT_QUITTE, "", "Au revoir !\n",
         [](const fs::path &t, const Utilisateur &u) {
             EXPECT_EQ(acl_brute(0640, C, 6), acl_de(t / "donnee/client.txt"));
             attendre(t / "donnee/client.txt", CLIENTS_SAUVES, 0660, u.uid, u.gid);
         }},
        // A shop shared by a group, with no link at all: every member's
        // saves go, as they always did.
        {"boutique_partagee_sans_lien",
         [](const fs::path &t, const Utilisateur &u) {
             cible(t, u);
             boutique_partagee(t, u, CLIENTS);
         },
         AJOUTE_42, "", "Sauvegarde des clients effectuée.\n",
         [](const fs::path &t, const Utilisateur &u) {
             const bool root = u.uid == RACINE;
             attendre(t / "donnee/articles.txt", ARTICLES_SAUVES, 0664, root ? B : u.uid, G);
             attendre(t / "donnee/client.txt", CLIENTS_AVEC_42, 0666, root ? B : u.uid, G);
         }},
    };
}

// Each case for root and for a plain user, against a file of the runner's.
class Autre : public testing::TestWithParam<std::tuple<CasAutre, bool>> {};

TEST_P(Autre, NeDetournePasLaSession)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer le programme sous d'autres utilisateurs";
    const CasAutre &c = std::get<0>(GetParam());
    const Utilisateur &u = std::get<1>(GetParam()) ? ROOT : USAGER_A;
    Dossier d;
    c.preparer(d.travail(), u);
    if (HasFatalFailure())
        return;
    const Empreinte avant = prendre(d.travail() / "prive/cible.txt");
    Options o;
    en_tant_que(u, &o);
    const std::string boutique = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    o.programme = boutique.c_str();
    const Resultat r = d.executer(c.entree, o);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(u.uid != RACINE && !c.erreur_usager.empty() ? c.erreur_usager : c.erreur, r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find(c.dans_sortie)) << r.sortie;
    inchange(avant, d.travail() / "prive/cible.txt");
    if (c.verifier)
        c.verifier(d.travail(), u);
    EXPECT_FALSE(temporaire_laisse(inventaire(d.donnee())));
}

INSTANTIATE_TEST_SUITE_P(Membre, Autre, testing::Combine(testing::ValuesIn(cas_autres()), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<CasAutre, bool>> &i) {
                             return std::string(std::get<0>(i.param).nom) +
                                    (std::get<1>(i.param) ? "_root" : "_usager");
                         });

// ---------------------------------------------------- attacks during a run

// What another user does while the run waits at a prompt, before its loads
// or after them, knowing its process.
struct CasPendant {
    const char *nom;
    std::function<void(const fs::path &travail)> preparer;
    Utilisateur qui;
    const char *debut;  // standard input up to the prompt
    const char *invite; // the prompt the run waits at
    // The attack; the descriptors it gives back are closed once the run ends.
    std::function<std::vector<int>(const fs::path &travail, pid_t pid)> attaquer;
    const char *fin; // the rest of standard input
    std::string erreur;
    const char *dans_sortie;
    std::function<void(const fs::path &travail)> verifier;
};

void PrintTo(const CasPendant &c, std::ostream *os) { *os << c.nom; }

// The names that a process number gave the temporaries of a save.
std::vector<std::string> temporaires_devines(const char *fichier, pid_t pid)
{
    std::vector<std::string> noms;
    for (int i = 0; i < 100; i++)
        noms.push_back("." + std::string(fichier) + ".tmp." + std::to_string(pid) + "." + std::to_string(i));
    return noms;
}

// Creates the file for `uid` and holds its lock, as a save that writes it.
int tenir(const fs::path &p, uid_t uid, gid_t gid)
{
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << p;
    if (fd >= 0) {
        EXPECT_EQ(0, fchown(fd, uid, gid)) << p;
        EXPECT_EQ(0, flock(fd, LOCK_EX)) << p;
    }
    return fd;
}

std::vector<CasPendant> cas_pendant()
{
    return {
        // Another member reads the run's process number and makes, in the
        // shared folder, the hundred names it would give its temporaries,
        // each held as a live save holds its own: the save still goes, and
        // sweeps them.
        {"cent_temporaires_devines",
         [](const fs::path &t) {
             dossier(t / "donnee", 02775, A, G);
             fichier(t / "donnee/articles.txt", ARTICLES, 0660, A, G);
             fichier(t / "donnee/client.txt", CLIENTS, 0660, A, G);
             fichier(t / "donnee/mdp.txt", MDP, 0640, A, G);
         },
         USAGER_B, "1\n", "Entrer le mot de passe responsable : ",
         [](const fs::path &t, pid_t pid) {
             std::vector<int> tenus;
             for (const std::string &nom : temporaires_devines("articles.txt", pid)) {
                 int fd = tenir(t / "donnee" / nom, A, G);
                 if (fd < 0)
                     break;
                 tenus.push_back(fd);
             }
             return tenus;
         },
         "secret\n12\n", "", "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n",
         [](const fs::path &t) {
             attendre(t / "donnee/articles.txt", ARTICLES_SAUVES, 0660, B, G);
             attendre(t / "donnee/client.txt", CLIENTS_SAUVES, 0660, B, G);
             // The member's files go, held as they are: the lock that the save
             // holds opens for every writer of the folder, so that none of
             // them can be a live save's.
             Inventaire reste = inventaire(t / "donnee");
             for (const char *f : {"articles.txt", "client.txt", "mdp.txt"})
                 reste.erase(f);
             EXPECT_EQ(Inventaire(), reste);
         }},
        // Once the run has loaded through its own link, a member who may
        // write the working folder replaces the folder that the link's text
        // names by his link to root's folder: the save does not go there.
        {"dossier_du_chemin_remplace_par_le_lien_d_un_membre",
         [](const fs::path &t) {
             dossier(t, 02775, A, G);
             coffre(t);
             dossier(t / "commun", 0755, B, B);
             fichier(t / "commun/articles.txt", ARTICLES, 0644, RACINE, RACINE);
             lien(t / "donnee/articles.txt", "../commun/articles.txt", RACINE);
             fichier(t / "donnee/client.txt", CLIENTS, 0644, RACINE, RACINE);
             fichier(t / "donnee/mdp.txt", MDP, 0600, RACINE, RACINE);
         },
         ROOT, "1\nsecret\n", "Vous choisissez: ",
         [](const fs::path &t, pid_t) {
             fs::rename(t / "commun", t / "ancien");
             lien(t / "commun", "coffre", B);
             return std::vector<int>();
         },
         "12\n", NON_SUIVI_ARTICLES + ECHEC_ARTICLES + FIN_ARTICLES, "Sauvegarde des clients effectuée.\n",
         [](const fs::path &t) {
             coffre_intact(t);
             attendre(t / "ancien/articles.txt", ARTICLES, 0644, RACINE, RACINE);
             EXPECT_FALSE(temporaire_laisse(inventaire(t / "donnee")));
         }},
    };
}

class Pendant : public testing::TestWithParam<CasPendant> {};

TEST_P(Pendant, LaSauvegardeNEstPasDetournee)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer le programme sous d'autres utilisateurs";
    const CasPendant &c = GetParam();
    Dossier d;
    c.preparer(d.travail());
    if (HasFatalFailure())
        return;
    const std::string boutique = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    Lancement l;
    en_tant_que(c.qui, &l);
    l.dossier = d.travail();
    ExecutionEnAttente execution(boutique, l, c.debut, c.invite);
    ASSERT_TRUE(execution.prete()) << "pas d'invite « " << c.invite << " »";
    const std::vector<int> tenus = c.attaquer(d.travail(), execution.processus());
    const Resultat r = execution.finir(c.fin);
    for (int fd : tenus)
        close(fd);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.erreur, r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find(c.dans_sortie)) << r.sortie;
    c.verifier(d.travail());
}

INSTANTIATE_TEST_SUITE_P(Attaques, Pendant, testing::ValuesIn(cas_pendant()),
                         [](const testing::TestParamInfo<CasPendant> &i) { return std::string(i.param.nom); });

// ------------------------------------------------------------------ a race

// A process of the member B, in G, that repeats `tour` as fast as it can
// until it is stopped (or the test dies). In the child, `tour` makes system
// calls only, on strings made before the fork.
class Membre {
public:
    explicit Membre(const std::function<void()> &tour)
    {
        pid = fork();
        if (pid != 0)
            return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (setgroups(1, &G) != 0 || setresgid(B, B, B) != 0 || setresuid(B, B, B) != 0)
            _exit(1);
        for (;;)
            tour();
    }
    ~Membre()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Membre(const Membre &) = delete;
    Membre &operator=(const Membre &) = delete;
    bool lance() const { return pid > 0; }

private:
    pid_t pid = -1;
};

// Swaps a name of the member's own folder between a file and his link to
// `cible`. The name is always there: each swap is one rename.
std::function<void()> echanger(const fs::path &dossier, const std::string &nom, const std::string &cible)
{
    const std::string chemin = (dossier / nom).string(), lien = (dossier / "lien.b").string(),
                      fichier = (dossier / "fichier.b").string(), contenu = ARTICLES;
    return [=] {
        unlink(lien.c_str());
        if (symlink(cible.c_str(), lien.c_str()) == 0)
            rename(lien.c_str(), chemin.c_str());
        int fd = open(fichier.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (write(fd, contenu.data(), contenu.size()) < 0)
                _exit(1);
            close(fd);
            rename(fichier.c_str(), chemin.c_str());
        }
    };
}

// Exchanges two names of a folder the member may write: both are always
// there.
std::function<void()> permuter(const fs::path &a, const fs::path &b)
{
    const std::string x = a.string(), y = b.string();
    return [=] {
        if (renameat2(AT_FDCWD, x.c_str(), AT_FDCWD, y.c_str(), RENAME_EXCHANGE) != 0)
            _exit(1);
    };
}

// Whatever the moment of each swap, root's sessions, which load and save
// the catalogue, never write root's file through the member's link.
TEST(Course, LienEchangeSansCessePendantLesSessions)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer le programme sous d'autres utilisateurs";
    Dossier d;
    const fs::path t = d.travail();
    coffre(t);
    dossier(t / "donnee", 0755, B, B);
    fichier(t / "donnee/articles.txt", ARTICLES, 0644, B, B);
    fichier(t / "donnee/client.txt", CLIENTS, 0644, B, B);
    fichier(t / "donnee/mdp.txt", MDP, 0644, B, B);
    if (HasFatalFailure())
        return;
    const std::string boutique = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    const struct stat avant = etat(t / "coffre/articles.txt");
    {
        Membre membre(echanger(t / "donnee", "articles.txt", "../coffre/articles.txt"));
        ASSERT_TRUE(membre.lance());
        Options o;
        o.programme = boutique.c_str();
        for (int i = 0; i < 50; i++) {
            const Resultat r = d.executer(QUITTE, o);
            ASSERT_EQ(0, r.statut) << "session " << i << " : " << r.erreur;
        }
    }
    const struct stat apres = etat(t / "coffre/articles.txt");
    EXPECT_EQ(avant.st_ino, apres.st_ino);
    EXPECT_EQ(avant.st_mtim.tv_sec, apres.st_mtim.tv_sec);
    EXPECT_EQ(avant.st_mtim.tv_nsec, apres.st_mtim.tv_nsec);
    coffre_intact(t);
}

// Root's link leads through a folder of the working folder, which the group
// may write, where root also keeps a link to another folder of root's: a
// member exchanges the two names all along. Whichever the run meets, root's
// other folder is never written, nor swept.
TEST(Course, PartieDuCheminPermuteePendantLesSessions)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer le programme sous d'autres utilisateurs";
    Dossier d;
    const fs::path t = d.travail();
    dossier(t, 02775, A, G);
    coffre(t);
    dossier(t / "commun", 0755, RACINE, RACINE);
    fichier(t / "commun/articles.txt", ARTICLES, 0644, RACINE, RACINE);
    lien(t / "piege", "coffre", RACINE);
    lien(t / "donnee/articles.txt", "../commun/articles.txt", RACINE);
    fichier(t / "donnee/client.txt", CLIENTS, 0644, RACINE, RACINE);
    fichier(t / "donnee/mdp.txt", MDP, 0600, RACINE, RACINE);
    if (HasFatalFailure())
        return;
    const std::string boutique = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    const struct stat avant = etat(t / "coffre/articles.txt");
    Membre membre(permuter(t / "commun", t / "piege"));
    ASSERT_TRUE(membre.lance());
    Options o;
    o.programme = boutique.c_str();
    for (int i = 0; i < 50; i++) {
        const Resultat r = d.executer(QUITTE, o);
        ASSERT_EQ(0, r.statut) << "session " << i << " : " << r.erreur;
        const struct stat apres = etat(t / "coffre/articles.txt");
        EXPECT_EQ(avant.st_ino, apres.st_ino) << "session " << i;
        EXPECT_EQ(avant.st_mtim.tv_nsec, apres.st_mtim.tv_nsec) << "session " << i;
        coffre_intact(t);
        if (HasFailure())
            return;
    }
}

} // namespace
