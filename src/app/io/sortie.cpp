#include "sortie.h"
#include "sortie_tampon.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "ecriture.h"

static int fd_sortie = 1;
static int fd_erreur = 2;
char tampon_sortie[TAILLE_TAMPON_SORTIE];
size_t remplissage_sortie = 0;

// Writes every byte; when the stream is gone (a closed pipe, a full device)
// they are dropped: output must never stop the program from reaching its
// saves. The loop is out of line, in ecriture.cpp: its frame (the poll
// record and its stack guard) is paid by the one write in 64 KiB, not by
// every text put in the buffer.
static void ecrire_ou_abandonner(int fd, const char *octets, size_t taille)
{
    ecrire_ou_echouer(fd, octets, taille);
}

// What was written while a save held its lock, stream by stream, in order.
struct Retenu {
    int fd;
    std::string octets;
};
static bool retenue = false;
static std::vector<Retenu> retenus;

static void ecrire_ou_retenir(int fd, const char *octets, size_t taille)
{
    if (!retenue) {
        ecrire_ou_abandonner(fd, octets, taille);
        return;
    }
    if (retenus.empty() || retenus.back().fd != fd)
        retenus.push_back({fd, std::string()});
    retenus.back().octets.append(octets, taille);
}

void sortie_retenir(void)
{
    retenue = true;
}

void sortie_rendre(void)
{
    retenue = false;
    for (const Retenu &r : retenus)
        ecrire_ou_abandonner(r.fd, r.octets.data(), r.octets.size());
    retenus.clear();
}

size_t sortie_erreur_retenue(void)
{
    size_t n = 0;
    for (const Retenu &r : retenus)
        if (r.fd == fd_erreur)
            n += r.octets.size();
    return n;
}

void sortie_oublier(size_t octets)
{
    std::vector<Retenu> gardes;
    for (Retenu &r : retenus) {
        if (r.fd == fd_erreur) {
            const size_t oublies = std::min(octets, r.octets.size());
            r.octets.erase(0, oublies);
            octets -= oublies;
            if (r.octets.empty())
                continue;
        }
        if (!gardes.empty() && gardes.back().fd == r.fd)
            gardes.back().octets += r.octets;
        else
            gardes.push_back(std::move(r));
    }
    retenus = std::move(gardes);
}

void sortie_vider(void)
{
    if (remplissage_sortie > 0)
        ecrire_ou_retenir(fd_sortie, tampon_sortie, remplissage_sortie);
    remplissage_sortie = 0;
}

// Puts bytes in the buffer. What does not fit fills it up, and the full
// buffer goes out: a long session writes whole 64 KiB blocks.
static void mettre(const char *octets, size_t taille)
{
    while (taille > sizeof tampon_sortie - remplissage_sortie) {
        size_t place = sizeof tampon_sortie - remplissage_sortie;
        memcpy(tampon_sortie + remplissage_sortie, octets, place);
        remplissage_sortie = sizeof tampon_sortie;
        sortie_vider();
        octets += place;
        taille -= place;
    }
    memcpy(tampon_sortie + remplissage_sortie, octets, taille);
    remplissage_sortie += taille;
}

char *sortie_place_apres_vidage(size_t taille)
{
    sortie_vider();
    return taille <= sizeof tampon_sortie ? tampon_sortie : nullptr;
}

void sortie_morceau_octets(const char *octets, size_t taille)
{
    mettre(octets, taille);
}

// ------------------------------------------------------------ formats

// Room for %.2f of any double: 309 digits, the sign and ".00".
static const size_t TAILLE_DOUBLE = 320;

// %.2f of a double: a float's value, as every amount of the program is, has
// the float's conversion; any other double the general one.
static size_t convertir_double(char (&local)[TAILLE_DOUBLE], double valeur)
{
    if (!std::isfinite(valeur) || (std::fabs(valeur) <= FLT_MAX &&
                                   static_cast<double>(static_cast<float>(valeur)) == valeur))
        return static_cast<size_t>(convertir_reel(local, static_cast<float>(valeur)) - local);
    return static_cast<size_t>(std::to_chars(local, local + sizeof local, valeur, std::chars_format::fixed, 2).ptr -
                               local);
}

static void mettre_blancs(void (*ecrire)(const char *, size_t), size_t n)
{
    static const char blancs[] = "                ";
    for (; n > sizeof blancs - 1; n -= sizeof blancs - 1)
        ecrire(blancs, sizeof blancs - 1);
    ecrire(blancs, n);
}

// A converted value in a field of at least `largeur` bytes, padded with
// spaces on the left, or on the right with the '-' flag.
static void mettre_champ(void (*ecrire)(const char *, size_t), const char *texte, size_t n, size_t largeur,
                         bool a_gauche)
{
    size_t blancs = largeur > n ? largeur - n : 0;
    if (blancs > 0 && !a_gauche)
        mettre_blancs(ecrire, blancs);
    ecrire(texte, n);
    if (blancs > 0 && a_gauche)
        mettre_blancs(ecrire, blancs);
}

// Reads the format and hands its texts and conversions to `ecrire`. A
// conversion it does not know is written as it stands, and so is the rest of
// the format, whose arguments can no longer be told apart.
static void formater(void (*ecrire)(const char *, size_t), const char *format, va_list args)
{
    const char *f = format;
    for (;;) {
        const char *pourcent = strchr(f, '%');
        if (!pourcent) {
            if (*f)
                ecrire(f, strlen(f));
            return;
        }
        if (pourcent > f)
            ecrire(f, static_cast<size_t>(pourcent - f));
        const char *debut = pourcent;
        f = pourcent + 1;
        if (*f == '%') {
            ecrire("%", 1);
            f++;
            continue;
        }
        bool a_gauche = false;
        for (; *f == '-'; f++)
            a_gauche = true;
        size_t largeur = 0;
        for (; *f >= '0' && *f <= '9' && largeur < TAILLE_TAMPON_SORTIE; f++)
            largeur = largeur * 10 + static_cast<size_t>(*f - '0');
        int precision = -1;
        if (*f == '.') {
            precision = 0;
            for (f++; *f >= '0' && *f <= '9' && precision < 100; f++)
                precision = precision * 10 + (*f - '0');
        }
        char longueur = 0;
        if (*f == 'l' || *f == 'z')
            longueur = *f++;
        char local[TAILLE_DOUBLE];
        const char *texte = local;
        size_t n = 0;
        if (*f == 'd' && precision < 0) {
            long v = longueur ? va_arg(args, long) : va_arg(args, int);
            n = static_cast<size_t>(convertir_entier(local, v) - local);
        } else if (*f == 'u' && precision < 0) {
            unsigned long v = longueur ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            n = static_cast<size_t>(convertir_naturel(local, v) - local);
        } else if (*f == 's' && precision < 0 && !longueur) {
            texte = va_arg(args, const char *);
            n = strlen(texte);
        } else if (*f == 'f' && precision == 2 && !longueur) {
            n = convertir_double(local, va_arg(args, double));
        } else {
            ecrire(debut, strlen(debut));
            return;
        }
        f++;
        mettre_champ(ecrire, texte, n, largeur, a_gauche);
    }
}

void sortie(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // Most prompts come through "%s": the text goes as it is.
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        const char *texte = va_arg(args, const char *);
        mettre(texte, strlen(texte));
    } else {
        formater(mettre, format, args);
    }
    va_end(args);
    sortie_fin_de_texte();
}

// An error text is gathered whole, then written in one call.
static std::string texte_erreur;

static void ajouter_erreur(const char *octets, size_t taille)
{
    texte_erreur.append(octets, taille);
}

void erreur(const char *format, ...)
{
    sortie_vider();
    texte_erreur.clear();
    va_list args;
    va_start(args, format);
    formater(ajouter_erreur, format, args);
    va_end(args);
    ecrire_ou_retenir(fd_erreur, texte_erreur.data(), texte_erreur.size());
}

void sortie_ouvrir(int sortie_fd, int erreur_fd)
{
    fd_sortie = sortie_fd;
    fd_erreur = erreur_fd;
    remplissage_sortie = 0;
    retenue = false;
    retenus.clear();
}
