// Runs the fuzz target on each file given, or on each file of each folder
// given, so that the corpus replays as an ordinary test in every build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *octets, size_t taille);

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    std::vector<fs::path> entrees;
    for (int i = 1; i < argc; i++) {
        if (fs::is_directory(argv[i])) {
            for (const auto &e : fs::directory_iterator(argv[i]))
                if (e.is_regular_file())
                    entrees.push_back(e.path());
        } else {
            entrees.push_back(argv[i]);
        }
    }
    std::sort(entrees.begin(), entrees.end());
    if (entrees.empty()) {
        fprintf(stderr, "rejouer : aucune entrée à rejouer\n");
        return 1;
    }
    for (const fs::path &chemin : entrees) {
        std::ifstream f(chemin, std::ios::binary);
        if (!f) {
            fprintf(stderr, "rejouer : %s illisible\n", chemin.c_str());
            return 1;
        }
        std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        fprintf(stderr, "rejouer : %s\n", chemin.c_str());
        alarm(30); // a run that never ends fails the replay
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(octets.data()), octets.size());
        alarm(0);
    }
    fprintf(stderr, "rejouer : %zu entrées rejouées\n", entrees.size());
    return 0;
}
