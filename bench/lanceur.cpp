// Runs one program, its standard streams inherited, and reports on
// descriptor 3 one line: wall time in seconds, peak resident memory in KiB,
// write calls, exit status and processor time (user and system) in seconds. The measures start every program through this
// small process: a child's peak memory counts the copy of its parent made at
// fork, and the copy of this process is far below any program measured.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double maintenant(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The write calls of a process that has ended and is not yet reaped.
static long ecritures(pid_t pid)
{
    char chemin[64];
    snprintf(chemin, sizeof chemin, "/proc/%d/io", static_cast<int>(pid));
    FILE *f = fopen(chemin, "r");
    if (!f)
        return -1;
    char ligne[128];
    long syscw = -1;
    while (fgets(ligne, sizeof ligne, f))
        if (sscanf(ligne, "syscw: %ld", &syscw) == 1)
            break;
    fclose(f);
    return syscw;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage : lanceur PROGRAMME [ARGUMENTS...] (rapport sur le descripteur 3)\n");
        return 2;
    }
    double debut = maintenant();
    pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        close(3);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    }
    long n = ecritures(pid);
    int statut;
    struct rusage usage;
    while (wait4(pid, &statut, 0, &usage) != pid) {
    }
    double duree = maintenant() - debut;
    int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    double processeur = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    dprintf(3, "%.6f %ld %ld %d %.6f\n", duree, usage.ru_maxrss, n, code, processeur);
    return 0;
}
