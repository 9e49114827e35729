// The output's buffer, for the inline writers of sortie.h alone: a row is
// written in place, and a kept text copied, without a call. Nothing else
// touches it.
#ifndef BOUTIQUE_SORTIE_TAMPON_H
#define BOUTIQUE_SORTIE_TAMPON_H

#include <cstddef>

// The output buffer and the count of bytes it holds. Only sortie.cpp
// changes them, but for the end of a typed text (sortie_remplie): a row is
// written in place, and a kept text copied, without a call (what hiding
// them behind calls costs: bench/README.md, "Les textes gardés").
const size_t TAILLE_TAMPON_SORTIE = 65536;
extern char tampon_sortie[TAILLE_TAMPON_SORTIE];
extern size_t remplissage_sortie;

// The buffer written out, then room for `taille` bytes at its start; null
// when even the empty buffer cannot hold them.
char *sortie_place_apres_vidage(size_t taille);

// Room for `taille` bytes at the end of the buffer, which goes out first if
// they do not fit; null when even the empty buffer cannot hold them.
inline char *sortie_place(size_t taille)
{
    if (taille <= TAILLE_TAMPON_SORTIE - remplissage_sortie)
        return tampon_sortie + remplissage_sortie;
    return sortie_place_apres_vidage(taille);
}

// The buffer now holds what was written up to `fin` from sortie_place.
inline void sortie_remplie(const char *fin)
{
    remplissage_sortie = static_cast<size_t>(fin - tampon_sortie);
}

#endif
