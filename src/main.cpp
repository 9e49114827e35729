#include "main.h"

#include "app/interface/interface_client.h"
#include "app/interface/interface_resp.h"
#include "app/io/console.h"
#include "app/io/sortie.h"

static bool interface_valide(int v) { return v == 1 || v == 2; }

int choixInterface(void)
{
    sortie("Choix de l'interface: \n"
           "1. Interface 'responsable': Pour les responsables\n"
           "2. Interface 'Client'     : Pour les clients\n");
    // The prompt comes again after each error text, on the same line.
    int choix;
    for (;;) {
        sortie("Vous choisissez l'interface n°: ");
        if (saisir_entier(&choix) && interface_valide(choix))
            break;
        sortie("ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
        vider_ligne();
    }
    sortie(choix == 1 ? "Vous avez choisi l'interface responsable.\n" : "Vous avez choisi l'interface client.\n");
    return choix;
}

int boutique(void)
{
    try {
        if (choixInterface() == 2)
            global_client();
        else if (affichageConnexion() == 0)
            global_resp();
    } catch (const FinDeSaisie &) {
        erreur("\nFin de la saisie : arrêt du programme sans sauvegarde des données.\n");
    }
    sortie_vider();
    return 0;
}

// The entry point is left out of the library build of this file, which tests
// and the fuzzer link to run the whole program in-process.
#ifndef BOUTIQUE_SANS_MAIN
#include "commande/commande.h"

// The command line is ignored, save for `--help` or `--version` alone.
static const Programme BOUTIQUE = {
    "boutique",
    "Usage : boutique\n"
    "Programme de caisse en console. Il lit les réponses sur l'entrée standard et\n"
    "garde ses données dans le dossier donnee/ du dossier de travail ; le premier\n"
    "mot de passe responsable se choisit avec boutique-init. Tout autre argument\n"
    "est ignoré.\n"
    "  --help     affiche cette aide\n"
    "  --version  affiche la version\n"
    "Voir boutique(1) et boutique-init(1).\n",
    false,
};

int main(int argc, char **argv)
{
    int statut = demarrer(BOUTIQUE, argc, argv);
    if (statut >= 0)
        return statut;
    return boutique();
}
#endif
