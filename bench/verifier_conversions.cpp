// Checks the program's number conversions against snprintf on every input
// they can have: %.2f on all 2^32 float bit patterns (finite or not, both
// zeros, both signs of NaN), %d on all 2^32 ints. Run once in a while, after
// any change to the conversions (a few minutes on several cores):
//
//   verifier_conversions [--fils N] [--reels-seulement | --entiers-seulement]
//
// Prints the first differences, the count checked and exits 1 if any.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/io/conversions.h"

namespace {

std::atomic<uint64_t> differences{0};
std::mutex verrou;

void signaler(const char *quoi, uint32_t motif, const char *attendu, const char *obtenu)
{
    if (differences.fetch_add(1) < 20) {
        std::lock_guard<std::mutex> garde(verrou);
        fprintf(stderr, "%s 0x%08" PRIx32 " : printf « %s », programme « %s »\n", quoi, motif, attendu, obtenu);
    }
}

// Every bit pattern of [debut, fin), as a float and as an int.
void verifier_tranche(uint64_t debut, uint64_t fin, bool reels, bool entiers)
{
    char attendu[64], obtenu[TAILLE_CONVERSION + 1];
    for (uint64_t i = debut; i < fin; i++) {
        uint32_t motif = static_cast<uint32_t>(i);
        if (reels) {
            float f;
            memcpy(&f, &motif, sizeof f);
            int n = snprintf(attendu, sizeof attendu, "%.2f", static_cast<double>(f));
            char *bout = convertir_reel(obtenu, f);
            *bout = '\0';
            if (n != bout - obtenu || memcmp(attendu, obtenu, static_cast<size_t>(n)) != 0)
                signaler("réel", motif, attendu, obtenu);
        }
        if (entiers) {
            int v;
            memcpy(&v, &motif, sizeof v);
            int n = snprintf(attendu, sizeof attendu, "%d", v);
            char *bout = convertir_entier(obtenu, v);
            *bout = '\0';
            if (n != bout - obtenu || memcmp(attendu, obtenu, static_cast<size_t>(n)) != 0)
                signaler("entier", motif, attendu, obtenu);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    unsigned fils = std::thread::hardware_concurrency() / 2;
    bool reels = true, entiers = true;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--fils") == 0 && i + 1 < argc)
            fils = static_cast<unsigned>(atoi(argv[++i]));
        else if (strcmp(argv[i], "--reels-seulement") == 0)
            entiers = false;
        else if (strcmp(argv[i], "--entiers-seulement") == 0)
            reels = false;
        else {
            fprintf(stderr, "usage : verifier_conversions [--fils N] [--reels-seulement | --entiers-seulement]\n");
            return 2;
        }
    }
    if (fils < 1)
        fils = 1;
    // Small slices handed out in turn, so that the slow ones (the largest
    // floats, whose 39 digits printf works out one by one) are shared.
    const uint64_t TOTAL = 1ull << 32, TRANCHE = 1ull << 20;
    std::atomic<uint64_t> suivante{0};
    std::vector<std::thread> travailleurs;
    for (unsigned t = 0; t < fils; t++)
        travailleurs.emplace_back([&] {
            for (uint64_t d; (d = suivante.fetch_add(TRANCHE)) < TOTAL;)
                verifier_tranche(d, d + TRANCHE, reels, entiers);
        });
    for (std::thread &t : travailleurs)
        t.join();
    printf("%s%s%s : 2^32 motifs vérifiés, %" PRIu64 " différence(s).\n", reels ? "%.2f des float" : "",
           reels && entiers ? " et " : "", entiers ? "%d des int" : "", differences.load());
    return differences.load() == 0 ? 0 : 1;
}
