#include "chargement.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include "chemin.h"
#include "disque.h"
#include "donnees.h"

Cause ouvrir_donnees(FichierDonnees *f, const char *chemin)
{
    f->chemin = chemin;
    f->etat = CHARGEMENT_EN_COURS;
    const Cause cause = ouvrir_pour_charger(chemin, &f->fd);
    noter_chargement(chemin, f->fd);
    if (cause)
        return cause;
    // A failure here is met again by the first read, which says it.
    sauter_marque(f->fd);
    lecteur_sur_fd(&f->lecteur, f->fd, nullptr);
    return AUCUNE_CAUSE;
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

Cause echec_de_lecture(const FichierDonnees *f) { return Cause{f->lecteur.erreur}; }

bool arrete_avant_la_fin(const FichierDonnees *f)
{
    return f->lecteur.erreur == 0 && (f->etat == CHARGEMENT_ARRETE || f->etat == CHARGEMENT_PLEIN);
}

Cause copier_en_secours(FichierDonnees *f, std::string *copie)
{
    // The copy is read from the file itself, as it stands; when it fails,
    // the records past the stop exist in the file only, which the saves of
    // this run then leave as it is.
    *copie = std::string(f->chemin) + ".bak";
    const Cause cause = copier_fichier(copie->c_str(), f->fd, f->chemin);
    if (cause)
        refuser_sauvegardes(f->chemin, cause, copie->c_str());
    return cause;
}

int fermer_donnees(FichierDonnees *f, int n)
{
    int garde = n;
    if (f->lecteur.erreur != 0) {
        // The file could not be read whole: nothing of it is kept.
        refuser_sauvegardes(f->chemin, Cause{f->lecteur.erreur}, nullptr);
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

Relecture relire(const char *chemin, const std::function<bool(FichierDonnees *f)> &lire, Cause *cause)
{
    *cause = cause_du_refus(chemin);
    if (*cause)
        return SAUVEGARDE_REFUSEE;
    int fd;
    bool inchange;
    *cause = regarder(chemin, &fd, &inchange);
    if (*cause)
        return RELECTURE_ECHOUEE;
    Descripteur tel_quel(fd);
    if (inchange)
        return INCHANGE;
    FichierDonnees f;
    if (!relire_donnees(&f, chemin, fd)) {
        *cause = cause_errno();
        return RELECTURE_ECHOUEE;
    }
    const bool plein = lire(&f);
    *cause = Cause{f.lecteur.erreur};
    if (*cause)
        return RELECTURE_ECHOUEE;
    return !plein && f.etat == CHARGEMENT_COMPLET ? RELU : RELU_EN_PARTIE;
}
