// The program writing every text at once, for the measures only: the same
// library as boutique, with the hook of the output buffer set so that each
// text is flushed as soon as it is in it. It shows what the buffer saves.
#include <csignal>

#include "app/io/console.h"
#include "main.h"

int main(void)
{
    // As the program's own entry does.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    console_ouvrir(0, 1, 2);
    sortie_apres_texte = console_vider;
    return boutique();
}
