#include "table_fichier.h"

#include <cstring>
#include <string>

#include "app/io/chargement.h"
#include "app/io/conversions.h"
#include "app/io/disque.h"
#include "app/io/donnees.h"
#include "app/io/sortie.h"
#include "app/io/verrou.h"
#include "tables.h"

void signaler_fopen(const char *chemin, int cause)
{
    if (cause == ECHEC_NON_ORDINAIRE.valeur)
        erreur("fopen: %s n'est pas un fichier ordinaire\n", chemin_en_cause(chemin));
    else
        erreur("fopen: %s\n", strerror(cause));
}

static int nb_champs(const TableFichier &t) { return static_cast<int>(strlen(t.champs)) - 1; }

// The records of `f`, up to `tPhysique`, into `e`. `*plein` tells whether a
// record came past them.
static void lire_table(const TableFichier &t, FichierDonnees *f, Enregistrements *e, int tPhysique, bool *plein)
{
    const int champs = nb_champs(t);
    int entiers[CHAMPS_MAX + 1];
    float reels[CHAMPS_MAX + 1];
    e->n = 0;
    e->nb_champs = champs;
    *plein = false;
    while (lire_enregistrement(f, t.champs, entiers, reels)) {
        if (e->n == tPhysique) {
            *plein = true;
            break;
        }
        const int i = e->n++;
        e->cle[i] = entiers[0];
        int entier = 1, reel = 0;
        for (int k = 0; k < CHAMPS_MAX; k++) {
            if (k >= champs)
                e->champ[i][k] = 0;
            else if (t.champs[k + 1] == 'd')
                e->champ[i][k] = entiers[entier++];
            else
                e->champ[i][k] = reels[reel++];
        }
    }
}

// What the end of the load of `n` records says: the read that failed; or,
// where the load stopped before the end of the file, the end of the line of
// a full table, then the copy of the file to its backup.
static void dire_fin_de_lecture(const TableFichier &t, FichierDonnees *f, int n, bool plein)
{
    if (const Cause cause = echec_de_lecture(f)) {
        signaler_fopen(t.chemin, cause.valeur);
        return;
    }
    if (!arrete_avant_la_fin(f))
        return;
    if (plein)
        erreur("\n");
    std::string copie;
    const bool copiee = !copier_en_secours(f, &copie);
    erreur("Attention : lecture de %s arrêtée après %d enregistrements ; %s %s%s\n", t.chemin, n,
           copiee ? "fichier complet copié dans" : "la copie dans", copie.c_str(), copiee ? "" : " a échoué");
}

int charger_table(const TableFichier &t, Enregistrements *e, int tPhysique)
{
    if (tPhysique > CAPACITE)
        tPhysique = CAPACITE;
    FichierDonnees f;
    e->n = 0;
    e->nb_champs = nb_champs(t);
    const Cause cause = ouvrir_donnees(&f, t.chemin);
    if (!cause) {
        bool plein;
        lire_table(t, &f, e, tPhysique, &plein);
        if (plein) {
            erreur("Tableau plein");
            noter_plein(&f);
        }
        dire_fin_de_lecture(t, &f, e->n, plein);
        e->n = fermer_donnees(&f, e->n);
    } else {
        signaler_fopen(t.chemin, cause.valeur);
    }
    table_chargee(t.table, t.chemin, *e);
    return e->n;
}

// Under the lock, the look at the file as it stands (see relire), and why
// it failed in `*cause`.
static Relecture relire_table(const TableFichier &t, Enregistrements *fichier, Cause *cause)
{
    fichier->n = 0;
    fichier->nb_champs = nb_champs(t);
    return relire(
        t.chemin,
        [&](FichierDonnees *f) {
            bool plein = false;
            lire_table(t, f, fichier, CAPACITE, &plein);
            return plein;
        },
        cause);
}

static SauvegardeTable ecrire_table(const TableFichier &t, const Enregistrements &e)
{
    std::string texte;
    for (int i = 0; i < e.n; i++) {
        ajouter_morceaux(&texte, t.separateurs[0], e.cle[i], t.separateurs[1]);
        for (int k = 0; k < e.nb_champs; k++) {
            if (t.champs[k + 1] == 'd')
                ajouter_morceaux(&texte, static_cast<int>(e.champ[i][k]), t.separateurs[k + 2]);
            else
                ajouter_morceaux(&texte, static_cast<float>(e.champ[i][k]), t.separateurs[k + 2]);
        }
    }
    const Cause cause = ecrire_donnees(t.chemin, texte.data(), texte.size(), garde_du_verrou());
    if (cause && cause != ECHEC_VERROU_PERDU)
        t.echec(t.chemin, cause.valeur);
    return cause ? TABLE_NON_ENREGISTREE : TABLE_ENREGISTREE;
}

// Under the lock: the table as this run holds it where the file is as its
// load read it; else the file read again with the merge on it.
static SauvegardeTable enregistrer_table(const TableFichier &t, const Enregistrements &miens, const Fusion &fusion,
                                         const ApresFusion &apres)
{
    Enregistrements fichier;
    Cause cause;
    const Relecture relu = relire_table(t, &fichier, &cause);
    if (relu == INCHANGE)
        return ecrire_table(t, miens);
    // A look that failed, or a save refused since the load (for the load's
    // cause).
    if (relu != RELU && relu != RELU_EN_PARTIE) {
        t.echec(t.chemin, cause.valeur);
        return TABLE_NON_ENREGISTREE;
    }
    if (!fusion(miens, &fichier, relu == RELU_EN_PARTIE))
        return TABLE_LAISSEE;
    const SauvegardeTable r = ecrire_table(t, fichier);
    if (r == TABLE_ENREGISTREE && apres)
        apres(fichier);
    return r;
}

SauvegardeTable sauvegarder_table(const TableFichier &t, const Enregistrements &miens, const Fusion &fusion,
                                  const ApresFusion &apres)
{
    int verrou = prendre_verrou(t.chemin);
    SauvegardeTable r;
    do
        r = enregistrer_table(t, miens, fusion, apres);
    while (reprendre_verrou(t.chemin, &verrou));
    rendre_verrou(verrou);
    finir_sauvegarde(t.chemin);
    return r;
}

SauvegardeTable sauvegarder_table(const TableFichier &t, const Enregistrements &miens)
{
    const Fusion enregistrements_et_champs = [&t](const Enregistrements &m, Enregistrements *fichier, bool partiel) {
        if (partiel) {
            erreur("%s", t.relu_en_partie);
            return false;
        }
        int nb;
        const int *origine = origines(t.chemin, &nb);
        fusionner(lus_au_chargement(t.chemin), origine, nb, m, t.libelles, fichier);
        return true;
    };
    return sauvegarder_table(t, miens, enregistrements_et_champs, nullptr);
}
