/*
 * Makes one temporary tree per object and removes it at the end.
 */
#include "dossier_jetable.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

DossierJetable::DossierJetable()
{
    char modele[] = "/tmp/boutique-test-XXXXXX";
    if (!mkdtemp(modele))
        throw fs::filesystem_error("mkdtemp", modele, std::error_code(errno, std::generic_category()));
    racine = modele;
    fs::create_directories(donnee());
}

DossierJetable::~DossierJetable()
{
    // With an error code, a failed removal does not throw; an exception leaving a destructor would
    // end the program.
    std::error_code ignoree;
    fs::remove_all(racine, ignoree);
}

void DossierJetable::renouveler() const
{
    fs::remove_all(travail());
    fs::create_directories(donnee());
}
