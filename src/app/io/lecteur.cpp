#include "lecteur.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

static const size_t TAILLE_BLOC = 65536;

void lecteur_sur_fd(Lecteur *l, int fd, void (*avant_attente)(void))
{
    l->fd = fd;
    l->tampon.clear();
    l->pos = 0;
    l->fin = false;
    l->erreur = 0;
    l->avant_attente = avant_attente;
}

void lecteur_sur_memoire(Lecteur *l, const char *octets, size_t taille)
{
    l->fd = -1;
    l->tampon.assign(octets, taille);
    l->pos = 0;
    l->fin = true;
    l->erreur = 0;
    l->avant_attente = nullptr;
}

// Reads one more block from the source; false when it has none. A read error
// ends the source too: nothing more can come from it.
static bool remplir(Lecteur *l)
{
    if (l->fin)
        return false;
    if (l->pos > 0 && l->pos >= l->tampon.size() / 2) {
        l->tampon.erase(0, l->pos);
        l->pos = 0;
    }
    if (l->avant_attente)
        l->avant_attente();
    char bloc[TAILLE_BLOC];
    for (;;) {
        ssize_t n = read(l->fd, bloc, sizeof bloc);
        if (n > 0) {
            l->tampon.append(bloc, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            l->erreur = errno;
        l->fin = true;
        return false;
    }
}

// The byte `k` places ahead, or -1 past the end of the source.
static int devant(Lecteur *l, size_t k)
{
    while (l->pos + k >= l->tampon.size())
        if (!remplir(l))
            return -1;
    return static_cast<unsigned char>(l->tampon[l->pos + k]);
}

bool est_blanc(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool est_chiffre(int c)
{
    return c >= '0' && c <= '9';
}

bool lecteur_sauter_blancs(Lecteur *l)
{
    for (;;) {
        int c = devant(l, 0);
        if (c < 0)
            return false;
        if (!est_blanc(c))
            return true;
        l->pos++;
    }
}

// Length of the run of non-whitespace bytes at the reading position, counted
// up to `limite` bytes.
static size_t longueur_du_mot(Lecteur *l, size_t limite)
{
    size_t n = 0;
    for (int c = devant(l, 0); n < limite && c >= 0 && !est_blanc(c); c = devant(l, ++n)) {
    }
    return n;
}

Lecture lecteur_entier(Lecteur *l, int *valeur)
{
    if (!lecteur_sauter_blancs(l))
        return LECTURE_FIN;
    size_t n = 0;
    int c = devant(l, 0);
    if (c == '+' || c == '-')
        n = 1;
    size_t debut_chiffres = n;
    while (est_chiffre(devant(l, n)))
        n++;
    if (n == debut_chiffres)
        return LECTURE_INVALIDE;
    std::string texte = l->tampon.substr(l->pos, n);
    errno = 0;
    long v = strtol(texte.c_str(), nullptr, 10);
    if (errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L)
        return LECTURE_INVALIDE;
    l->pos += n;
    *valeur = static_cast<int>(v);
    return LECTURE_OK;
}

// Takes the longest prefix of the word ahead that `convertir` accepts.
template <typename T>
static Lecture lecteur_reel(Lecteur *l, T *valeur, T (*convertir)(const char *, char **))
{
    if (!lecteur_sauter_blancs(l))
        return LECTURE_FIN;
    // Only the start of the word is converted, so that a long word of short
    // numbers ("1+1+1...") is not copied whole at each read. In a number, two
    // lengths that convert are never more than three bytes apart ("1e+5"
    // after "1"): a number that ends three bytes or more before the cut is
    // the one the whole word gives. Otherwise the window grows.
    std::string texte;
    T v = 0;
    size_t n = 0;
    for (size_t fenetre = 64;; fenetre *= 2) {
        // Measuring the word may read more and move `pos`: measure first.
        size_t longueur = longueur_du_mot(l, fenetre);
        texte = l->tampon.substr(l->pos, longueur);
        char *fin = nullptr;
        v = convertir(texte.c_str(), &fin);
        n = static_cast<size_t>(fin - texte.c_str());
        if (longueur < fenetre || n + 3 <= longueur)
            break;
    }
    if (n == 0 || !std::isfinite(v))
        return LECTURE_INVALIDE;
    l->pos += n;
    *valeur = v;
    return LECTURE_OK;
}

static float vers_float(const char *texte, char **fin) { return strtof(texte, fin); }
static double vers_double(const char *texte, char **fin) { return strtod(texte, fin); }

Lecture lecteur_flottant(Lecteur *l, float *valeur)
{
    return lecteur_reel(l, valeur, vers_float);
}

Lecture lecteur_double(Lecteur *l, double *valeur)
{
    return lecteur_reel(l, valeur, vers_double);
}

Lecture lecteur_mot(Lecteur *l, char *mot, size_t capacite, size_t *longueur)
{
    if (!lecteur_sauter_blancs(l))
        return LECTURE_FIN;
    size_t n = 0;
    for (int c = devant(l, 0); c >= 0 && !est_blanc(c); c = devant(l, 0)) {
        if (n < capacite)
            mot[n] = static_cast<char>(c);
        n++;
        l->pos++;
    }
    *longueur = n;
    return LECTURE_OK;
}

bool lecteur_vider_ligne(Lecteur *l)
{
    for (;;) {
        int c = devant(l, 0);
        if (c < 0)
            return false;
        l->pos++;
        if (c == '\n')
            return true;
    }
}
