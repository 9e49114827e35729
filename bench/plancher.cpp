// The floor of the measures: the bytes of a session's output, already in
// memory, written to standard output with write(2) in 64 KiB blocks, as the
// program's buffer writes them. What any program that prints these bytes
// must at least pay. The file is read first; only the writes are timed, and
// their time in seconds goes to standard error.
//
// Usage: plancher FICHIER
#include <cerrno>
#include <cstdio>
#include <string>
#include <time.h>
#include <unistd.h>

static double maintenant(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage : plancher FICHIER\n");
        return 2;
    }
    std::string octets;
    FILE *f = fopen(argv[1], "rb");
    if (!f)
        return 2;
    char bloc[65536];
    size_t n;
    while ((n = fread(bloc, 1, sizeof bloc, f)) > 0)
        octets.append(bloc, n);
    fclose(f);

    double debut = maintenant();
    for (size_t pos = 0; pos < octets.size();) {
        size_t taille = octets.size() - pos < sizeof bloc ? octets.size() - pos : sizeof bloc;
        ssize_t ecrit = write(1, octets.data() + pos, taille);
        if (ecrit < 0 && errno == EINTR)
            continue;
        if (ecrit <= 0)
            return 1;
        pos += static_cast<size_t>(ecrit);
    }
    fprintf(stderr, "%.6f\n", maintenant() - debut);
    return 0;
}
