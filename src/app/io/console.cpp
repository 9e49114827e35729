#include "console.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

// ---------------------------------------------------------------- reader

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

// ---------------------------------------------------------------- output

static int fd_sortie = 1;
static int fd_erreur = 2;
static char tampon_sortie[TAILLE_BLOC];
static size_t remplissage = 0;

// Writes every byte, retrying after interruptions. When the stream is gone
// (a closed pipe, a full device) the bytes are dropped: output must never
// stop the program from reaching its saves.
static void ecrire_tout(int fd, const char *octets, size_t taille)
{
    while (taille > 0) {
        ssize_t n = write(fd, octets, taille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        octets += n;
        taille -= static_cast<size_t>(n);
    }
}

void console_vider(void)
{
    if (remplissage > 0)
        ecrire_tout(fd_sortie, tampon_sortie, remplissage);
    remplissage = 0;
}

void sortie_octets(const char *octets, size_t taille)
{
    if (taille > sizeof tampon_sortie - remplissage)
        console_vider();
    if (taille > sizeof tampon_sortie) {
        ecrire_tout(fd_sortie, octets, taille);
        return;
    }
    memcpy(tampon_sortie + remplissage, octets, taille);
    remplissage += taille;
#ifdef BOUTIQUE_VIDAGE_IMMEDIAT
    // Only in the measurement build of bench/: each text written at once,
    // to show what the buffer saves.
    console_vider();
#endif
}

// Formats into a local buffer, or into the heap for a text that long.
static void formater(void (*ecrire)(const char *, size_t), const char *format, va_list args)
{
    char local[1024];
    va_list copie;
    va_copy(copie, args);
    int n = vsnprintf(local, sizeof local, format, args);
    if (n < 0) {
        va_end(copie);
        return;
    }
    if (static_cast<size_t>(n) < sizeof local) {
        ecrire(local, static_cast<size_t>(n));
    } else {
        std::string grand(static_cast<size_t>(n) + 1, '\0');
        vsnprintf(&grand[0], grand.size(), format, copie);
        ecrire(grand.data(), static_cast<size_t>(n));
    }
    va_end(copie);
}

void sortie(const char *format, ...)
{
    // Most texts are fixed (menus, lines) or a prompt passed through "%s":
    // copying them as they are spares the formatting, which was most of the
    // time of a long scripted session.
    if (!strchr(format, '%')) {
        sortie_octets(format, strlen(format));
        return;
    }
    va_list args;
    va_start(args, format);
    if (strcmp(format, "%s") == 0) {
        const char *texte = va_arg(args, const char *);
        sortie_octets(texte, strlen(texte));
    } else {
        formater(sortie_octets, format, args);
    }
    va_end(args);
}

static void erreur_octets(const char *octets, size_t taille)
{
    ecrire_tout(fd_erreur, octets, taille);
}

void erreur(const char *format, ...)
{
    console_vider();
    va_list args;
    va_start(args, format);
    formater(erreur_octets, format, args);
    va_end(args);
}

// ---------------------------------------------------------------- console

static Lecteur entree;

void console_ouvrir(int fd_entree, int sortie_fd, int erreur_fd)
{
    lecteur_sur_fd(&entree, fd_entree, console_vider);
    fd_sortie = sortie_fd;
    fd_erreur = erreur_fd;
    remplissage = 0;
}

void console_entree_memoire(const char *octets, size_t taille)
{
    lecteur_sur_memoire(&entree, octets, taille);
}

int console_fd_entree(void)
{
    return entree.fd;
}

void console_fermer(void)
{
    console_vider();
    entree.tampon.clear();
    entree.tampon.shrink_to_fit();
    entree.pos = 0;
}

// A prompt read that meets the end of input stops the program.
static bool resultat(Lecture r)
{
    if (r == LECTURE_FIN)
        throw FinDeSaisie();
    return r == LECTURE_OK;
}

bool saisir_entier(int *valeur) { return resultat(lecteur_entier(&entree, valeur)); }
bool saisir_flottant(float *valeur) { return resultat(lecteur_flottant(&entree, valeur)); }
bool saisir_double(double *valeur) { return resultat(lecteur_double(&entree, valeur)); }

void saisir_mot(char *mot, size_t capacite, size_t *longueur)
{
    resultat(lecteur_mot(&entree, mot, capacite, longueur));
}

void vider_ligne(void)
{
    lecteur_vider_ligne(&entree);
}

// ------------------------------------------------------- secret entries

// The terminal settings to put back, kept where a signal handler can reach them.
static struct termios terminal_normal;
static volatile sig_atomic_t echo_coupe = 0;
static const int SIGNAUX_FATALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static const size_t NB_SIGNAUX = sizeof SIGNAUX_FATALS / sizeof SIGNAUX_FATALS[0];
static struct sigaction actions_avant[NB_SIGNAUX];

// TCSADRAIN, not TCSAFLUSH: a flush would throw away what the user has
// already typed ahead, and the rest of the lines must stay for the next reads.
static void remettre_echo(void)
{
    if (echo_coupe) {
        tcsetattr(entree.fd, TCSADRAIN, &terminal_normal);
        echo_coupe = 0;
    }
}

// Puts the echo back, then dies of the same signal.
static void sur_signal(int signal_recu)
{
    remettre_echo();
    signal(signal_recu, SIG_DFL);
    raise(signal_recu);
}

// A signal the program was started to ignore stays ignored.
static void intercepter_signaux(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = sur_signal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < NB_SIGNAUX; i++) {
        sigaction(SIGNAUX_FATALS[i], nullptr, &actions_avant[i]);
        if (actions_avant[i].sa_handler != SIG_IGN)
            sigaction(SIGNAUX_FATALS[i], &action, nullptr);
    }
}

static void rendre_signaux(void)
{
    for (size_t i = 0; i < NB_SIGNAUX; i++)
        sigaction(SIGNAUX_FATALS[i], &actions_avant[i], nullptr);
}

// The echo goes off before the prompt is shown, so that nothing typed as
// soon as it appears can be echoed.
static void couper_echo(void)
{
    struct termios sans_echo;
    if (tcgetattr(entree.fd, &terminal_normal) == 0) {
        sans_echo = terminal_normal;
        sans_echo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        intercepter_signaux();
        if (tcsetattr(entree.fd, TCSADRAIN, &sans_echo) == 0)
            echo_coupe = 1;
        else
            rendre_signaux();
    }
    console_vider();
}

void saisir_mot_secret(char *mot, size_t capacite, size_t *longueur)
{
    if (entree.fd < 0 || !isatty(entree.fd)) {
        saisir_mot(mot, capacite, longueur);
        return;
    }
    couper_echo();
    // The end of input, too, comes back here before it stops the program.
    Lecture r = lecteur_mot(&entree, mot, capacite, longueur);
    bool coupe = echo_coupe;
    remettre_echo();
    if (coupe)
        rendre_signaux();
    sortie("\n");
    resultat(r);
}

// ------------------------------------------------------ validated prompt

void refuser(const Invite &invite)
{
    if (invite.ordre == VIDAGE_PUIS_ERREUR)
        vider_ligne();
    sortie("%s", invite.erreur);
    if (invite.ordre == ERREUR_PUIS_VIDAGE)
        vider_ligne();
}

// One loop for every kind of value: the prompt once, then a read, a
// refusal and a new read until a value of the kind is accepted.
template <typename T>
static T demander(const Invite &invite, bool (*saisir)(T *), bool (*accepte)(T))
{
    sortie("%s", invite.texte);
    T valeur;
    while (!saisir(&valeur) || !accepte(valeur))
        refuser(invite);
    if (invite.vider_apres)
        vider_ligne();
    return valeur;
}

int demander_entier(const Invite &invite, bool (*accepte)(int))
{
    return demander(invite, saisir_entier, accepte);
}

float demander_flottant(const Invite &invite, bool (*accepte)(float))
{
    return demander(invite, saisir_flottant, accepte);
}

double demander_double(const Invite &invite, bool (*accepte)(double))
{
    return demander(invite, saisir_double, accepte);
}

bool strictement_positif(int v) { return v > 0; }
bool flottant_strictement_positif(float v) { return v > 0; }
