#include "fusion.h"

#include "app/io/sortie.h"

// The rank of record `i` among the records of its key before it.
static int rang(const Enregistrements &e, int i)
{
    int r = 0;
    for (int j = 0; j < i; j++)
        r += e.cle[j] == e.cle[i];
    return r;
}

// The index of the k-th record of `cle`, or -1.
static int kieme(const Enregistrements &e, int cle, int k)
{
    for (int i = 0; i < e.n; i++)
        if (e.cle[i] == cle && k-- == 0)
            return i;
    return -1;
}

static int premier(const Enregistrements &e, int cle) { return kieme(e, cle, 0); }

// One field of a record that both this session and the file hold: the
// session's value where it changed it, else the file's.
static double champ_fusionne(double charge, double mien, double fichier)
{
    return mien != charge ? mien : fichier;
}

static bool change(const Enregistrements &a, int i, const Enregistrements &b, int j)
{
    for (int c = 0; c < a.nb_champs; c++)
        if (a.champ[i][c] != b.champ[j][c])
            return true;
    return false;
}

// Record `j` of `de` put at `i` of `vers`.
static void copier(const Enregistrements &de, int j, Enregistrements *vers, int i)
{
    vers->cle[i] = de.cle[j];
    for (int c = 0; c < CHAMPS_MAX; c++)
        vers->champ[i][c] = de.champ[j][c];
}

static void retirer_marques(Enregistrements *e, const bool garde[])
{
    int n = 0;
    for (int i = 0; i < e->n; i++)
        if (garde[i])
            copier(*e, i, e, n++);
    e->n = n;
}

static void ajouter(Enregistrements *e, const Enregistrements &de, int j)
{
    copier(de, j, e, e->n++);
}

void fusionner(const Enregistrements &c, const int origine[], int nb_origines, const Enregistrements &miens,
               const Libelles &l, Enregistrements *fichier)
{
    // Where each loaded record stands in the file now (-1: gone), and
    // whether this session kept it.
    int place[CAPACITE];
    bool garde_par_moi[CAPACITE] = {};
    for (int i = 0; i < c.n; i++)
        place[i] = kieme(*fichier, c.cle[i], rang(c, i));
    for (int j = 0; j < miens.n && j < nb_origines; j++)
        if (origine[j] >= 0)
            garde_par_moi[origine[j]] = true;

    bool garde[CAPACITE];
    for (int i = 0; i < fichier->n; i++)
        garde[i] = true;
    for (int i = 0; i < c.n; i++)
        if (!garde_par_moi[i] && place[i] >= 0)
            garde[place[i]] = false;

    for (int j = 0; j < miens.n && j < nb_origines; j++) {
        const int o = origine[j];
        if (o < 0)
            continue;
        const int p = place[o];
        if (p < 0) {
            if (change(c, o, miens, j))
                erreur("%s %d a été supprimé entre-temps par une autre session : votre modification n'est pas "
                       "enregistrée.\n",
                       l.sujet, miens.cle[j]);
            continue;
        }
        for (int k = 0; k < c.nb_champs; k++)
            fichier->champ[p][k] = champ_fusionne(c.champ[o][k], miens.champ[j][k], fichier->champ[p][k]);
    }
    retirer_marques(fichier, garde);

    for (int j = 0; j < miens.n; j++) {
        if (j < nb_origines && origine[j] >= 0)
            continue;
        if (premier(*fichier, miens.cle[j]) != -1)
            erreur("%s %d a été ajouté entre-temps par une autre session : votre ajout n'est pas enregistré.\n",
                   l.sujet, miens.cle[j]);
        else if (fichier->n >= CAPACITE)
            erreur("Tableau plein : %s %d n'est pas enregistré.\n", l.objet, miens.cle[j]);
        else
            ajouter(fichier, miens, j);
    }
}
