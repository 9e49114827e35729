#include "chargement.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "chemin.h"
#include "disque.h"
#include "donnees.h"
#include "sortie.h"

void signaler_fopen(const char *chemin, int cause)
{
    if (cause == ECHEC_NON_ORDINAIRE)
        erreur("fopen: %s n'est pas un fichier ordinaire\n", chemin_en_cause(chemin));
    else
        erreur("fopen: %s\n", strerror(cause));
}

bool ouvrir_donnees(FichierDonnees *f, const char *chemin, int *cause)
{
    f->chemin = chemin;
    f->etat = CHARGEMENT_EN_COURS;
    f->fd = ouvrir_pour_charger(chemin);
    if (f->fd < 0) {
        *cause = cause_de(f->fd);
        f->fd = -1;
        noter_chargement(chemin, -1);
        return false;
    }
    noter_chargement(chemin, f->fd);
    // A failure here is met again by the first read, which says it.
    sauter_marque(f->fd);
    lecteur_sur_fd(&f->lecteur, f->fd, nullptr);
    return true;
}

bool sauter_marque(int fd)
{
    // A byte-order mark that some editors write is not data.
    char debut[3];
    const ssize_t n = pread(fd, debut, sizeof debut, 0);
    if (n < 0)
        return false;
    return !(n == 3 && memcmp(debut, "\xEF\xBB\xBF", 3) == 0) || lseek(fd, 3, SEEK_SET) == 3;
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

void noter_plein(FichierDonnees *f) { f->etat = CHARGEMENT_PLEIN; }

int echec_de_lecture(const FichierDonnees *f) { return f->lecteur.erreur; }

bool arrete_avant_la_fin(const FichierDonnees *f)
{
    return f->lecteur.erreur == 0 && (f->etat == CHARGEMENT_ARRETE || f->etat == CHARGEMENT_PLEIN);
}

int copier_en_secours(FichierDonnees *f, std::string *copie)
{
    // The copy is read from the file itself, as it stands; when it fails,
    // the records past the stop exist in the file only, which the saves of
    // this run then leave as it is.
    *copie = std::string(f->chemin) + ".bak";
    const int r = copier_fichier(copie->c_str(), f->fd, f->chemin);
    if (r == 0)
        return 0;
    const int cause = cause_de(r);
    refuser_sauvegardes(f->chemin, cause, copie->c_str());
    return cause;
}

int fermer_donnees(FichierDonnees *f, int n)
{
    int garde = n;
    if (f->lecteur.erreur != 0) {
        // The file could not be read whole: nothing of it is kept.
        refuser_sauvegardes(f->chemin, f->lecteur.erreur, nullptr);
        garde = 0;
    }
    close(f->fd);
    f->fd = -1;
    lecteur_sur_memoire(&f->lecteur, "", 0);
    f->lecteur.tampon.shrink_to_fit();
    return garde;
}

bool relire_donnees(FichierDonnees *f, const char *chemin, int fd)
{
    f->chemin = chemin;
    f->fd = fd;
    f->etat = CHARGEMENT_EN_COURS;
    lecteur_sur_memoire(&f->lecteur, "", 0);
    if (fd < 0)
        return true;
    // The byte-order mark that the load skips; the digest was read with
    // pread, so the offset is at the start.
    if (!sauter_marque(fd))
        return false;
    lecteur_sur_fd(&f->lecteur, fd, nullptr);
    return true;
}

Relecture relire(const char *chemin, const std::function<bool(FichierDonnees *f)> &lire,
                 void (*echec)(const char *chemin, int resultat))
{
    if (const int cause = cause_du_refus(chemin)) {
        echec(chemin, cause);
        return SAUVEGARDE_REFUSEE;
    }
    int fd;
    bool inchange;
    int r = regarder(chemin, &fd, &inchange);
    if (r != 0) {
        echec(chemin, cause_de(r));
        return RELECTURE_ECHOUEE;
    }
    Descripteur tel_quel(fd);
    if (inchange)
        return INCHANGE;
    FichierDonnees f;
    bool plein = false;
    bool lisible = relire_donnees(&f, chemin, fd);
    int cause = errno;
    if (lisible) {
        plein = lire(&f);
        cause = f.lecteur.erreur;
        lisible = cause == 0;
    }
    if (!lisible) {
        echec(chemin, cause);
        return RELECTURE_ECHOUEE;
    }
    return !plein && f.etat == CHARGEMENT_COMPLET ? RELU : RELU_EN_PARTIE;
}
