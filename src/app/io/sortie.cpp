#include "sortie.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <poll.h>
#include <unistd.h>

static const size_t TAILLE_TAMPON = 65536;
static int fd_sortie = 1;
static int fd_erreur = 2;
static char tampon_sortie[TAILLE_TAMPON];
static size_t remplissage = 0;

// Writes every byte, retrying after interruptions, and waiting with poll(2)
// for room in a stream set non-blocking. When the stream is gone (a closed
// pipe, a full device) the bytes are dropped: output must never stop the
// program from reaching its saves.
static void ecrire_tout(int fd, const char *octets, size_t taille)
{
    while (taille > 0) {
        ssize_t n = write(fd, octets, taille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, -1); // an interruption, a hang-up: the write tells
            continue;
        }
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

void sortie_ouvrir(int sortie_fd, int erreur_fd)
{
    fd_sortie = sortie_fd;
    fd_erreur = erreur_fd;
    remplissage = 0;
}
