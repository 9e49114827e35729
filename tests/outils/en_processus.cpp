/*
 * Plays one run inside the calling process: standard input is a memory file filled beforehand, and
 * the two outputs go to memory files read back after the run. The working folder and the console
 * are put back before the descriptors are closed.
 */
#include "en_processus.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "app/execution.h"
#include "app/io/console.h"
#include "app/io/ecriture.h"
#include "app/io/sortie.h"
#include "main.h"

namespace {

bool lire_tout(int fd, std::string *texte)
{
    texte->clear();
    return lire_du_debut(fd, [texte](const char *octets, size_t taille) {
        texte->append(octets, taille);
        return true;
    });
}

// Closes the descriptors that are open, errno kept.
void fermer(int a, int b, int c)
{
    const int cause = errno;
    for (int fd : {a, b, c})
        if (fd >= 0)
            close(fd);
    errno = cause;
}

} // namespace

bool jouer_en_processus(const char *dossier, const std::string &entree, Seance *s)
{
    const int retour = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (retour < 0)
        return false;
    if (chdir(dossier) != 0) {
        fermer(retour, -1, -1);
        return false;
    }
    const int in = memfd_create("entree", MFD_CLOEXEC), out = memfd_create("sortie", MFD_CLOEXEC),
              err = memfd_create("erreur", MFD_CLOEXEC);
    // Writing leaves the offset at the end, so without the rewind the run would find its input
    // empty.
    bool prets = in >= 0 && out >= 0 && err >= 0 && ecrire_ou_echouer(in, entree.data(), entree.size()) &&
                 lseek(in, 0, SEEK_SET) == 0;
    if (prets) {
        commencer_execution(in, out, err);
        s->statut = boutique();
        sortie_vider();
        // Comes before fermer(), so that the console is off these descriptors when they are
        // closed.
        console_ouvrir(0, 1, 2);
        prets = lire_tout(out, &s->sortie) && lire_tout(err, &s->erreur);
    }
    const bool revenu = fchdir(retour) == 0;
    fermer(in, out, err);
    fermer(retour, -1, -1);
    return prets && revenu;
}
