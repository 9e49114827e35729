#include "fichier.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static std::string dossier_de(const char *chemin)
{
    const char *barre = strrchr(chemin, '/');
    return barre ? std::string(chemin, static_cast<size_t>(barre - chemin)) : std::string(".");
}

// Creates a temporary file beside `chemin`, named after it and starting with
// a dot, so that no load ever takes it for a data file.
static int creer_temporaire(const char *chemin, std::string *nom, mode_t mode)
{
    static unsigned compteur = 0;
    const char *barre = strrchr(chemin, '/');
    std::string base = barre ? barre + 1 : chemin;
    for (int essai = 0; essai < 100; essai++) {
        char suffixe[64];
        snprintf(suffixe, sizeof suffixe, ".tmp.%ld.%u", static_cast<long>(getpid()), compteur++);
        *nom = dossier_de(chemin) + "/." + base + suffixe;
        int fd = open(nom->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

static bool ecrire_tout(int fd, const char *octets, size_t taille)
{
    while (taille > 0) {
        ssize_t n = write(fd, octets, taille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        octets += n;
        taille -= static_cast<size_t>(n);
    }
    return true;
}

// The mode bits the new file must end with; false for a plain create.
static bool mode_final(const char *chemin, int mode, mode_t *bits)
{
    if (mode != MODE_HERITE) {
        *bits = static_cast<mode_t>(mode);
        return true;
    }
    struct stat st;
    if (stat(chemin, &st) == 0 && S_ISREG(st.st_mode)) {
        *bits = st.st_mode & 07777;
        return true;
    }
    return false;
}

int ecrire_fichier_atomique(const char *chemin, const char *octets, size_t taille, int mode)
{
    mode_t bits = 0666;
    bool imposer = mode_final(chemin, mode, &bits);
    std::string temporaire;
    int fd = creer_temporaire(chemin, &temporaire, imposer ? (bits & 0600) : 0666);
    if (fd < 0)
        return -1;
    bool ok = (!imposer || fchmod(fd, bits) == 0) && ecrire_tout(fd, octets, taille) && fsync(fd) == 0;
    int cause = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (ok && rename(temporaire.c_str(), chemin) != 0) {
        ok = false;
        cause = errno;
    }
    if (!ok) {
        unlink(temporaire.c_str());
        errno = cause;
        return -1;
    }
    // The rename is done; syncing the directory makes it last over a crash.
    int dossier = open(dossier_de(chemin).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier >= 0) {
        fsync(dossier);
        close(dossier);
    }
    return 0;
}

int lire_fichier_entier(const char *chemin, std::string *contenu)
{
    contenu->clear();
    int fd = open(chemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char bloc[65536];
    for (;;) {
        ssize_t n = read(fd, bloc, sizeof bloc);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int cause = errno;
            close(fd);
            contenu->clear();
            errno = cause;
            return -1;
        }
        if (n == 0)
            break;
        contenu->append(bloc, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

// ------------------------------------------------------------ record loader

bool ouvrir_donnees(FichierDonnees *f, const char *chemin)
{
    f->chemin = chemin;
    f->etat = CHARGEMENT_EN_COURS;
    lecteur_sur_memoire(&f->lecteur, "", 0);
    if (lire_fichier_entier(chemin, &f->lecteur.tampon) != 0) {
        erreur("fopen: %s\n", strerror(errno));
        return false;
    }
    return true;
}

bool lire_enregistrement(FichierDonnees *f, const char *champs, int *entiers, float *reels)
{
    if (!lecteur_sauter_blancs(&f->lecteur)) {
        f->etat = CHARGEMENT_COMPLET;
        return false;
    }
    for (const char *c = champs; *c; c++) {
        Lecture r = *c == 'd' ? lecteur_entier(&f->lecteur, entiers++) : lecteur_flottant(&f->lecteur, reels++);
        if (r != LECTURE_OK) {
            f->etat = CHARGEMENT_ARRETE;
            return false;
        }
    }
    return true;
}

void signaler_plein(FichierDonnees *f)
{
    erreur("Tableau plein");
    f->etat = CHARGEMENT_PLEIN;
}

void fermer_donnees(FichierDonnees *f, int n)
{
    if (f->etat == CHARGEMENT_PLEIN)
        erreur("\n");
    if (f->etat == CHARGEMENT_ARRETE || f->etat == CHARGEMENT_PLEIN) {
        std::string copie = std::string(f->chemin) + ".bak";
        const std::string &contenu = f->lecteur.tampon;
        bool copiee = ecrire_fichier_atomique(copie.c_str(), contenu.data(), contenu.size(), MODE_HERITE) == 0;
        erreur("Attention : lecture de %s arrêtée après %d enregistrements ; %s %s%s\n", f->chemin, n,
               copiee ? "fichier complet copié dans" : "la copie dans", copie.c_str(), copiee ? "" : " a échoué");
    }
    f->lecteur.tampon.clear();
    f->lecteur.tampon.shrink_to_fit();
}
