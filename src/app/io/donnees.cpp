#include "donnees.h"

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>

#include "chemin.h"
#include "disque.h"
#include "ecriture.h"

// FNV-1a over 64 bits: what tells one content of a data file from another,
// not a defence against whoever may write it.
static const uint64_t FNV_DEPART = 14695981039346656037ull;

static uint64_t fnv(uint64_t h, const char *octets, size_t n)
{
    for (size_t i = 0; i < n; i++)
        h = (h ^ static_cast<unsigned char>(octets[i])) * 1099511628211ull;
    return h;
}

static bool empreinte_descripteur(int fd, uint64_t *empreinte)
{
    uint64_t h = FNV_DEPART;
    if (!lire_du_debut(fd, [&h](const char *octets, size_t taille) {
            h = fnv(h, octets, taille);
            return true;
        }))
        return false;
    *empreinte = h;
    return true;
}

// The record of one data file of this run, made by its first load.
struct Fiche {
    std::string chemin;
    // Whether its load found the file, and the digest of what it read
    // (unknown when it could not be taken, or before it was noted: the
    // file is then read again).
    bool present = false;
    bool connu = false;
    uint64_t empreinte = FNV_DEPART;
    // Why its saves are refused, AUCUNE_CAUSE when they are not, and the
    // file that cause concerns.
    Cause refus = AUCUNE_CAUSE;
    std::string en_cause;
    // What the merge needs: the records the load read, and the origin of
    // each entry of the table (-1 for one added since).
    Enregistrements lus;
    int origine[ENREGISTREMENTS_MAX];
    int nb_origines = 0;
    // Where the walk of the save under way led, or why it failed.
    bool parcouru = false;
    Cause echec_du_parcours = AUCUNE_CAUSE;
    Emplacement lieu;
};
// The list grows as it must, so that nothing a load met is ever dropped; a
// record stays where it is (the lock's checks hold its place).
static std::deque<Fiche> fiches;

static Fiche *fiche_de(const char *chemin)
{
    for (Fiche &f : fiches)
        if (f.chemin == chemin)
            return &f;
    return nullptr;
}

static Fiche *fiche_faite(const char *chemin)
{
    Fiche *f = fiche_de(chemin);
    if (f)
        return f;
    fiches.emplace_back();
    fiches.back().chemin = chemin;
    return &fiches.back();
}

Cause ouvrir_pour_charger(const char *chemin, int *fd)
{
    Fiche *nouvelle = fiche_faite(chemin);
    *nouvelle = Fiche();
    nouvelle->chemin = chemin;
    const Cause cause = ouvrir_ordinaire(chemin, fd);
    if (cause && cause != Cause{ENOENT})
        refuser_sauvegardes(chemin, cause, nullptr);
    return cause;
}

void noter_chargement(const char *chemin, int fd)
{
    Fiche *f = fiche_faite(chemin);
    f->present = fd >= 0;
    f->empreinte = FNV_DEPART;
    f->connu = fd < 0 || empreinte_descripteur(fd, &f->empreinte);
}

void refuser_sauvegardes(const char *chemin, Cause cause, const char *en_cause)
{
    Fiche *f = fiche_faite(chemin);
    f->refus = cause;
    f->en_cause = en_cause ? en_cause : chemin;
}

Cause cause_du_refus(const char *chemin)
{
    const Fiche *f = fiche_de(chemin);
    return f ? f->refus : AUCUNE_CAUSE;
}

const char *chemin_en_cause(const char *chemin)
{
    const Fiche *f = fiche_de(chemin);
    return f && f->refus ? f->en_cause.c_str() : chemin;
}

static Emplacement *parcourir(Fiche *f)
{
    f->parcouru = true;
    f->echec_du_parcours = atteindre(f->chemin.c_str(), &f->lieu) == 0 ? AUCUNE_CAUSE : cause_errno();
    if (!f->echec_du_parcours)
        return &f->lieu;
    f->lieu.dossier.fermer();
    return nullptr;
}

const Emplacement *parcourir_pour_sauver(const char *chemin)
{
    return parcourir(fiche_faite(chemin));
}

static Emplacement *lieu_de(Fiche *f)
{
    if (!f->parcouru)
        return parcourir(f);
    return f->echec_du_parcours ? nullptr : &f->lieu;
}

const Emplacement *lieu_de_sauvegarde(const char *chemin)
{
    return lieu_de(fiche_faite(chemin));
}

// The place of the save under way, its last part looked at again: another
// save may have put a new file there while this one waited for the lock.
static Cause lieu_revu(Fiche *f, const Emplacement **lieu)
{
    Emplacement *e = lieu_de(f);
    *lieu = e;
    if (!e)
        return f->echec_du_parcours;
    if (revoir(f->chemin.c_str(), e) == 0)
        return AUCUNE_CAUSE;
    *lieu = nullptr;
    f->echec_du_parcours = cause_errno();
    f->lieu.dossier.fermer();
    return f->echec_du_parcours;
}

Cause regarder(const char *chemin, int *fd, bool *inchange)
{
    *fd = -1;
    *inchange = false;
    uint64_t empreinte = FNV_DEPART;
    Fiche *c = fiche_faite(chemin);
    const Emplacement *lieu;
    int ouvert = -1;
    Cause cause = lieu_revu(c, &lieu);
    if (!cause)
        cause = ouvrir_ordinaire(*lieu, &ouvert);
    Descripteur f(ouvert);
    // Nothing at the path of a file that the load found there (the file or
    // a folder on its path moved or removed) is not an empty file: writing
    // there would say that every record was deleted.
    if (cause && !(cause == Cause{ENOENT} && !c->present))
        return cause;
    if (f.fd >= 0 && !empreinte_descripteur(f.fd, &empreinte))
        return cause_errno();
    *inchange = c->connu && c->empreinte == empreinte;
    *fd = f.lacher();
    return AUCUNE_CAUSE;
}

Cause ecrire_donnees(const char *chemin, const char *octets, size_t taille, const Garde *garde)
{
    const Emplacement *lieu;
    const Cause cause = lieu_revu(fiche_faite(chemin), &lieu);
    return cause ? cause : ecrire_fichier_atomique(*lieu, octets, taille, garde);
}

void finir_sauvegarde(const char *chemin)
{
    Fiche *f = fiche_de(chemin);
    if (!f)
        return;
    f->parcouru = false;
    f->lieu.dossier.fermer();
}

void retenir_lus(const char *chemin, const Enregistrements &lus)
{
    Fiche *f = fiche_faite(chemin);
    f->lus = lus;
    f->nb_origines = lus.n;
    for (int i = 0; i < lus.n; i++)
        f->origine[i] = i;
}

void noter_ajout(const char *chemin)
{
    Fiche *f = fiche_faite(chemin);
    if (f->nb_origines < ENREGISTREMENTS_MAX)
        f->origine[f->nb_origines++] = -1;
}

void noter_retrait(const char *chemin, int i)
{
    Fiche *f = fiche_faite(chemin);
    if (i < 0 || i >= f->nb_origines)
        return;
    for (int j = i; j + 1 < f->nb_origines; j++)
        f->origine[j] = f->origine[j + 1];
    f->nb_origines--;
}

const Enregistrements &lus_au_chargement(const char *chemin)
{
    static const Enregistrements aucun = {};
    const Fiche *f = fiche_de(chemin);
    return f ? f->lus : aucun;
}

const int *origines(const char *chemin, int *nb)
{
    const Fiche *f = fiche_de(chemin);
    *nb = f ? f->nb_origines : 0;
    return f ? f->origine : nullptr;
}

void oublier_donnees(void)
{
    fiches.clear();
}
