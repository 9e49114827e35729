#include "lecteur.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

static const size_t TAILLE_BLOC = 65536;

void lecteur_sur_fd(Lecteur *l, int fd, void (*avant_attente)(void))
{
    l->fd = fd;
    l->tampon.clear();
    l->pos = 0;
    l->fin = false;
    l->erreur = 0;
    // A read of a regular file never waits: what is to be done before a
    // wait is never needed there. A long session from a file then writes
    // its output in whole blocks, not one part block at each read. (The
    // data files' loads have nothing to do before a wait, and look at
    // nothing.)
    struct stat etat;
    bool fichier = avant_attente && fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode);
    l->avant_attente = fichier ? nullptr : avant_attente;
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

// Waits until `fd` has bytes, or a hang-up or an error that the next read
// then meets.
static void attendre(int fd)
{
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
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
        // A non-blocking source (a pipe set so by another process) has no
        // byte yet: wait for one, it is not the end.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            attendre(l->fd);
            continue;
        }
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

// A token being scanned: `k` bytes past the reading position. The reader
// holds at most FENETRE bytes of a token ahead of its position: past that,
// the bytes already scanned are consumed as the scan goes on, so that a
// number of any length is read in bounded memory. Only bytes known to belong
// to the number are passed with `avancer`, so only they can be consumed so.
static const size_t FENETRE = 65536;

struct Balayage {
    Lecteur *l;
    size_t k;
};

static int courant(Balayage *b)
{
    return devant(b->l, b->k);
}

static void avancer(Balayage *b)
{
    if (++b->k >= FENETRE) {
        b->l->pos += b->k;
        b->k = 0;
    }
}

// The digits of an int are at most 10 once its leading zeros are left out:
// a number with more is not an int, whatever follows.
Lecture lecteur_entier(Lecteur *l, int *valeur)
{
    if (!lecteur_sauter_blancs(l))
        return LECTURE_FIN;
    Balayage b = {l, 0};
    int c = courant(&b);
    bool negatif = c == '-';
    if (c == '+' || c == '-')
        b.k = 1;
    bool chiffre = false;
    for (c = courant(&b); c == '0'; c = courant(&b)) {
        chiffre = true;
        avancer(&b);
    }
    long long v = 0;
    for (int n = 0; est_chiffre(c); c = courant(&b)) {
        chiffre = true;
        if (++n > 10)
            return LECTURE_INVALIDE;
        v = v * 10 + (c - '0');
        avancer(&b);
    }
    if (!chiffre)
        return LECTURE_INVALIDE;
    if (negatif)
        v = -v;
    if (v < -2147483647LL - 1 || v > 2147483647LL)
        return LECTURE_INVALIDE;
    l->pos += b.k;
    *valeur = static_cast<int>(v);
    return LECTURE_OK;
}

static int valeur_chiffre(int c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        v = (c | 0x20) - 'a' + 10;
    return v;
}

// The significant digits of a number kept for its conversion. The digits
// past them only round: their place goes into the exponent, and one more
// digit 1 stands for them when any is not zero. A halfway point between two
// doubles has at most 768 significant digits, so with this many kept the
// rounding is the one of the whole number.
static const size_t CHIFFRES_GARDES = 1000;

struct Mantisse {
    std::string chiffres;
    long long decalage = 0; // value = chiffres × base^decalage
    bool reste_non_nul = false;
};

static void garder_chiffre(Mantisse *m, int c, bool apres_point)
{
    if (m->chiffres.empty() && c == '0') {
        if (apres_point)
            m->decalage--;
    } else if (m->chiffres.size() < CHIFFRES_GARDES) {
        m->chiffres += static_cast<char>(c);
        if (apres_point)
            m->decalage--;
    } else {
        if (!apres_point)
            m->decalage++;
        if (c != '0')
            m->reste_non_nul = true;
    }
}

// Takes the longest prefix of the word ahead that `convertir` accepts, as
// strtod reads it: decimal or hexadecimal, an exponent only when it has
// digits. `convertir` is given the number rewritten short, with the same
// value: its kept digits and one exponent.
template <typename T>
static Lecture lecteur_reel(Lecteur *l, T *valeur, T (*convertir)(const char *, char **))
{
    if (!lecteur_sauter_blancs(l))
        return LECTURE_FIN;
    Balayage b = {l, 0};
    std::string texte;
    int c = courant(&b);
    if (c == '+' || c == '-') {
        if (c == '-')
            texte += '-';
        b.k = 1;
    }
    int base = 10;
    if (courant(&b) == '0' && (devant(l, b.k + 1) | 0x20) == 'x' &&
        (valeur_chiffre(devant(l, b.k + 2), 16) >= 0 ||
         (devant(l, b.k + 2) == '.' && valeur_chiffre(devant(l, b.k + 3), 16) >= 0))) {
        base = 16;
        b.k += 2;
        texte += "0x";
    }
    Mantisse m;
    bool chiffre = false;
    for (c = courant(&b); valeur_chiffre(c, base) >= 0; c = courant(&b)) {
        chiffre = true;
        garder_chiffre(&m, c, false);
        avancer(&b);
    }
    if (c == '.' && (chiffre || valeur_chiffre(devant(l, b.k + 1), base) >= 0)) {
        avancer(&b);
        for (c = courant(&b); valeur_chiffre(c, base) >= 0; c = courant(&b)) {
            chiffre = true;
            garder_chiffre(&m, c, true);
            avancer(&b);
        }
    }
    if (!chiffre)
        return LECTURE_INVALIDE; // nothing to convert, or inf and nan
    long long exposant = 0;
    if ((c | 0x20) == (base == 16 ? 'p' : 'e')) {
        int signe = devant(l, b.k + 1);
        size_t marque = signe == '+' || signe == '-' ? 2 : 1;
        if (est_chiffre(devant(l, b.k + marque))) {
            for (size_t i = 0; i < marque; i++)
                avancer(&b);
            // Past this size an exponent can only give 0 or infinity.
            for (c = courant(&b); est_chiffre(c); c = courant(&b)) {
                if (exposant < 1000000000000000LL)
                    exposant = exposant * 10 + (c - '0');
                avancer(&b);
            }
            if (signe == '-')
                exposant = -exposant;
        }
    }
    if (m.chiffres.empty()) {
        texte += '0';
    } else {
        if (m.reste_non_nul) {
            m.chiffres += '1';
            m.decalage--;
        }
        long long e = exposant + (base == 16 ? 4 : 1) * m.decalage;
        // With at most CHIFFRES_GARDES + 1 digits, an exponent this far
        // gives 0 or infinity as surely as a farther one.
        const long long loin = 100000;
        e = e < -loin ? -loin : e > loin ? loin : e;
        texte += m.chiffres;
        texte += base == 16 ? 'p' : 'e';
        texte += std::to_string(e);
    }
    T v = convertir(texte.c_str(), nullptr);
    if (!std::isfinite(v))
        return LECTURE_INVALIDE;
    l->pos += b.k;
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
