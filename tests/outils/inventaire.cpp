/*
 * Turns a folder tree into a map from relative path to content, and builds a tree back from such a
 * map. The marks written by inventaire are what poser reads to choose between folder, link and
 * file, so both must agree on them.
 */
#include "inventaire.h"

#include "fichiers_et_tubes.h"

namespace fs = std::filesystem;

const char MARQUE_DOSSIER[] = "<dossier>";
const char MARQUE_NON_ORDINAIRE[] = "<non ordinaire>";

namespace {

const std::string LIEN = "-> ";

} // namespace

Inventaire inventaire(const fs::path &racine)
{
    Inventaire inv;
    if (!fs::exists(fs::symlink_status(racine)))
        return inv;
    for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it) {
        const std::string nom = it->path().lexically_relative(racine).string();
        // Tested first, because is_directory follows links and would take a link to a folder for a
        // folder.
        if (it->is_symlink())
            inv[nom] = LIEN + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            inv[nom] = MARQUE_DOSSIER;
        else if (!it->is_regular_file())
            inv[nom] = MARQUE_NON_ORDINAIRE;
        else
            inv[nom] = lire(it->path());
    }
    return inv;
}

// The map's order puts a folder before what it holds.
void poser(const fs::path &racine, const Inventaire &inv)
{
    // What the folder already holds stays: files of the same name are overwritten, but an existing
    // name makes create_symlink throw.
    fs::create_directories(racine);
    for (const auto &f : inv) {
        if (f.second == MARQUE_DOSSIER)
            fs::create_directories(racine / f.first);
        else if (f.second == MARQUE_NON_ORDINAIRE)
            continue;
        else if (f.second.compare(0, LIEN.size(), LIEN) == 0)
            fs::create_symlink(f.second.substr(LIEN.size()), racine / f.first);
        else
            ecrire(racine / f.first, f.second);
    }
}
