/*
 * Starts a program in a child process, arranges its streams, limits and user before the exec, and
 * gathers its outputs and exit status. Each start goes through lancer(): executer() adds pipes and
 * waits, while lancer_sur_tubes() hands the pipe ends to the caller, who later passes them to
 * terminer(). ExecutionEnAttente builds on that pair and keeps what it read early, so that finir()
 * can give it back. Runs under a prefix command are also registered with one detached watchdog
 * thread, which shares its list with the starting threads under a mutex.
 */
#include "execution.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fichiers_et_tubes.h"

namespace {

bool placer(int fd, int cible) { return dup2(fd, cible) >= 0; }

// Spares 0, 1 and 2: a source that already is one of the streams must stay open after its dup2.
void fermer_au_dessus_de_2(int fd)
{
    if (fd > 2)
        close(fd);
}

// In the child, before the exec; returns false when a setting failed.
bool preparer_enfant(const Lancement &l)
{
    if (l.terminal >= 0) {
        // Only a session leader without a controlling terminal can take one, so this comes before
        // TIOCSCTTY.
        setsid();
        if (!placer(l.terminal, 0) || !placer(l.terminal, 1) || !placer(l.terminal, 2) || ioctl(0, TIOCSCTTY, 0) != 0)
            return false;
        fermer_au_dessus_de_2(l.terminal);
    } else {
        if (l.fd_entree >= 0) {
            if (!placer(l.fd_entree, 0))
                return false;
            fermer_au_dessus_de_2(l.fd_entree);
        } else if (l.entree.empty()) {
            close(0);
        } else {
            int in = open(l.entree.c_str(), O_RDONLY);
            if (in < 0 || !placer(in, 0))
                return false;
            fermer_au_dessus_de_2(in);
        }
        if ((l.fd_sortie >= 0 && !placer(l.fd_sortie, 1)) || (l.fd_erreur >= 0 && !placer(l.fd_erreur, 2)))
            return false;
        fermer_au_dessus_de_2(l.fd_sortie);
        // One descriptor may serve both streams; it is closed once, after both copies are made.
        if (l.fd_erreur != l.fd_sortie)
            fermer_au_dessus_de_2(l.fd_erreur);
        if (l.sans_sortie_ni_erreur) {
            close(1);
            close(2);
        }
        // The flag belongs to the open file description, so whoever else holds the same end of the
        // pipe sees it too.
        if ((l.entree_non_bloquante && fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) != 0) ||
            (l.sortie_non_bloquante && fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK) != 0))
            return false;
    }
    // Done after `entree` is opened, so a relative input path is resolved from the caller's
    // folder, not from `dossier`.
    if (!l.dossier.empty() && chdir(l.dossier.c_str()) != 0)
        return false;
    if (l.limite_fichier >= 0) {
        struct rlimit lim = {static_cast<rlim_t>(l.limite_fichier), static_cast<rlim_t>(l.limite_fichier)};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (l.limite_memoire >= 0) {
        struct rlimit lim = {static_cast<rlim_t>(l.limite_memoire), static_cast<rlim_t>(l.limite_memoire)};
        if (setrlimit(RLIMIT_AS, &lim) != 0)
            return false;
    }
    if (l.sans_core) {
        struct rlimit zero = {0, 0};
        setrlimit(RLIMIT_CORE, &zero);
    }
    // An ignored signal stays ignored across the exec, whereas a handler would be reset.
    for (int s : l.signaux_ignores)
        signal(s, SIG_IGN);
    // The groups first: once the user is another, they cannot be changed.
    if (l.uid != static_cast<uid_t>(-1) &&
        (setgroups(l.groupes.size(), l.groupes.data()) != 0 || setresgid(l.gid, l.gid, l.gid) != 0 ||
         setresuid(l.uid, l.uid, l.uid) != 0))
        return false;
    return true;
}

// The alarm that bounds a run does not reach a program started under a
// command: strace holds SIGALRM blocked, and the program it starts is not
// the process the alarm was set in. A watchdog thread kills such a run, the
// command and all it started, once its time is up.
using Horloge = std::chrono::steady_clock;

struct Surveillee {
    int pidfd; // the command's process, even once it is waited for
    pid_t pid;
    Horloge::time_point fin;
};

// `verrou` guards both fields: surveiller_run() adds runs, and the watchdog thread alone removes
// them and closes their pidfd.
struct Surveillance {
    std::mutex verrou;
    std::vector<Surveillee> runs;
    bool lancee = false;
};

// Never destroyed: the thread may outlive the statics of the test program.
Surveillance &surveillance()
{
    static Surveillance *s = new Surveillance;
    return *s;
}

// The processes that `pid` started, and theirs, the deepest last.
void descendants(pid_t pid, std::vector<pid_t> *liste)
{
    const std::string taches = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(taches.c_str());
    if (!d)
        return;
    while (struct dirent *t = readdir(d)) {
        if (t->d_name[0] == '.')
            continue;
        const std::string enfants = lire(taches + "/" + t->d_name + "/children");
        // Reads numbers parted by spaces: "12 15 " yields 12, then 15, then strtol consumes
        // nothing and the loop ends. An empty list ends at once.
        for (const char *p = enfants.c_str(); *p;) {
            char *fin;
            const long enfant = strtol(p, &fin, 10);
            if (fin == p)
                break;
            liste->push_back(static_cast<pid_t>(enfant));
            descendants(static_cast<pid_t>(enfant), liste);
            p = fin;
        }
    }
    closedir(d);
}

// The whole list is gathered before the first kill, because the children of a dead process are
// given another parent and could no longer be found from `pid`. It is walked backwards, so
// children die before the process that started them.
void tuer_tout(const Surveillee &r)
{
    std::vector<pid_t> liste;
    descendants(r.pid, &liste);
    for (auto it = liste.rbegin(); it != liste.rend(); ++it)
        kill(*it, SIGKILL);
    // Sent through the pidfd, as the number `pid` may belong to another process once the command
    // has been waited for.
    syscall(SYS_pidfd_send_signal, r.pidfd, SIGKILL, nullptr, 0);
}

void surveiller()
{
    Surveillance &s = surveillance();
    for (;;) {
        std::vector<Surveillee> runs;
        {
            std::lock_guard<std::mutex> garde(s.verrou);
            // Works on a copy so that the lock is free during poll() and new runs can be
            // registered; `fds` keeps the same order as this copy.
            runs = s.runs;
        }
        // Woken once a second at least, to watch the runs started meanwhile.
        auto attente = std::chrono::milliseconds(1000);
        std::vector<pollfd> fds;
        for (const Surveillee &r : runs) {
            fds.push_back({r.pidfd, POLLIN, 0});
            // The nearest deadline shortens the wait: 400 ms left gives 400, an overdue run gives
            // 0, and 5 s left keeps the 1000.
            attente = std::min(attente, std::max(std::chrono::milliseconds(0),
                                                 std::chrono::duration_cast<std::chrono::milliseconds>(r.fin - Horloge::now())));
        }
        poll(fds.data(), fds.size(), static_cast<int>(attente.count()));
        const Horloge::time_point maintenant = Horloge::now();
        std::lock_guard<std::mutex> garde(s.verrou);
        for (size_t i = 0; i < runs.size(); i++) {
            // A pidfd turns readable when its process ends, so a command that has ended is dropped
            // without a kill, even past its deadline.
            const bool finie = fds[i].revents != 0;
            if (!finie && maintenant < runs[i].fin)
                continue;
            if (!finie)
                tuer_tout(runs[i]);
            close(runs[i].pidfd);
            // Matched by descriptor, since runs added after the copy must stay. The lock is held
            // from the close to the erase, so a new run given the same descriptor number cannot
            // enter the list in between and be erased with it.
            s.runs.erase(std::remove_if(s.runs.begin(), s.runs.end(),
                                        [&](const Surveillee &r) { return r.pidfd == runs[i].pidfd; }),
                         s.runs.end());
        }
    }
}

void surveiller_run(pid_t pid, unsigned duree)
{
    // Opened before lancer() returns the pid, thus before the caller can wait for it and free the
    // number for another process.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return;
    Surveillance &s = surveillance();
    std::lock_guard<std::mutex> garde(s.verrou);
    s.runs.push_back({pidfd, pid, Horloge::now() + std::chrono::seconds(duree)});
    if (!s.lancee) {
        std::thread(surveiller).detach();
        s.lancee = true;
    }
}

} // namespace

pid_t lancer(const std::string &programme, const Lancement &l)
{
    // Written by the parent before the fork, so the child finds the file complete.
    if (l.octets)
        ecrire(l.entree, *l.octets);
    std::vector<std::string> mots = l.prefixe;
    mots.push_back(programme);
    mots.insert(mots.end(), l.arguments.begin(), l.arguments.end());
    std::vector<char *> argv;
    // These pointers reach into the strings of `mots`, which must stay unchanged until the exec.
    for (std::string &m : mots)
        argv.push_back(&m[0]);
    argv.push_back(nullptr);
    // The leak checker cannot run under ptrace; the other checks can.
    std::string options_asan;
    if (!l.prefixe.empty()) {
        const char *asan = getenv("ASAN_OPTIONS");
        options_asan = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    }

    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves with _exit, so the exit handlers and buffered output it inherited from
        // the test are not run or written a second time. Status 126 means the setup failed, 127
        // that the exec did.
        if (!preparer_enfant(l))
            _exit(126);
        if (!options_asan.empty())
            setenv("ASAN_OPTIONS", options_asan.c_str(), 1);
        for (const std::string &v : l.variables_retirees)
            unsetenv(v.c_str());
        // Set last, these win over the removals and over the ASAN_OPTIONS above.
        for (const auto &v : l.variables)
            setenv(v.first.c_str(), v.second.c_str(), 1);
        // A pending alarm survives the exec, so it still bounds the program itself.
        alarm(l.duree_max);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0 && !l.prefixe.empty())
        surveiller_run(pid, l.duree_max);
    return pid;
}

int attendre_fin(pid_t pid)
{
    int statut = 0;
    if (pid < 0 || waitpid(pid, &statut, 0) != pid)
        return -1;
    // An exit with 3 gives 3; a death by SIGKILL, 9, gives 128 + 9 = 137.
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

Resultat executer(const std::string &programme, const Lancement &l)
{
    Resultat r;
    Lancement avec_tubes = l;
    // The pipes are closed at the exec: the program keeps only its streams.
    int tube_sortie[2] = {-1, -1}, tube_erreur[2] = {-1, -1};
    if ((l.fd_sortie < 0 && pipe2(tube_sortie, O_CLOEXEC) != 0) ||
        (l.fd_erreur < 0 && pipe2(tube_erreur, O_CLOEXEC) != 0))
        return r;
    if (l.fd_sortie < 0)
        avec_tubes.fd_sortie = tube_sortie[1];
    if (l.fd_erreur < 0)
        avec_tubes.fd_erreur = tube_erreur[1];
    const pid_t pid = lancer(programme, avec_tubes);
    // A pipe reaches its end only when each copy of its write end is closed, the parent's
    // included.
    for (int fd : {tube_sortie[1], tube_erreur[1]})
        if (fd >= 0)
            close(fd);
    // The child's copy of the read end goes at the exec, so after this close the program writes to
    // a pipe that nobody reads.
    if (l.sortie_fermee && tube_sortie[0] >= 0) {
        close(tube_sortie[0]);
        tube_sortie[0] = -1;
    }
    recueillir(tube_sortie[0], tube_erreur[0], &r.sortie, &r.erreur);
    // Waits only after collecting: a program blocked on a full pipe would never end.
    r.statut = attendre_fin(pid);
    return r;
}

pid_t lancer_sur_tubes(const std::string &programme, const Lancement &l, Tubes *t)
{
    // Closed at the exec: the program keeps only its streams.
    int e[2] = {-1, -1}, s[2] = {-1, -1}, r[2] = {-1, -1};
    pid_t pid = -1;
    if (pipe2(e, O_CLOEXEC) == 0 && pipe2(s, O_CLOEXEC) == 0 && pipe2(r, O_CLOEXEC) == 0) {
        Lancement sur_tubes = l;
        sur_tubes.fd_entree = e[0];
        sur_tubes.fd_sortie = s[1];
        sur_tubes.fd_erreur = r[1];
        // With a terminal set, preparer_enfant() would ignore the three pipes.
        sur_tubes.terminal = -1;
        pid = lancer(programme, sur_tubes);
    }
    for (int fd : {e[0], s[1], r[1]})
        if (fd >= 0)
            close(fd);
    if (pid < 0) {
        for (int fd : {e[1], s[0], r[0]})
            if (fd >= 0)
                close(fd);
        return -1;
    }
    *t = {e[1], s[0], r[0]};
    return pid;
}

Resultat terminer(pid_t pid, const Tubes &t, const std::function<void(int entree)> &ecrivain)
{
    Resultat r;
    // Writing needs its own thread: a program that fills its output pipe before reading all its
    // input would otherwise block, with the test blocked on the other side. Closing `entree` gives
    // the program its end of input.
    std::thread fil([&]() {
        ecrivain(t.entree);
        close(t.entree);
    });
    recueillir(t.sortie, t.erreur, &r.sortie, &r.erreur);
    fil.join();
    r.statut = attendre_fin(pid);
    return r;
}

Resultat terminer(pid_t pid, const Tubes &t, const std::string &octets)
{
    return terminer(pid, t, [&](int entree) {
        // A program that ends before reading all leaves the rest unwritten.
        for (size_t ecrit = 0; ecrit < octets.size();) {
            const ssize_t n = write(entree, octets.data() + ecrit, octets.size() - ecrit);
            if (n <= 0)
                break;
            ecrit += static_cast<size_t>(n);
        }
    });
}

ExecutionEnAttente::ExecutionEnAttente(const std::string &programme, const Lancement &l, const std::string &debut,
                                       const std::string &invite_)
    : invite(invite_)
{
    pid = lancer_sur_tubes(programme, l, &tubes);
    if (pid < 0)
        return;
    if (write(tubes.entree, debut.data(), debut.size()) != static_cast<ssize_t>(debut.size()))
        return;
    // The prompt is written before the program waits for its answer.
    char bloc[256];
    // The search covers all that was read, so a prompt split between two reads is still found.
    while (!prete()) {
        ssize_t n = read(tubes.sortie, bloc, sizeof bloc);
        if (n <= 0)
            break;
        lu.append(bloc, static_cast<size_t>(n));
    }
}

ExecutionEnAttente::~ExecutionEnAttente()
{
    if (pid < 0)
        return;
    // Closing the outputs too keeps the run from blocking on a full pipe while it is awaited.
    for (int fd : {tubes.entree, tubes.sortie, tubes.erreur})
        close(fd);
    attendre_fin(pid);
}

Resultat ExecutionEnAttente::finir(const std::string &reste)
{
    if (pid < 0)
        return Resultat();
    Resultat r = terminer(pid, tubes, reste);
    // Bytes already taken from the pipes are put back in front of what terminer() collected.
    r.sortie.insert(0, lu);
    r.erreur.insert(0, erreur_lue);
    // Tells the destructor that nothing is left to close or await; a second finir() returns an
    // empty result with status -1.
    pid = -1;
    return r;
}

bool ExecutionEnAttente::donner_et_guetter_erreur(const std::string &reste, const std::string &texte)
{
    if (pid < 0 || write(tubes.entree, reste.data(), reste.size()) != static_cast<ssize_t>(reste.size()))
        return false;
    // The run writes little on standard output meanwhile: its pipe holds it.
    char bloc[256];
    // Text read by an earlier call counts too. Standard input stays open here, so a run that wants
    // more input without writing `texte` keeps this loop waiting.
    while (erreur_lue.find(texte) == std::string::npos) {
        ssize_t n = read(tubes.erreur, bloc, sizeof bloc);
        if (n <= 0)
            return false;
        erreur_lue.append(bloc, static_cast<size_t>(n));
    }
    return true;
}
