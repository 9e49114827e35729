#include "execution.h"

#include "core_logic/fusion.h"
#include "interface/textes_gardes.h"
#include "io/chemin.h"
#include "io/console.h"
#include "io/refus.h"
#include "io/terminal.h"
#include "io/verrou.h"

void commencer_execution(int fd_entree, int fd_sortie, int fd_erreur)
{
    console_ouvrir(fd_entree, fd_sortie, fd_erreur);
    terminal_oublier();
    oublier_liens_signales();
    oublier_refus();
    oublier_verrous();
    oublier_chargements();
    oublier_textes_gardes();
}
