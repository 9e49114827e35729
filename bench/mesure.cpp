// Measures long scripted sessions of the real program: each session is an
// answer file given on standard input, the output going to a file and then to
// a pipe. Beside each run of boutique it runs `cat` writing the same bytes and
// a floor (bench/plancher.cpp: the same bytes written from memory in 64 KiB
// blocks), and once the variant of boutique that writes every text at once;
// it reports median times, their ratios, write calls per MiB and peak
// resident memory, for growing session lengths.
//
// With --instructions it times nothing: it runs boutique once on each
// session type, of the middle length, under callgrind, and reports the
// instructions it executed. That count is exact and repeats from run to run
// whatever else loads the machine: it tells two builds apart where times
// stay in the noise.
//
// With --comparer P, another build of boutique is measured against it, each
// session type on its own: with --instructions, both counts and their
// difference; else the processor time of the longest session, output to
// /dev/null, the two programs run back to back N times (--repetitions, in
// turn first), with the median and quartiles of the N ratios. Consecutive
// runs see the same load of the machine, which their ratio cancels.
//
// Every run is pinned to one CPU, and so is this process, which reads the
// pipe: the program, `cat`, the floor and their reader share that CPU, so
// that the times of writer and reader add up and neither waits on a reader
// that another CPU runs late. The CPU is --processeur N, else the last one
// this process may use.
//
// Usage: mesure --boutique P --immediat P --init P --minimal P --lanceur P
//               --plancher P [--repetitions N] [--rapide] [--longues]
//               [--seance NOM]... [--instructions] [--comparer P]
//               [--processeur N]
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    std::string boutique, immediat, init, minimal, lanceur, plancher;
    std::string comparer; // another build of boutique, measured against it
    int repetitions = 5;
    bool rapide = false;
    bool longues = false;  // every session type at 10^4, 10^5 and 10^6 answers
    int processeur = -1;   // the CPU of every run; -1 for the last one allowed
    bool instructions = false;
    std::vector<std::string> seances; // the session types to run; all if empty
};

enum Sortie { VERS_FICHIER, VERS_TUBE, VERS_NUL };

// One run of a program.
struct Execution {
    double secondes = 0;
    double processeur = 0; // user and system time
    long rss_kio = 0;      // peak resident set
    long ecritures = 0;    // write system calls, all descriptors
    long long octets = 0;  // bytes on standard output
    int statut = -1;
};

// What a session measures: the median runs, the variant's single run.
struct Resultat {
    Execution boutique, cat, plancher, immediat;
};

[[noreturn]] void mourir(const char *quoi)
{
    fprintf(stderr, "mesure : %s : %s\n", quoi, strerror(errno));
    exit(2);
}

void ecrire_fichier(const std::string &chemin, const std::string &contenu)
{
    FILE *f = fopen(chemin.c_str(), "wb");
    if (!f || fwrite(contenu.data(), 1, contenu.size(), f) != contenu.size() || fclose(f) != 0)
        mourir(chemin.c_str());
}

std::string lire_fichier(const std::string &chemin)
{
    std::string contenu;
    FILE *f = fopen(chemin.c_str(), "rb");
    if (!f)
        mourir(chemin.c_str());
    char bloc[65536];
    size_t n;
    while ((n = fread(bloc, 1, sizeof bloc, f)) > 0)
        contenu.append(bloc, n);
    fclose(f);
    return contenu;
}

// The launcher that every run goes through (bench/lanceur.cpp).
std::string lanceur;

// The scratch folder of the whole run, removed on every way out: its
// outputs reach hundreds of MiB.
std::string racine_temporaire;

void nettoyer()
{
    if (racine_temporaire.empty())
        return;
    std::string commande = "rm -rf '" + racine_temporaire + "'";
    if (system(commande.c_str()) != 0)
        fprintf(stderr, "mesure : %s n'a pu être supprimé\n", racine_temporaire.c_str());
}

// Runs `argv` in `dossier` through the launcher, with standard input from
// `entree`, standard output to `sortie` (a new file) or to a pipe that this
// process drains, standard error to `dossier`/erreur.
Execution executer(const std::vector<std::string> &argv, const std::string &dossier, const std::string &entree,
                   Sortie mode, const std::string &sortie)
{
    int tube[2] = {-1, -1}, rapport[2];
    if ((mode == VERS_TUBE && pipe(tube) != 0) || pipe(rapport) != 0)
        mourir("pipe");
    // A new file each time: truncating the last run's output is no part of
    // the cost of this one.
    if (mode == VERS_FICHIER)
        unlink(sortie.c_str());
    Execution e;
    pid_t pid = fork();
    if (pid < 0)
        mourir("fork");
    if (pid == 0) {
        int in = open(entree.c_str(), O_RDONLY);
        int out = mode == VERS_TUBE  ? tube[1]
                  : mode == VERS_NUL ? open("/dev/null", O_WRONLY)
                                     : open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((dossier + "/erreur").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dossier.c_str()) != 0 || in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || dup2(rapport[1], 3) < 0)
            _exit(126);
        std::vector<char *> args;
        args.push_back(const_cast<char *>(lanceur.c_str()));
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(rapport[1]);
    if (mode == VERS_TUBE) {
        close(tube[1]);
        static char bloc[1 << 17];
        for (;;) {
            ssize_t n = read(tube[0], bloc, sizeof bloc);
            if (n > 0)
                e.octets += n;
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(tube[0]);
    }
    char ligne[128] = "";
    ssize_t n = read(rapport[0], ligne, sizeof ligne - 1);
    close(rapport[0]);
    int statut;
    while (waitpid(pid, &statut, 0) != pid)
        if (errno != EINTR)
            mourir("waitpid");
    if (n <= 0 || sscanf(ligne, "%lf %ld %ld %d %lf", &e.secondes, &e.rss_kio, &e.ecritures, &e.statut,
                         &e.processeur) != 5) {
        fprintf(stderr, "mesure : %s n'a pu être lancé\n", argv[0].c_str());
        exit(2);
    }
    if (mode == VERS_FICHIER) {
        struct stat st;
        e.octets = stat(sortie.c_str(), &st) == 0 ? st.st_size : 0;
    }
    return e;
}

// The shop every session starts from: a full catalogue of 100 articles, a few
// clients (number 4 with a suspended kitty, so that leaving asks nothing), and
// a manager password put in place by boutique-init.
struct Modele {
    std::string articles, clients, mdp;
};

Modele preparer_modele(const Options &o, const std::string &racine)
{
    Modele m;
    char ligne[128];
    for (int i = 0; i < 100; i++) {
        snprintf(ligne, sizeof ligne, "%d %.2f %.2f %.2f\n", 1000 + i, 0.25 + i % 7, 0.5 + i % 5, 1.99 + i);
        m.articles += ligne;
    }
    m.clients = "1 0.00 0\n2 12.50 0\n3 4.75 0\n4 30.00 1\n5 0.90 0\n";
    std::string dossier = racine + "/modele";
    if (mkdir(dossier.c_str(), 0755) != 0 || mkdir((dossier + "/donnee").c_str(), 0755) != 0)
        mourir(dossier.c_str());
    ecrire_fichier(dossier + "/mdp-entree", "secret\nsecret\n");
    Execution e = executer({o.init}, dossier, dossier + "/mdp-entree", VERS_FICHIER, dossier + "/sortie");
    if (e.statut != 0) {
        fprintf(stderr, "mesure : boutique-init a échoué (statut %d)\n", e.statut);
        exit(2);
    }
    m.mdp = lire_fichier(dossier + "/donnee/mdp.txt");
    return m;
}

// Every run finds the shop as the model has it: a run that saved must not
// change the next one's output.
void remettre_donnees(const Modele &m, const std::string &dossier)
{
    mkdir(dossier.c_str(), 0755);
    mkdir((dossier + "/donnee").c_str(), 0755);
    ecrire_fichier(dossier + "/donnee/articles.txt", m.articles);
    ecrire_fichier(dossier + "/donnee/client.txt", m.clients);
    ecrire_fichier(dossier + "/donnee/mdp.txt", m.mdp);
}

// ------------------------------------------------------------ sessions

// The client session of every measure: client 4, no budget, a volume and a
// load that the basket never reaches.
const char *const DEBUT_CLIENT = "2\n4\n0\n1000000\n1000000\n";
// The same client with a budget of 1 euro, a volume of 1 litre and a load of
// 1 kg: from the basket's second line on, every line of a recap passes all
// three, so that its warnings text is full and every later warning is left
// out.
const char *const DEBUT_CLIENT_LIMITE = "2\n4\n1\n1\n1\n1\n";

std::string seance_menu_zero(long n)
{
    std::string s = DEBUT_CLIENT;
    s.reserve(s.size() + 2 * static_cast<size_t>(n) + 2);
    for (long i = 0; i < n; i++)
        s += "0\n";
    return s + "9\n";
}

// 100 articles put in the basket, then `n` recaps each followed by a listing.
std::string seance_recaps(const char *debut, long n)
{
    std::string s = debut;
    for (int i = 0; i < 100; i++)
        s += "3\n" + std::to_string(1000 + i) + "\n1\n";
    for (long i = 0; i < n; i++)
        s += "1\n2\n";
    return s + "9\n";
}

std::string seance_panier(long n) { return seance_recaps(DEBUT_CLIENT, n); }

// The same recaps with their warnings on.
std::string seance_panier_averti(long n) { return seance_recaps(DEBUT_CLIENT_LIMITE, n); }

// The client lists the full catalogue `n` times.
std::string seance_catalogue(long n)
{
    std::string s = DEBUT_CLIENT;
    for (long i = 0; i < n; i++)
        s += "2\n";
    return s + "9\n";
}

// The manager lists the full catalogue `n` times.
std::string seance_responsable(long n)
{
    std::string s = "1\nsecret\n";
    for (long i = 0; i < n; i++)
        s += "1\n";
    return s + "12\n";
}

// The manager lists the register `n` times.
std::string seance_clients(long n)
{
    std::string s = "1\nsecret\n";
    for (long i = 0; i < n; i++)
        s += "4\n";
    return s + "12\n";
}

struct Sorte {
    const char *nom;
    std::string (*seance)(long);
    long tailles[3];
};

const Sorte sortes[] = {
    {"menu-0", seance_menu_zero, {10000, 100000, 1000000}},
    {"catalogue", seance_catalogue, {100, 1000, 10000}},
    {"panier", seance_panier, {100, 1000, 10000}},
    {"panier-averti", seance_panier_averti, {100, 1000, 10000}},
    {"responsable", seance_responsable, {100, 1000, 10000}},
    {"clients", seance_clients, {1000, 10000, 100000}},
};

bool choisie(const Options &o, const Sorte &s)
{
    return o.seances.empty() || std::find(o.seances.begin(), o.seances.end(), s.nom) != o.seances.end();
}

// Puts the model shop in `dossier` and the session of `n` answers in
// `dossier`/entree; returns its count of answers, one a line.
long preparer_seance(const Modele &m, const Sorte &s, long n, const std::string &dossier)
{
    remettre_donnees(m, dossier);
    std::string entree = s.seance(n);
    ecrire_fichier(dossier + "/entree", entree);
    long reponses = 0;
    for (char c : entree)
        reponses += c == '\n';
    return reponses;
}

// A run that did not reach the end of its session measured something else.
// To a pipe, the bytes counted stand for the end of the output.
void verifier_seance(const std::string &dossier, const Execution &e, const char *programme, Sortie mode)
{
    const std::string fin = "Au revoir !\n";
    bool complete = true;
    if (mode == VERS_FICHIER) {
        char queue[16] = "";
        FILE *f = fopen((dossier + "/sortie").c_str(), "rb");
        complete = f && fseek(f, -static_cast<long>(fin.size()), SEEK_END) == 0 &&
                   fread(queue, 1, fin.size(), f) == fin.size() && fin == queue;
        if (f)
            fclose(f);
    }
    std::string erreur = lire_fichier(dossier + "/erreur");
    if (e.statut != 0 || !complete || !erreur.empty()) {
        fprintf(stderr, "mesure : la séance de %s n'est pas allée au bout (statut %d) : %s\n", programme, e.statut,
                erreur.c_str());
        exit(2);
    }
}

// The run of median time, with the highest memory peak of them all.
Execution mediane(std::vector<Execution> runs)
{
    long rss = 0;
    for (const Execution &e : runs)
        rss = std::max(rss, e.rss_kio);
    std::sort(runs.begin(), runs.end(),
              [](const Execution &a, const Execution &b) { return a.secondes < b.secondes; });
    Execution m = runs[runs.size() / 2];
    m.rss_kio = rss;
    return m;
}

void verifier_octets(const char *programme, const Execution &e, long long attendus)
{
    if (e.octets != attendus) {
        fprintf(stderr, "mesure : %s a écrit %lld octets au lieu de %lld\n", programme, e.octets, attendus);
        exit(2);
    }
}

Resultat mesurer(const Options &o, const Modele &m, const std::string &dossier, Sortie mode)
{
    const std::string sortie = dossier + "/sortie", entree = dossier + "/entree";
    // The reference bytes, from a first run of boutique to a file.
    const std::string copie = dossier + "/sortie-boutique";
    remettre_donnees(m, dossier);
    Execution e = executer({o.boutique}, dossier, entree, VERS_FICHIER, sortie);
    verifier_seance(dossier, e, "boutique", VERS_FICHIER);
    if (rename(sortie.c_str(), copie.c_str()) != 0)
        mourir("rename");
    const long long octets = e.octets;

    // The three programs in turn, so that a slow spell of the machine falls
    // on all of them.
    std::vector<Execution> boutique, cat, plancher;
    for (int i = 0; i < o.repetitions; i++) {
        remettre_donnees(m, dossier);
        e = executer({o.boutique}, dossier, entree, mode, sortie);
        verifier_seance(dossier, e, "boutique", mode);
        verifier_octets("boutique", e, octets);
        boutique.push_back(e);

        e = executer({"cat", copie}, dossier, "/dev/null", mode, sortie);
        verifier_octets("cat", e, octets);
        cat.push_back(e);

        // The floor times its writes itself, on its standard error.
        e = executer({o.plancher, copie}, dossier, "/dev/null", mode, sortie);
        verifier_octets("le plancher", e, octets);
        if (e.statut != 0 || sscanf(lire_fichier(dossier + "/erreur").c_str(), "%lf", &e.secondes) != 1) {
            fprintf(stderr, "mesure : le plancher a échoué (statut %d)\n", e.statut);
            exit(2);
        }
        plancher.push_back(e);
    }
    Resultat r;
    r.boutique = mediane(boutique);
    r.cat = mediane(cat);
    r.plancher = mediane(plancher);

    // The variant without the buffer is slow: one run shows it, but for
    // the long sessions of --longues, where it would take minutes.
    if (!o.longues) {
        remettre_donnees(m, dossier);
        r.immediat = executer({o.immediat}, dossier, entree, mode, sortie);
        verifier_seance(dossier, r.immediat, "la variante sans tampon", mode);
        verifier_octets("la variante sans tampon", r.immediat, octets);
    }

    unlink(copie.c_str());
    unlink(sortie.c_str());
    return r;
}

double par_mio(long ecritures, long long octets)
{
    return octets > 0 ? static_cast<double>(ecritures) * 1048576.0 / static_cast<double>(octets) : 0;
}

void entete()
{
    printf("%-13s %8s %-7s %7s | %8s %8s %8s | %6s %6s %6s | %8s %9s %7s | %8s %6s\n", "séance", "réponses", "sortie",
           "Mio", "boutique", "cat", "plancher", "÷cat", "÷plan.", "cat÷pl", "µs/rép.", "write/Mio", "RSS Kio",
           "sans tp", "÷cat");
}

void ligne(const char *nom, long n, Sortie mode, const Resultat &r, long reponses)
{
    const Execution &b = r.boutique, &c = r.cat, &p = r.plancher, &i = r.immediat;
    printf("%-13s %8ld %-7s %7.1f | %7.4fs %7.4fs %7.4fs | %6.2f %6.2f %6.2f | %8.3f %9.1f %7ld | ", nom, n,
           mode == VERS_FICHIER ? "fichier" : "tube", static_cast<double>(b.octets) / 1048576.0, b.secondes,
           c.secondes, p.secondes, b.secondes / c.secondes, b.secondes / p.secondes, c.secondes / p.secondes,
           b.secondes * 1e6 / static_cast<double>(reponses), par_mio(b.ecritures, b.octets), b.rss_kio);
    // The variant does not run in the long sessions of --longues.
    if (i.statut == -1)
        printf("%8s %6s\n", "—", "—");
    else
        printf("%7.3fs %6.1f\n", i.secondes, i.secondes / c.secondes);
    fflush(stdout);
}

// A copy of `programme` at `chemin`, ready to run. The programs compared run
// from paths of one length: the path moves the stack, hence the alignment of
// the texts on it, and with it the instructions that strlen or memcpy take.
void copier_programme(const std::string &programme, const std::string &chemin)
{
    ecrire_fichier(chemin, lire_fichier(programme));
    if (chmod(chemin.c_str(), 0755) != 0)
        mourir(chemin.c_str());
}

// The instructions of one run of `programme`, from callgrind's totals line.
long long instructions(const std::string &programme, const std::string &dossier)
{
    const std::string profil = dossier + "/callgrind";
    Execution e = executer({"valgrind", "--tool=callgrind", "--log-file=/dev/null", "--callgrind-out-file=" + profil,
                            programme},
                           dossier, dossier + "/entree", VERS_FICHIER, dossier + "/sortie");
    verifier_seance(dossier, e, "boutique sous callgrind", VERS_FICHIER);
    long long total = -1;
    FILE *f = fopen(profil.c_str(), "r");
    char ligne[256];
    while (f && fgets(ligne, sizeof ligne, f))
        if (sscanf(ligne, "totals: %lld", &total) == 1 || sscanf(ligne, "summary: %lld", &total) == 1)
            break;
    if (f)
        fclose(f);
    unlink(profil.c_str());
    if (total < 0) {
        fprintf(stderr, "mesure : callgrind n'a pas donné de total (valgrind est-il installé ?)\n");
        exit(2);
    }
    return total;
}

double ecart(double de, double a) { return (a / de - 1) * 100; }

// The instructions of boutique (and of the build compared) on each session
// type, of the middle length.
void compter_instructions(const Options &o, const Modele &m, const std::string &racine, long diviseur,
                          const std::string programmes[2])
{
    printf("Instructions exécutées (callgrind), un passage par séance%s.\n\n",
           o.comparer.empty() ? "" : " ; écart : l'autre construction par rapport à boutique");
    printf("%-14s %8s %14s %12s", "séance", "réponses", "instructions", "par réponse");
    if (!o.comparer.empty())
        printf(" %14s %8s", "autre", "écart");
    printf("\n");
    for (const Sorte &s : sortes) {
        if (!choisie(o, s))
            continue;
        std::string dossier = racine + "/" + s.nom;
        long n = s.tailles[1] / diviseur;
        long reponses = preparer_seance(m, s, n, dossier);
        long long total = instructions(programmes[0], dossier);
        printf("%-14s %8ld %14lld %12.1f", s.nom, n, total, static_cast<double>(total) / static_cast<double>(reponses));
        if (!o.comparer.empty()) {
            remettre_donnees(m, dossier);
            long long autre = instructions(programmes[1], dossier);
            printf(" %14lld %+7.1f%%", autre, ecart(static_cast<double>(total), static_cast<double>(autre)));
        }
        printf("\n");
        fflush(stdout);
    }
}

// The processor time of one run of the session in `dossier`, to /dev/null.
double temps_processeur(const Modele &m, const std::string &programme, const std::string &dossier)
{
    remettre_donnees(m, dossier);
    Execution e = executer({programme}, dossier, dossier + "/entree", VERS_NUL, "");
    verifier_seance(dossier, e, programme.c_str(), VERS_NUL);
    return e.processeur;
}

double quantile(const std::vector<double> &tries, double q)
{
    return tries[static_cast<size_t>(q * static_cast<double>(tries.size() - 1) + 0.5)];
}

// The two builds timed in pairs on the longest session of each type.
void comparer_temps(const Options &o, const Modele &m, const std::string &racine, long diviseur,
                    const std::string programmes[2])
{
    printf("Temps processeur, sortie vers /dev/null, %d paires de passages consécutifs ; écart : l'autre "
           "construction par rapport à boutique, médiane [quartiles] des rapports.\n\n",
           o.repetitions);
    printf("%-14s %8s %10s %10s %8s %18s\n", "séance", "réponses", "boutique", "autre", "écart", "quartiles");
    for (const Sorte &s : sortes) {
        if (!choisie(o, s))
            continue;
        std::string dossier = racine + "/" + s.nom;
        long n = s.tailles[2] / diviseur;
        preparer_seance(m, s, n, dossier);
        std::vector<double> temps[2], rapports;
        for (int i = 0; i < o.repetitions; i++) {
            double t[2];
            // Each program first in turn, so that neither always follows.
            int premier = i % 2;
            t[premier] = temps_processeur(m, programmes[premier], dossier);
            t[1 - premier] = temps_processeur(m, programmes[1 - premier], dossier);
            temps[0].push_back(t[0]);
            temps[1].push_back(t[1]);
            rapports.push_back(t[0] > 0 ? t[1] / t[0] : 1);
        }
        for (std::vector<double> *v : {&temps[0], &temps[1], &rapports})
            std::sort(v->begin(), v->end());
        printf("%-14s %8ld %8.1fms %8.1fms %+7.1f%% [%+6.1f%%, %+6.1f%%]\n", s.nom, n,
               quantile(temps[0], 0.5) * 1e3, quantile(temps[1], 0.5) * 1e3, (quantile(rapports, 0.5) - 1) * 100,
               (quantile(rapports, 0.25) - 1) * 100, (quantile(rapports, 0.75) - 1) * 100);
        fflush(stdout);
    }
}

// Pins this process, and so every process it starts, to one CPU; returns it.
int epingler(int processeur)
{
    cpu_set_t permis;
    if (sched_getaffinity(0, sizeof permis, &permis) != 0)
        mourir("sched_getaffinity");
    if (processeur < 0)
        for (int c = CPU_SETSIZE - 1; c >= 0 && processeur < 0; c--)
            if (CPU_ISSET(c, &permis))
                processeur = c;
    if (processeur >= CPU_SETSIZE || !CPU_ISSET(processeur, &permis)) {
        fprintf(stderr, "mesure : le processeur %d n'est pas permis ; permis :", processeur);
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &permis))
                fprintf(stderr, " %d", c);
        fprintf(stderr, "\n");
        exit(2);
    }
    cpu_set_t un;
    CPU_ZERO(&un);
    CPU_SET(processeur, &un);
    if (sched_setaffinity(0, sizeof un, &un) != 0)
        mourir("sched_setaffinity");
    return processeur;
}

// The goals of a long session, against `cat` writing the same bytes.
const double OBJECTIF_TUBE = 1.2, OBJECTIF_FICHIER = 2.0;
// The cost per answer may grow by this much from the shortest session of
// 10^4 answers or more to the longest.
const double OBJECTIF_CROISSANCE = 0.10;
// Memory above the minimal C++ program, in KiB.
const long OBJECTIF_MEMOIRE = 1024;

const char *atteint(bool oui) { return oui ? "atteint" : "MANQUÉ"; }

Options lire_options(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto valeur = [&]() -> std::string {
            if (i + 1 >= argc) {
                fprintf(stderr, "mesure : %s attend une valeur\n", a.c_str());
                exit(2);
            }
            return argv[++i];
        };
        // A whole number of 0 or more, or -2 where it is not one (refused below).
        auto nombre = [&]() -> int {
            const std::string v = valeur();
            char *fin = nullptr;
            errno = 0;
            const long n = strtol(v.c_str(), &fin, 10);
            return v.empty() || *fin != '\0' || errno != 0 || n < 0 || n > INT_MAX ? -2 : static_cast<int>(n);
        };
        if (a == "--boutique")
            o.boutique = valeur();
        else if (a == "--immediat")
            o.immediat = valeur();
        else if (a == "--init")
            o.init = valeur();
        else if (a == "--minimal")
            o.minimal = valeur();
        else if (a == "--lanceur")
            o.lanceur = valeur();
        else if (a == "--plancher")
            o.plancher = valeur();
        else if (a == "--repetitions")
            o.repetitions = nombre();
        else if (a == "--rapide")
            o.rapide = true;
        else if (a == "--longues")
            o.longues = true;
        else if (a == "--processeur")
            o.processeur = nombre();
        else if (a == "--seance")
            o.seances.push_back(valeur());
        else if (a == "--instructions")
            o.instructions = true;
        else if (a == "--comparer")
            o.comparer = valeur();
        else {
            fprintf(stderr, "mesure : option inconnue %s\n", a.c_str());
            exit(2);
        }
    }
    if (o.boutique.empty() || o.immediat.empty() || o.init.empty() || o.minimal.empty() || o.lanceur.empty() ||
        o.plancher.empty() || o.repetitions < 1 || o.processeur < -1) {
        fprintf(stderr, "usage : mesure --boutique P --immediat P --init P --minimal P --lanceur P --plancher P"
                        " [--repetitions N] [--rapide] [--longues] [--seance NOM]... [--instructions]"
                        " [--comparer P] [--processeur N]\n");
        exit(2);
    }
    // The programs run in the shop directories: their paths must not depend
    // on the working directory.
    for (std::string *p : {&o.boutique, &o.immediat, &o.init, &o.minimal, &o.lanceur, &o.plancher, &o.comparer}) {
        if (p->empty())
            continue;
        char *absolu = realpath(p->c_str(), nullptr);
        if (!absolu)
            mourir(p->c_str());
        *p = absolu;
        free(absolu);
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = lire_options(argc, argv);
    lanceur = o.lanceur;
    const int processeur = epingler(o.processeur);
    const char *tmp = getenv("TMPDIR");
    std::string modele_racine = std::string(tmp && *tmp ? tmp : "/tmp") + "/boutique-mesure-XXXXXX";
    if (!mkdtemp(&modele_racine[0]))
        mourir("mkdtemp");
    const std::string racine = modele_racine;
    racine_temporaire = racine;
    atexit(nettoyer);
    Modele m = preparer_modele(o, racine);

    const long diviseur = o.rapide ? 100 : 1;
    if (o.instructions || !o.comparer.empty()) {
        const std::string programmes[2] = {racine + "/programme-1", racine + "/programme-2"};
        copier_programme(o.boutique, programmes[0]);
        if (!o.comparer.empty())
            copier_programme(o.comparer, programmes[1]);
        if (o.instructions)
            compter_instructions(o, m, racine, diviseur, programmes);
        else
            comparer_temps(o, m, racine, diviseur, programmes);
        return 0;
    }

    // The floor of memory: a C++ program that prints one line.
    std::vector<Execution> minimaux;
    ecrire_fichier(racine + "/vide", "");
    for (int i = 0; i < o.repetitions; i++)
        minimaux.push_back(executer({o.minimal}, racine, racine + "/vide", VERS_FICHIER, racine + "/ligne"));
    Execution minimal = mediane(minimaux);
    printf("Programme minimal (une ligne) : RSS max %ld Kio. Temps : médianes de %d passages, en alternance, "
           "tout sur le processeur %d (lecteur du tube compris).\n",
           minimal.rss_kio, o.repetitions, processeur);
    printf("plancher : les mêmes octets écrits de la mémoire par write(2), blocs de 64 Kio (écritures seules).\n");
    printf("sans tp : le même programme, construit pour écrire chaque texte aussitôt (un passage).\n\n");
    entete();

    long rss_max = 0;
    std::vector<std::string> bilan;
    for (const Sorte &s : sortes) {
        if (!choisie(o, s))
            continue;
        std::string dossier = racine + "/" + s.nom;
        Resultat dernier[2];
        std::string cout_par_reponse;
        // The cost per answer (pipe) of the shortest session of 10^4
        // answers or more, and of the longest.
        double cout_premier = 0, cout_dernier = 0;
        const long longues[3] = {10000, 100000, 1000000};
        for (long t : o.longues ? longues : s.tailles) {
            long n = t / diviseur;
            long reponses = preparer_seance(m, s, n, dossier);
            for (Sortie mode : {VERS_FICHIER, VERS_TUBE}) {
                Resultat r = mesurer(o, m, dossier, mode);
                ligne(s.nom, n, mode, r, reponses);
                rss_max = std::max(rss_max, r.boutique.rss_kio);
                dernier[mode] = r;
            }
            double cout = dernier[VERS_TUBE].boutique.secondes * 1e6 / static_cast<double>(reponses);
            char cout_texte[32];
            snprintf(cout_texte, sizeof cout_texte, "%s%.3f", cout_par_reponse.empty() ? "" : ", ", cout);
            cout_par_reponse += cout_texte;
            if (n >= 10000 && cout_premier == 0)
                cout_premier = cout;
            cout_dernier = cout;
        }
        const Resultat &f = dernier[VERS_FICHIER], &p = dernier[VERS_TUBE];
        double tube = p.boutique.secondes / p.cat.secondes, fichier = f.boutique.secondes / f.cat.secondes;
        // At most one write in 64 KiB of output, the saves' few writes
        // aside: the longest session to a file.
        double blocs = static_cast<double>(f.boutique.octets) / 65536.0;
        bool ecritures = static_cast<double>(f.boutique.ecritures) <= blocs + 1 + 8;
        char texte[768], croissance[96] = "croissance du coût par réponse : une seule séance de 10^4 réponses ou plus";
        if (cout_premier > 0 && cout_dernier != cout_premier) {
            double c = cout_dernier / cout_premier - 1;
            snprintf(croissance, sizeof croissance, "coût par réponse %+.0f %% (objectif %+.0f %% au plus) %s",
                     c * 100, OBJECTIF_CROISSANCE * 100, atteint(c <= OBJECTIF_CROISSANCE));
        }
        snprintf(texte, sizeof texte,
                 "%-13s tube %5.2f × cat, %5.2f × plancher ; fichier %5.2f × cat, %5.2f × plancher ; "
                 "µs par réponse (tube) : %s\n"
                 "%-13s objectifs : tube ≤ %.1f × cat %s ; fichier ≤ %.1f × cat %s ; %s ; "
                 "%ld write pour %.0f blocs de 64 Kio %s",
                 s.nom, tube, p.boutique.secondes / p.plancher.secondes, fichier,
                 f.boutique.secondes / f.plancher.secondes, cout_par_reponse.c_str(), "", OBJECTIF_TUBE,
                 atteint(tube <= OBJECTIF_TUBE), OBJECTIF_FICHIER, atteint(fichier <= OBJECTIF_FICHIER), croissance,
                 f.boutique.ecritures, blocs, atteint(ecritures));
        bilan.push_back(texte);
    }
    printf("\nPlus longues séances :\n");
    for (const std::string &b : bilan)
        printf("  %s\n", b.c_str());
    long au_dessus = rss_max - minimal.rss_kio;
    printf("  RSS max de boutique %ld Kio, soit %+ld Kio au-dessus du programme minimal (objectif : %ld au plus) %s\n",
           rss_max, au_dessus, OBJECTIF_MEMOIRE, atteint(au_dessus <= OBJECTIF_MEMOIRE));
    return 0;
}
