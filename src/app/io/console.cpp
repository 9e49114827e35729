#include "console.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "lecteur.h"
#include "sortie.h"
#include "terminal.h"

// ---------------------------------------------------------------- console

static Lecteur entree;

bool console_flux_standard(void)
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor: this one, the lower ones being open.
        int nul = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (nul < 0)
            return false;
        if (nul != fd) {
            close(nul);
            return false;
        }
    }
    return true;
}

void console_ouvrir(int fd_entree, int sortie_fd, int erreur_fd)
{
    lecteur_sur_fd(&entree, fd_entree, sortie_vider);
    sortie_ouvrir(sortie_fd, erreur_fd);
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

void saisir_mot_secret(char *mot, size_t capacite, size_t *longueur)
{
    if (entree.fd < 0 || !isatty(entree.fd)) {
        saisir_mot(mot, capacite, longueur);
        return;
    }
    // The echo goes off before the prompt is shown, so that nothing typed as
    // soon as it appears can be echoed.
    bool coupe = terminal_couper_echo(entree.fd);
    sortie_vider();
    // The end of input, too, comes back here before it stops the program.
    Lecture r = lecteur_mot(&entree, mot, capacite, longueur);
    if (coupe)
        terminal_remettre_echo();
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
