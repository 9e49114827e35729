#include "inventaire.h"

#include <sys/stat.h>

#include "acl.h"
#include "fichiers_et_tubes.h"

namespace fs = std::filesystem;

const char MARQUE_DOSSIER[] = "<dossier>";
const char MARQUE_NON_ORDINAIRE[] = "<non ordinaire>";
const char NOM_VERROU[] = ".verrou";

namespace {

const std::string LIEN = "-> ";

// A lock file as a save makes it in a folder without an ACL: empty, one
// name, read and write for its owner, for its group only where its folder
// gives its group write, nothing for others, no ACL.
bool verrou_bien_fait(const fs::path &p)
{
    struct stat st, dossier;
    if (lstat(p.c_str(), &st) != 0 || stat(p.parent_path().c_str(), &dossier) != 0)
        return false;
    const mode_t bits = S_IRUSR | S_IWUSR | ((dossier.st_mode & S_IWGRP) ? S_IRGRP | S_IWGRP : 0);
    return S_ISREG(st.st_mode) && st.st_size == 0 && st.st_nlink == 1 && (st.st_mode & 07777) == bits &&
           acl_de(p).empty();
}

} // namespace

Inventaire inventaire(const fs::path &racine)
{
    Inventaire inv;
    if (!fs::exists(fs::symlink_status(racine)))
        return inv;
    for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it) {
        const std::string nom = it->path().lexically_relative(racine).string();
        if (it->path().filename() == NOM_VERROU && verrou_bien_fait(it->path()))
            continue;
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
