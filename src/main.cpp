#include "main.h"

#include <csignal>

#include "app/interface/interface_client.h"
#include "app/interface/interface_resp.h"
#include "app/io/console.h"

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
    console_vider();
    return 0;
}

// The entry point is left out of the library build of this file, which tests
// and the fuzzer link to run the whole program in-process.
#ifndef BOUTIQUE_SANS_MAIN
int main(void)
{
    // A file-size limit must make a save fail, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    console_ouvrir(0, 1, 2);
    return boutique();
}
#endif
