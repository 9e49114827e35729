// A scratch folder for one test: a fresh temporary directory, removed with
// all it holds at the end of its scope. The program runs in travail(), which
// holds donnee/; the harness keeps its own files (standard input, traces)
// beside it in chemin(), out of the program's sight.
#ifndef BOUTIQUE_TESTS_DOSSIER_JETABLE_H
#define BOUTIQUE_TESTS_DOSSIER_JETABLE_H

#include <filesystem>

class DossierJetable {
public:
    // Throws when the directory cannot be made.
    DossierJetable();
    ~DossierJetable();
    DossierJetable(const DossierJetable &) = delete;
    DossierJetable &operator=(const DossierJetable &) = delete;

    const std::filesystem::path &chemin() const { return racine; }
    std::filesystem::path travail() const { return racine / "travail"; }
    std::filesystem::path donnee() const { return travail() / "donnee"; }
    // Empties the working directory, but for an empty donnee/.
    void renouveler() const;

private:
    std::filesystem::path racine;
};

#endif
