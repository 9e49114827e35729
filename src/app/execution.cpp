/*
 * Opens the console on the given descriptors, then clears what an earlier run in the process left
 * behind; the tables' generations go on.
 */
#include "execution.h"

#include "app/core_logic/tables.h"
#include "app/interface/textes_gardes.h"
#include "app/io/chemin.h"
#include "app/io/console.h"
#include "app/io/donnees.h"
#include "app/io/terminal.h"
#include "app/io/verrou.h"

void commencer_execution(int fd_entree, int fd_sortie, int fd_erreur)
{
    console_ouvrir(fd_entree, fd_sortie, fd_erreur);
    terminal_oublier();
    oublier_liens_signales();
    oublier_donnees();
    oublier_verrous();
    oublier_tables();
    oublier_textes_gardes();
}
