// boutique-init: puts the first manager password in place, in the working
// directory, before the first login. It never replaces an existing password.
#include <cerrno>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core_logic/responsable.h"
#include "app/io/console.h"
#include "app/io/sortie.h"
#include "commande/commande.h"

static const char DEJA_LA[] = "Le fichier donnee/mdp.txt existe déjà : il n'est pas remplacé.";

static int refuser_init(const char *message)
{
    erreur("%s\n", message);
    return 1;
}

static int initialiser(void)
{
    struct stat st;
    if (lstat(CHEMIN_MDP, &st) == 0)
        return refuser_init(DEJA_LA);
    if (mkdir("donnee", 0777) != 0 && errno != EEXIST) {
        erreur("Impossible de créer le dossier donnee : %s\n", strerror(errno));
        return 1;
    }
    // One byte more than a password may hold, to tell a word that is too long.
    char mdp[MDP_MAX + 1], confirmation[MDP_MAX + 1];
    size_t longueur = 0, longueur_confirmation = 0;
    sortie("Choisissez le mot de passe responsable (%zu caractères au plus) : ", MDP_MAX);
    saisir_mot_secret(mdp, sizeof mdp, &longueur);
    if (longueur > MDP_MAX)
        return refuser_init("Mot de passe trop long : aucun mot de passe enregistré.");
    sortie("Entrez à nouveau le mot de passe : ");
    saisir_mot_secret(confirmation, sizeof confirmation, &longueur_confirmation);
    if (longueur != longueur_confirmation || memcmp(mdp, confirmation, longueur) != 0)
        return refuser_init("Les deux saisies diffèrent : aucun mot de passe enregistré.");
    std::random_device hasard;
    int decalage = static_cast<int>(hasard() % 26);
    // Another run may have made the file since the check above: it is kept.
    EcritureMotDePasse r = creerMotDePasse(mdp, longueur, decalage);
    if (r == MOT_DE_PASSE_DEJA_LA)
        return refuser_init(DEJA_LA);
    if (r == MOT_DE_PASSE_NON_ECRIT)
        return 1;
    sortie("Mot de passe responsable enregistré dans donnee/mdp.txt.\n");
    return 0;
}

// `--help` and `--version` alone print their text; any other argument is
// refused with 2.
static const Programme BOUTIQUE_INIT = {
    "boutique-init",
    "Usage : boutique-init\n"
    "Choisit le premier mot de passe responsable de boutique : il le demande deux\n"
    "fois sur l'entrée standard et l'écrit chiffré dans donnee/mdp.txt (droits\n"
    "0600), dans le dossier de travail. Un mot de passe existant n'est jamais\n"
    "remplacé.\n"
    "  --help     affiche cette aide\n"
    "  --version  affiche la version\n"
    "Voir boutique-init(1) et boutique(1).\n",
    true,
};

int main(int argc, char **argv)
{
    int statut = demarrer(BOUTIQUE_INIT, argc, argv);
    if (statut >= 0)
        return statut;
    try {
        statut = initialiser();
    } catch (const FinDeSaisie &) {
        statut = refuser_init("\nFin de la saisie : aucun mot de passe enregistré.");
    }
    sortie_vider();
    return statut;
}
