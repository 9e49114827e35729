// The lock of a shop folder: the file that the first save makes there, and
// what a save does with it or with whatever else stands at its name; a save
// stopped while it holds the lock, and one that waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "outils/acl.h"
#include "sessions_commun.h"

namespace {

// Who runs a save or tries the lock: a numeric user with no account.
struct Identite {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groupes;
};

// Another user's process that holds flock on files while a save runs.
struct Tenant {
    pid_t pid = -1;
    int fin = -1;       // closed to let it go
    bool tient = false; // it holds every lock it was asked to take
};

// Starts `qui`'s process: it becomes `qui`, checks `avant` where there is
// one, takes an exclusive flock on each of `fichiers` (opened to read,
// without blocking) and holds them until relacher(). Returns once it holds
// them, or has given up.
Tenant tenir(const Identite &qui, const std::vector<fs::path> &fichiers, const std::function<bool()> &avant = nullptr)
{
    Tenant t;
    int pret[2];
    if (pipe(pret) != 0)
        return t;
    int fin[2];
    if (pipe(fin) != 0) {
        close(pret[0]);
        close(pret[1]);
        return t;
    }
    t.pid = fork();
    if (t.pid == 0) {
        close(pret[0]);
        close(fin[1]);
        if (setgroups(qui.groupes.size(), qui.groupes.data()) != 0 || setgid(qui.gid) != 0 || setuid(qui.uid) != 0)
            _exit(10);
        if (avant && !avant())
            _exit(11);
        for (const fs::path &p : fichiers) {
            const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
                _exit(12);
        }
        char c = 1;
        if (write(pret[1], &c, 1) != 1)
            _exit(13);
        (void)!read(fin[0], &c, 1);
        _exit(0);
    }
    close(pret[1]);
    close(fin[0]);
    char c;
    t.tient = t.pid > 0 && read(pret[0], &c, 1) == 1;
    close(pret[0]);
    t.fin = fin[1];
    return t;
}

// Lets the process of tenir() go: its exit status, 0 where it held every
// lock (10: it could not become its user, 11: `avant` refused, 12: a lock
// it could not take, 13: its pipe), -1 where it did not exit.
int relacher(Tenant *t)
{
    if (t->fin >= 0)
        close(t->fin);
    t->fin = -1;
    int statut = 0;
    if (t->pid <= 0 || waitpid(t->pid, &statut, 0) != t->pid || !WIFEXITED(statut))
        return -1;
    return WEXITSTATUS(statut);
}

// The lock file the first save makes: its owner and group the folder's,
// read and write for its owner, for its group where the folder's group
// writes, and an ACL entry for each other writer that the folder's access
// ACL names; none from its default ACL.
struct CasCreation {
    const char *nom;
    mode_t dossier;    // bits of donnee/
    bool autre_usager; // donnee/ and its files belong to 65534 (root only)
    bool acl_par_defaut;
    mode_t verrou;     // bits of the lock file made
    bool acl_d_acces = false; // donnee/'s access ACL names 65534 with rwx, its group r-x
};

void PrintTo(const CasCreation &c, std::ostream *os) { *os << c.nom; }

const CasCreation cas_creation[] = {
    {"dossier_prive", 0755, false, false, 0600},
    {"dossier_de_groupe", 02775, false, false, 0660},
    {"dossier_d_un_autre", 02775, true, false, 0660},
    {"acl_par_defaut", 0755, false, true, 0600},
    // The group bits that stat shows are the mask, rwx; the group's own
    // entry, r-x, does not write: the named user does, and only he.
    {"acl_d_acces_d_un_ecrivain_nomme", 0755, false, false, 0660, true},
};

class CreationDuVerrou : public Sessions, public testing::WithParamInterface<CasCreation> {};

TEST_P(CreationDuVerrou, SeulsCeuxQuiPeuventEcrire)
{
    const CasCreation &c = GetParam();
    if (c.autre_usager && geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour donner donnee/ à un autre";
    Dossier d;
    d.installer(boutique(DEUX));
    ASSERT_EQ(0, chmod(d.donnee().c_str(), c.dossier));
    if (c.autre_usager) {
        for (const auto &f : boutique(DEUX))
            ASSERT_EQ(0, chown((d.donnee() / f.first).c_str(), USAGER, USAGER));
        ASSERT_EQ(0, chown(d.donnee().c_str(), USAGER, USAGER));
    }
    if (c.acl_par_defaut && !poser_acl(d.donnee(), ACL_DEFAUT))
        GTEST_SKIP() << "pas d'ACL ici : " << strerror(errno);
    if (c.acl_d_acces && !poser_attribut(d.donnee(), ACL_ACCES, acl_brute(c.dossier, USAGER, 7)))
        GTEST_SKIP() << "pas d'ACL ici : " << strerror(errno);
    const Resultat r = d.executer(CLIENT_12.debut + CLIENT_12.suite);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    const fs::path verrou = d.donnee() / ".verrou";
    const struct stat st = etat_de(verrou);
    const struct stat dossier = etat_de(d.donnee());
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0, st.st_size);
    EXPECT_EQ(1u, st.st_nlink);
    EXPECT_EQ(c.verrou, st.st_mode & 07777);
    EXPECT_EQ(dossier.st_uid, st.st_uid);
    EXPECT_EQ(dossier.st_gid, st.st_gid);
    EXPECT_EQ(c.acl_d_acces ? acl_brute(0600, USAGER, 6) : std::string(), acl_de(verrou));
    if (!c.acl_d_acces)
        EXPECT_EQ(boutique(DEUX_APRES), inventaire(d.donnee()));
    else
        EXPECT_EQ(DEUX_APRES, lire(d.donnee() / "client.txt"));
}

INSTANTIATE_TEST_SUITE_P(Sessions, CreationDuVerrou, testing::ValuesIn(cas_creation),
                         [](const testing::TestParamInfo<CasCreation> &i) { return std::string(i.param.nom); });

// A lock file that another save made, whose bits its owner changed since
// (nothing for others still): used as it is, never set again, where it
// gives access to nobody but the folder's writers; else a new one takes its
// place, and the old one is left as it was.
struct CasExistant {
    const char *nom;
    mode_t dossier;
    bool garde;
    mode_t apres; // bits of the lock after the save
};

void PrintTo(const CasExistant &c, std::ostream *os) { *os << c.nom; }

const CasExistant cas_existants[] = {
    {"lisible_du_groupe_d_un_dossier_de_groupe", 02775, true, 0640},
    {"lisible_d_un_groupe_qui_n_ecrit_pas", 0755, false, 0600},
};

class VerrouExistant : public Sessions, public testing::WithParamInterface<CasExistant> {};

TEST_P(VerrouExistant, GardeSesBitsSIlNOuvrePourPersonneDAutre)
{
    const CasExistant &c = GetParam();
    Dossier d;
    d.installer(boutique(DEUX));
    ASSERT_EQ(0, chmod(d.donnee().c_str(), c.dossier));
    const fs::path verrou = d.donnee() / ".verrou";
    ecrire(verrou, "");
    ASSERT_EQ(0, chmod(verrou.c_str(), 0640));
    const struct stat avant = etat_de(verrou);
    const int ancien = open(verrou.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ancien, 0);
    const Resultat r = d.executer(CLIENT_12.debut + CLIENT_12.suite);
    struct stat ancien_apres = {};
    EXPECT_EQ(0, fstat(ancien, &ancien_apres));
    close(ancien);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    const struct stat apres = etat_de(verrou);
    EXPECT_EQ(c.garde, avant.st_ino == apres.st_ino);
    EXPECT_EQ(c.apres, apres.st_mode & 07777);
    EXPECT_EQ(0640u, ancien_apres.st_mode & 07777);
    EXPECT_EQ(DEUX_APRES, lire(d.donnee() / "client.txt"));
}

INSTANTIATE_TEST_SUITE_P(Sessions, VerrouExistant, testing::ValuesIn(cas_existants),
                         [](const testing::TestParamInfo<CasExistant> &i) { return std::string(i.param.nom); });

// Something at the lock's name that is not a lock only the folder's writers
// could open: nothing is created, opened for writing or changed through it.
// The save puts a new lock in its place and saves under it; where it cannot
// (a folder), it goes on unlocked, saying so once.
struct CasPlante {
    const char *nom;
    std::function<bool(const fs::path &travail)> planter; // false: cannot be made here
    Role role;
    std::string clients_apres;
    bool remplace = true;
};

void PrintTo(const CasPlante &c, std::ostream *os) { *os << c.nom; }

bool fichier_vide(const fs::path &p, mode_t bits)
{
    ecrire(p, "");
    return chmod(p.c_str(), bits) == 0;
}

std::vector<CasPlante> cas_plantes()
{
    const Role ajoute_42 = responsable("8\n42\n");
    const std::string avec_42 = "12 10.00 0\n30 5.00 0\n42 0.00 0\n";
    return {
        {"lien_vers_un_fichier",
         [](const fs::path &t) {
             fichier_vide(t / "cible", 0600);
             fs::create_symlink("../cible", t / "donnee/.verrou");
             return true;
         },
         CLIENT_12, DEUX_APRES},
        {"lien_pendant",
         [](const fs::path &t) {
             fs::create_symlink("../absent", t / "donnee/.verrou");
             return true;
         },
         CLIENT_12, DEUX_APRES},
        {"dossier", [](const fs::path &t) { return mkdir((t / "donnee/.verrou").c_str(), 0700) == 0; }, CLIENT_12,
         DEUX_APRES, false},
        {"fifo", [](const fs::path &t) { return mkfifo((t / "donnee/.verrou").c_str(), 0600) == 0; }, CLIENT_12,
         DEUX_APRES},
        {"deux_noms",
         [](const fs::path &t) {
             fichier_vide(t / "autre_nom", 0600);
             return link((t / "autre_nom").c_str(), (t / "donnee/.verrou").c_str()) == 0;
         },
         CLIENT_12, DEUX_APRES},
        {"lisible_par_tous", [](const fs::path &t) { return fichier_vide(t / "donnee/.verrou", 0644); }, CLIENT_12,
         DEUX_APRES},
        {"ecrivable_par_tous", [](const fs::path &t) { return fichier_vide(t / "donnee/.verrou", 0602); },
         ajoute_42, avec_42},
        {"non_vide",
         [](const fs::path &t) {
             ecrire(t / "donnee/.verrou", "x");
             return chmod((t / "donnee/.verrou").c_str(), 0600) == 0;
         },
         CLIENT_12, DEUX_APRES},
        {"avec_acl",
         [](const fs::path &t) {
             return fichier_vide(t / "donnee/.verrou", 0600) && poser_acl(t / "donnee/.verrou", ACL_ACCES);
         },
         ajoute_42, avec_42},
    };
}

class VerrouPlante : public Sessions, public testing::WithParamInterface<CasPlante> {};

TEST_P(VerrouPlante, JamaisChangeEtDitUneFois)
{
    const CasPlante &c = GetParam();
    Dossier d;
    d.installer(boutique(DEUX));
    if (!c.planter(d.travail()))
        GTEST_SKIP() << "ne peut être fait ici : " << strerror(errno);
    const fs::path verrou = d.donnee() / ".verrou";
    const struct stat avant = etat_de(verrou);
    // What stood there, followed wherever the save puts it.
    const int ancien = open(verrou.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(ancien, 0);
    Inventaire attendu = inventaire(d.travail());
    attendu["donnee/client.txt"] = c.clients_apres;
    if (c.remplace)
        attendu.erase("donnee/.verrou"); // by a lock as a save makes it
    const Resultat r = d.executer(c.role.debut + c.role.suite);
    struct stat apres = {};
    EXPECT_EQ(0, fstat(ancien, &apres));
    close(ancien);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.remplace ? "" : SANS_VERROU, r.erreur);
    EXPECT_EQ(seule(boutique(DEUX), c.role).sortie, r.sortie);
    EXPECT_EQ(attendu, inventaire(d.travail()));
    EXPECT_EQ(avant.st_mode, apres.st_mode);
    EXPECT_EQ(avant.st_uid, apres.st_uid);
    EXPECT_EQ(avant.st_gid, apres.st_gid);
    EXPECT_EQ(avant.st_size, apres.st_size);
    EXPECT_EQ(avant.st_mtim.tv_sec, apres.st_mtim.tv_sec);
    EXPECT_EQ(avant.st_mtim.tv_nsec, apres.st_mtim.tv_nsec);
    EXPECT_EQ(c.remplace, etat_de(verrou).st_ino != avant.st_ino);
    if (!c.remplace) {
        EXPECT_EQ(avant.st_nlink, apres.st_nlink);
        EXPECT_EQ(avant.st_ctim.tv_sec, apres.st_ctim.tv_sec);
        EXPECT_EQ(avant.st_ctim.tv_nsec, apres.st_ctim.tv_nsec);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, VerrouPlante, testing::ValuesIn(cas_plantes()),
                         [](const testing::TestParamInfo<CasPlante> &i) { return std::string(i.param.nom); });

// Another user, who may read donnee/ and its files but not write them,
// holds every lock that he can take there; the lock file is not one of
// them, and a save does not wait for him.
TEST_F(Sessions, UnEtrangerNeRetardeRien)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer un autre usager";
    Dossier d;
    d.installer(boutique(DEUX));
    ASSERT_EQ(0, chmod(d.chemin().c_str(), 0711));
    ASSERT_EQ(0, chmod(d.travail().c_str(), 0755));
    ASSERT_EQ(0, chmod(d.donnee().c_str(), 02775));
    // The lock file, made by a first save.
    const Resultat premiere = d.executer(CLIENT_12.debut + CLIENT_12.suite);
    ASSERT_EQ("", premiere.erreur);
    const fs::path verrou = d.donnee() / ".verrou";
    Tenant etranger =
        tenir({USAGER, USAGER, {}}, {d.travail(), d.donnee(), d.donnee() / "client.txt", d.donnee() / "articles.txt"},
              [&verrou] { return open(verrou.c_str(), O_RDONLY | O_NONBLOCK) < 0 && errno == EACCES; });
    const Resultat r = etranger.tient ? d.executer(CLIENT_12.debut + CLIENT_12.suite) : Resultat();
    ASSERT_EQ(0, relacher(&etranger)) << "10 : usager, 11 : verrou ouvert, 12 : verrou d'un fichier, 13 : tube";
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ(boutique("12 12.00 0\n30 5.00 0\n"), inventaire(d.donnee()));
}

// A client's run stopped inside its save (after its temporary is synced,
// before its rename) holds the lock: another client's quit waits, says so
// (naming the stopped process where the system's table of locks names the
// lock as stat does), and saves once the first one is resumed and done.
// Both credits stay.
TEST_F(Sessions, ArreteeDansSaSauvegarde)
{
    SAUTER_SANS_STRACE();
    Dossier d;
    d.installer(boutique(DEUX));
    Options arretee;
    arretee.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "inject=fsync:signal=STOP:when=1"};
    arretee.signaux_ignores = {SIGHUP}; // see hors_des_raccrochages
    const Role client_30 = client(30, 102, 4); // credits 1.00
    Tenue a(d, CLIENT_12, arretee);
    Tenue b(d, client_30, Options());
    ASSERT_TRUE(a.prete()) << a.deja_ecrit();
    ASSERT_TRUE(b.prete()) << b.deja_ecrit();
    Resultat ra;
    std::atomic<bool> fini(false);
    std::thread fil([&] {
        ra = a.finir();
        fini = true;
    });
    attendre_que([&] { return verrou_tenu(d.donnee() / ".verrou"); }, fini);
    const pid_t tracee = trace_par(a.processus());
    std::string raison;
    const std::string attente = verrous_nommes_comme_stat(d.chemin(), &raison) ? attente_de(tracee) : EN_ATTENTE;
    const bool attend = b.donner_et_guetter_erreur(attente);
    EXPECT_EQ("12 10.00 0\n30 5.00 0\n", lire(d.donnee() / "client.txt"));
    attendre_que([&] { return kill(tracee, SIGCONT) != 0; }, fini);
    fil.join();
    const Resultat rb = b.finir();
    EXPECT_TRUE(attend);
    EXPECT_EQ(0, ra.statut);
    EXPECT_EQ("", ra.erreur);
    EXPECT_EQ(seule(boutique(DEUX), CLIENT_12).sortie, ra.sortie);
    EXPECT_EQ(0, rb.statut);
    EXPECT_EQ(attente, rb.erreur);
    EXPECT_EQ(seule(boutique(DEUX), client_30).sortie, rb.sortie);
    EXPECT_EQ(boutique("12 11.00 0\n30 6.00 0\n"), inventaire(d.donnee()));
}

// Two members of the shop's group, the first one stopped while it makes
// the lock file (back from giving it its group, before its bits): the
// other finds no lock half made, which it could not use, but makes its own
// and saves under it; the first one then saves under that lock. Neither
// saves unlocked, and both credits stay.
TEST_F(Sessions, VerrouJamaisVuAMoitieFait)
{
    SAUTER_SANS_STRACE();
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer deux membres d'un groupe";
    const gid_t GROUPE = 4242;
    const uid_t MEMBRES[] = {65534, 65533};
    Dossier d;
    d.installer(boutique(DEUX));
    ASSERT_EQ(0, chmod(d.chemin().c_str(), 0711));
    ASSERT_EQ(0, chmod(d.travail().c_str(), 0755));
    ASSERT_EQ(0, chown(d.donnee().c_str(), 0, GROUPE));
    ASSERT_EQ(0, chmod(d.donnee().c_str(), 02770));
    for (const auto &f : boutique(DEUX)) {
        ASSERT_EQ(0, chown((d.donnee() / f.first).c_str(), 0, GROUPE));
        ASSERT_EQ(0, chmod((d.donnee() / f.first).c_str(), 0660));
    }
    const std::string programme = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    Options membre[2];
    for (int i = 0; i < 2; i++) {
        membre[i].programme = programme.c_str();
        membre[i].uid = MEMBRES[i];
        membre[i].gid = MEMBRES[i];
        membre[i].groupes = {GROUPE};
    }
    membre[0].prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "inject=fchown:signal=STOP:when=1"};
    membre[0].signaux_ignores = {SIGHUP}; // see hors_des_raccrochages
    const Role client_30 = client(30, 102, 4); // credits 1.00
    std::atomic<bool> fini(false);
    Resultat premier;
    std::thread fil([&] {
        premier = d.executer(CLIENT_12.debut + CLIENT_12.suite, membre[0]);
        fini = true;
    });
    pid_t arrete = 0;
    attendre_que(
        [&] {
            arrete = programme_dans(d.travail());
            return arrete != 0 && lire("/proc/" + std::to_string(arrete) + "/syscall")
                                          .rfind(std::to_string(SYS_fchown) + " ", 0) == 0;
        },
        fini);
    const Resultat second = d.executer(client_30.debut + client_30.suite, membre[1]);
    attendre_que([&] { return kill(arrete, SIGCONT) != 0; }, fini);
    fil.join();
    EXPECT_EQ(0, second.statut);
    EXPECT_EQ("", second.erreur);
    EXPECT_EQ(0, premier.statut);
    EXPECT_EQ("", premier.erreur);
    EXPECT_EQ(boutique("12 11.00 0\n30 6.00 0\n"), inventaire(d.donnee()));
    const struct stat verrou = etat_de(d.donnee() / ".verrou");
    EXPECT_EQ(0660u, verrou.st_mode & 07777);
    EXPECT_EQ(GROUPE, verrou.st_gid);
}

// A save that waits for the lock less than a second says nothing of it. The
// test holds the lock from before the quit until the run is seen waiting;
// where the machine made that last a good part of a second, it cannot tell
// and says so.
TEST_F(Sessions, AttenteCourteSansMot)
{
    Dossier d;
    d.installer(boutique(DEUX));
    const fs::path verrou = d.donnee() / ".verrou";
    ecrire(verrou, "");
    ASSERT_EQ(0, chmod(verrou.c_str(), 0600));
    Tenue a(d, CLIENT_12, Options());
    ASSERT_TRUE(a.prete()) << a.deja_ecrit();
    const int tenu = open(verrou.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(0, flock(tenu, LOCK_EX));
    const auto debut = std::chrono::steady_clock::now();
    std::atomic<bool> fini(false);
    Resultat r;
    std::thread fil([&] {
        r = a.finir();
        fini = true;
    });
    const std::string appel = "/proc/" + std::to_string(a.processus()) + "/syscall";
    attendre_que(
        [&] {
            const std::string l = lire(appel);
            return l.rfind(std::to_string(SYS_clock_nanosleep) + " ", 0) == 0 ||
                   l.rfind(std::to_string(SYS_nanosleep) + " ", 0) == 0;
        },
        fini);
    close(tenu);
    const std::chrono::duration<double> tenue = std::chrono::steady_clock::now() - debut;
    fil.join();
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(boutique(DEUX_APRES), inventaire(d.donnee()));
    if (tenue.count() >= 0.9)
        GTEST_SKIP() << "verrou tenu " << tenue.count() << " s : trop près d'une seconde pour conclure";
    EXPECT_EQ("", r.erreur);
}

// Ctrl-Z in the middle of a save stops the run only once the save is done
// and the lock let go.
TEST_F(Sessions, ArretRetenuPendantLaSauvegarde)
{
    SAUTER_SANS_STRACE();
    Dossier d;
    d.installer(boutique(DEUX));
    Options o;
    o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "inject=fsync:signal=TSTP:when=1"};
    o.signaux_ignores = {SIGHUP}; // see hors_des_raccrochages
    Tenue a(d, CLIENT_12, o);
    ASSERT_TRUE(a.prete()) << a.deja_ecrit();
    std::atomic<bool> fini(false);
    Resultat r;
    std::thread fil([&] {
        r = a.finir();
        fini = true;
    });
    // Held where it was stopped, it would never get there.
    const pid_t tracee = trace_par(a.processus());
    attendre_que([&] { return lire(d.donnee() / "client.txt") == DEUX_APRES && !verrou_tenu(d.donnee() / ".verrou"); },
                 fini);
    // It may not have stopped yet: SIGCONT is sent until it ends.
    attendre_que([&] { return kill(tracee, SIGCONT) != 0; }, fini);
    fil.join();
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ(boutique(DEUX_APRES), inventaire(d.donnee()));
}

// ------------------------------------------- the lock of a shared shop

const gid_t G = 4242;
const Identite PROPRIETAIRE = {65530, 65530, {G}}; // owns donnee/, a member of its group
const Identite MEMBRE = {65533, 65533, {G}}, AUTRE_MEMBRE = {65529, 65529, {G}};
const Identite NOMME = {65534, 65534, {}};  // named with rwx by donnee/'s ACL, not in G
const Identite LECTEUR = {65532, 65532, {}}; // may only read donnee/, as others
const Identite DU_GROUPE_DU_NOMME = {65531, 65534, {}}; // in the named writer's own group, may only read

// Whether `qui` can open `p` to read it, as the program opens a lock.
bool ouvre(const fs::path &p, const Identite &qui)
{
    const pid_t enfant = fork();
    if (enfant == 0) {
        if (setgroups(qui.groupes.size(), qui.groupes.data()) != 0 || setgid(qui.gid) != 0 || setuid(qui.uid) != 0)
            _exit(2);
        _exit(open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY) >= 0 ? 0 : 1);
    }
    int statut = 0;
    EXPECT_EQ(enfant, waitpid(enfant, &statut, 0));
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) != 2) << "usager " << qui.uid;
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

void lancer_en_tant_que(const Identite &qui, const std::string &programme, Options *o)
{
    o->programme = programme.c_str();
    o->uid = qui.uid;
    o->gid = qui.gid;
    o->groupes = qui.groupes;
}

// A shop in a folder of PROPRIETAIRE's, of group G, with bits `bits` and the
// access ACL `acl` ("" for none), whose files any of its users may write.
void partager(const Dossier &d, mode_t bits, const std::string &acl)
{
    ASSERT_EQ(0, chmod(d.chemin().c_str(), 0711));
    ASSERT_EQ(0, chmod(d.travail().c_str(), 0755));
    for (const auto &f : boutique(DEUX)) {
        ASSERT_EQ(0, chown((d.donnee() / f.first).c_str(), PROPRIETAIRE.uid, G));
        ASSERT_EQ(0, chmod((d.donnee() / f.first).c_str(), 0666));
    }
    ASSERT_EQ(0, chown(d.donnee().c_str(), PROPRIETAIRE.uid, G));
    ASSERT_EQ(0, chmod(d.donnee().c_str(), bits));
    if (!acl.empty()) {
        ASSERT_TRUE(poser_attribut(d.donnee(), ACL_ACCES, acl)) << strerror(errno);
    }
}

// The lock as the save of `createur` leaves it, and who can open it then:
// each writer of the folder, and nobody else.
struct CasPartage {
    const char *nom;
    mode_t dossier;
    std::string acl;
    mode_t verrou_avant; // of a lock found there, in G; 0: none
    Identite createur;
    std::vector<std::pair<Identite, bool>> ouvrent;
    Identite auteur_avant = PROPRIETAIRE; // who made the lock found there
    bool garde = false;                   // which is used as it is
};

void PrintTo(const CasPartage &c, std::ostream *os) { *os << c.nom; }

std::vector<CasPartage> cas_partages()
{
    const Identite ROOT = {0, 0, {}};
    return {
        // The group's own entry is r-x; the mask, and the group bits that
        // stat shows, rwx for the named writer.
        {"groupe_qui_lit_et_ecrivain_nomme", 0755, acl_brute(0755, NOMME.uid, 7), 0, ROOT,
         {{PROPRIETAIRE, true}, {NOMME, true}, {MEMBRE, false}, {LECTEUR, false}}},
        // A writer named by the ACL, not in the folder's group, makes it: he
        // cannot give it that group.
        {"ecrivain_nomme_hors_du_groupe", 0775, acl_brute(0775, NOMME.uid, 7), 0, NOMME,
         {{PROPRIETAIRE, true}, {NOMME, true}, {MEMBRE, true}, {LECTEUR, false}, {DU_GROUPE_DU_NOMME, false}}},
        // The usual shop: the lock of today, 0660 in the folder's group.
        {"boutique_de_groupe", 02775, "", 0, MEMBRE,
         {{PROPRIETAIRE, true}, {MEMBRE, true}, {AUTRE_MEMBRE, true}, {LECTEUR, false}}},
        // A lock made before the folder was shared (0600, its owner's): a
        // member, who cannot open it, puts a new one in its place.
        {"verrou_d_avant_le_partage", 02775, "", 0600, MEMBRE,
         {{PROPRIETAIRE, true}, {MEMBRE, true}, {AUTRE_MEMBRE, true}, {LECTEUR, false}}},
        // The lock that another member's save made before, as it still is
        // made: used as it is.
        {"verrou_d_un_autre_membre", 02775, "", 0660, MEMBRE,
         {{PROPRIETAIRE, true}, {MEMBRE, true}, {AUTRE_MEMBRE, true}, {LECTEUR, false}}, AUTRE_MEMBRE, true},
    };
}

class PartageDuVerrou : public Sessions, public testing::WithParamInterface<CasPartage> {};

TEST_P(PartageDuVerrou, OuvertAuxSeulsEcrivains)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer d'autres usagers";
    const CasPartage &c = GetParam();
    Dossier d;
    d.installer(boutique(DEUX));
    partager(d, c.dossier, c.acl);
    if (HasFatalFailure())
        return;
    const fs::path verrou = d.donnee() / ".verrou";
    struct stat avant = {};
    if (c.verrou_avant) {
        ecrire(verrou, "");
        ASSERT_EQ(0, chown(verrou.c_str(), c.auteur_avant.uid, G));
        ASSERT_EQ(0, chmod(verrou.c_str(), c.verrou_avant));
        avant = etat_de(verrou);
    }
    const std::string programme = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    Options o;
    if (c.createur.uid != 0)
        lancer_en_tant_que(c.createur, programme, &o);
    const Resultat r = d.executer(CLIENT_12.debut + CLIENT_12.suite, o);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ(DEUX_APRES, lire(d.donnee() / "client.txt"));
    if (c.verrou_avant) {
        EXPECT_EQ(c.garde, etat_de(verrou).st_ino == avant.st_ino);
    }
    for (const auto &essai : c.ouvrent)
        EXPECT_EQ(essai.second, ouvre(verrou, essai.first)) << "usager " << essai.first.uid;
}

INSTANTIATE_TEST_SUITE_P(Sessions, PartageDuVerrou, testing::ValuesIn(cas_partages()),
                         [](const testing::TestParamInfo<CasPartage> &i) { return std::string(i.param.nom); });

// In a sticky folder a file is renamed over only by its owner, the
// folder's or root: a lock that others may read, put there by another
// member, is replaced by the folder's owner; a member saves unlocked, and
// says so once.
struct CasCollant {
    const char *nom;
    Identite qui;
    bool remplace;
};

void PrintTo(const CasCollant &c, std::ostream *os) { *os << c.nom; }

const CasCollant cas_collants[] = {
    {"par_le_proprietaire_du_dossier", PROPRIETAIRE, true},
    {"par_un_autre_membre", MEMBRE, false},
};

class Collant : public Sessions, public testing::WithParamInterface<CasCollant> {};

TEST_P(Collant, VerrouPoseParUnAutreMembre)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer d'autres usagers";
    const CasCollant &c = GetParam();
    Dossier d;
    d.installer(boutique(DEUX));
    partager(d, 03775, "");
    if (HasFatalFailure())
        return;
    // The register is the runner's: he may put a new one in its place.
    ASSERT_EQ(0, chown((d.donnee() / "client.txt").c_str(), c.qui.uid, G));
    const fs::path verrou = d.donnee() / ".verrou";
    ecrire(verrou, "");
    ASSERT_EQ(0, chown(verrou.c_str(), AUTRE_MEMBRE.uid, G));
    ASSERT_EQ(0, chmod(verrou.c_str(), 0644));
    const struct stat avant = etat_de(verrou);
    const std::string programme = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    Options o;
    lancer_en_tant_que(c.qui, programme, &o);
    const Resultat r = d.executer(CLIENT_12.debut + CLIENT_12.suite, o);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.remplace ? "" : SANS_VERROU, r.erreur);
    EXPECT_EQ(DEUX_APRES, lire(d.donnee() / "client.txt"));
    const struct stat apres = etat_de(verrou);
    EXPECT_EQ(c.remplace, apres.st_ino != avant.st_ino);
    EXPECT_EQ(c.remplace ? 0660u : 0644u, apres.st_mode & 07777);
    EXPECT_EQ(!c.remplace, ouvre(verrou, LECTEUR));
}

INSTANTIATE_TEST_SUITE_P(Sessions, Collant, testing::ValuesIn(cas_collants),
                         [](const testing::TestParamInfo<CasCollant> &i) { return std::string(i.param.nom); });

// A user who may only read donnee/ holds flock on the temporary that a
// killed save left there: a member's save, under a lock that every writer
// can open, removes it all the same.
TEST_F(Sessions, UnLecteurNeRetientPasUnTemporaireAbandonne)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer d'autres usagers";
    Dossier d;
    d.installer(boutique(DEUX));
    partager(d, 02775, "");
    if (HasFatalFailure())
        return;
    const fs::path abandonne = d.donnee() / ".client.txt.tmp.0123456789abcdef";
    ecrire(abandonne, "12 99.00 0\n");
    ASSERT_EQ(0, chown(abandonne.c_str(), MEMBRE.uid, G));
    ASSERT_EQ(0, chmod(abandonne.c_str(), 0644));
    Tenant lecteur = tenir(LECTEUR, {abandonne});
    const std::string programme = programme_pour_tous(d, BINAIRE_BOUTIQUE);
    Options o;
    lancer_en_tant_que(AUTRE_MEMBRE, programme, &o);
    const Resultat r = lecteur.tient ? d.executer(CLIENT_12.debut + CLIENT_12.suite, o) : Resultat();
    const bool retire = !fs::exists(fs::symlink_status(abandonne));
    ASSERT_EQ(0, relacher(&lecteur)) << "10 : usager, 12 : temporaire, 13 : tube";
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ(DEUX_APRES, lire(d.donnee() / "client.txt"));
    EXPECT_TRUE(retire);
}

// A member of the folder's group, which may only read donnee/, holds the
// lock made when the group's bits seemed to write (0660 in that group):
// root's save puts a new lock in its place and saves at once. The member
// holds nothing that guards a save.
TEST_F(Sessions, UnMembreQuiLitTientUnVieuxVerrouSansEffet)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "il faut être root pour lancer d'autres usagers";
    Dossier d;
    d.installer(boutique(DEUX));
    partager(d, 0755, acl_brute(0755, NOMME.uid, 7));
    if (HasFatalFailure())
        return;
    const fs::path verrou = d.donnee() / ".verrou";
    ecrire(verrou, "");
    ASSERT_EQ(0, chown(verrou.c_str(), PROPRIETAIRE.uid, G));
    ASSERT_EQ(0, chmod(verrou.c_str(), 0660));
    Tenant membre = tenir(MEMBRE, {verrou});
    Options o;
    o.duree_max = 10; // the save would wait for ever
    const Resultat r = membre.tient ? d.executer(CLIENT_12.debut + CLIENT_12.suite, o) : Resultat();
    const bool libre = membre.tient && !verrou_tenu(verrou);
    ASSERT_EQ(0, relacher(&membre)) << "10 : usager, 12 : verrou, 13 : tube";
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ(DEUX_APRES, lire(d.donnee() / "client.txt"));
    EXPECT_TRUE(libre);
    EXPECT_FALSE(ouvre(verrou, MEMBRE));
}

// A run stopped inside its first save (after its temporary is synced,
// before its rename) while its lock is removed: another client's quit makes
// a new lock and saves at once. The first one, resumed, finds at its last
// check that it holds the lock no more, takes the new one, reads the file
// again and merges: both changes stay, and what the first one says of its
// merge is said once. The same where the lock stays but its folder is no
// longer the path's: the folder moved away and another put in its place,
// with copies of its files and a second name of the lock held; the save,
// made again, goes to the folder at the path.
struct CasSupprime {
    const char *nom;
    Role role;
    std::function<void(const fs::path &donnee)> changer; // before its quit
    std::string erreur;
    Inventaire apres;
    // What is done to the lock held; whether another client quits then.
    std::function<void(const fs::path &racine)> perdre = supprimer_le_verrou;
    bool autre_client = true;

    static void supprimer_le_verrou(const fs::path &racine) { EXPECT_EQ(0, unlink((racine / "donnee/.verrou").c_str())); }
};

void PrintTo(const CasSupprime &c, std::ostream *os) { *os << c.nom; }

// donnee/ moved to range/ and a new donnee/ made with copies of its files
// and a second name of its lock.
void remplacer_le_dossier(const fs::path &racine)
{
    fs::rename(racine / "donnee", racine / "range");
    fs::create_directory(racine / "donnee");
    for (const char *f : {"articles.txt", "client.txt", "mdp.txt"})
        fs::copy_file(racine / "range" / f, racine / "donnee" / f);
    EXPECT_EQ(0, link((racine / "range/.verrou").c_str(), (racine / "donnee/.verrou").c_str()));
}

std::vector<CasSupprime> cas_supprimes()
{
    return {
        {"client", CLIENT_12, nullptr, "", boutique("12 11.00 0\n30 6.00 0\n")},
        {"responsable_dont_l_article_a_ete_supprime", responsable(modification_article(101, "1", "1", "6")),
         [](const fs::path &donnee) { ecrire(donnee / "articles.txt", LIGNE_102); }, ARTICLE_101_SUPPRIME,
         boutique("12 10.00 0\n30 6.00 0\n", LIGNE_102)},
        {"client_dont_le_dossier_est_remplace", CLIENT_12, nullptr, "", boutique("12 11.00 0\n30 5.00 0\n"),
         remplacer_le_dossier, false},
    };
}

class VerrouSupprime : public Sessions, public testing::WithParamInterface<CasSupprime> {};

TEST_P(VerrouSupprime, PendantLaSauvegarde)
{
    SAUTER_SANS_STRACE();
    const CasSupprime &c = GetParam();
    Dossier d;
    d.installer(boutique(DEUX));
    Options arretee;
    arretee.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "inject=fsync:signal=STOP:when=1"};
    arretee.signaux_ignores = {SIGHUP}; // see hors_des_raccrochages
    const Role client_30 = client(30, 102, 4); // credits 1.00
    Tenue a(d, c.role, arretee);
    ASSERT_TRUE(a.prete()) << a.deja_ecrit();
    if (c.changer)
        c.changer(d.donnee());
    Resultat ra;
    std::atomic<bool> fini(false);
    std::thread fil([&] {
        ra = a.finir();
        fini = true;
    });
    const pid_t tracee = trace_par(a.processus());
    const std::string appel = "/proc/" + std::to_string(tracee) + "/syscall";
    attendre_que([&] { return lire(appel).rfind(std::to_string(SYS_fsync) + " ", 0) == 0; }, fini);
    const bool arrete = !fini;
    c.perdre(d.travail());
    const Resultat rb = c.autre_client ? d.executer(client_30.debut + client_30.suite) : Resultat{0, "", ""};
    attendre_que([&] { return kill(tracee, SIGCONT) != 0; }, fini);
    fil.join();
    EXPECT_TRUE(arrete);
    EXPECT_EQ(0, rb.statut);
    EXPECT_EQ("", rb.erreur);
    EXPECT_EQ(0, ra.statut);
    EXPECT_EQ(c.erreur, ra.erreur);
    EXPECT_EQ(seule(boutique(DEUX), c.role).sortie, ra.sortie);
    EXPECT_EQ(c.apres, inventaire(d.donnee()));
}

INSTANTIATE_TEST_SUITE_P(Sessions, VerrouSupprime, testing::ValuesIn(cas_supprimes()),
                         [](const testing::TestParamInfo<CasSupprime> &i) { return std::string(i.param.nom); });

} // namespace
