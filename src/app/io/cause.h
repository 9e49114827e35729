// Why a call of io failed, as one value that its caller acts on and says:
// an errno, or a cause of ours that is not one (below zero, out of errno's
// range); AUCUNE_CAUSE where the call did what it was asked.
#ifndef BOUTIQUE_CAUSE_H
#define BOUTIQUE_CAUSE_H

#include <cerrno>

struct Cause {
    int valeur;
    // Whether the call failed.
    explicit operator bool() const { return valeur != 0; }
    bool operator==(Cause autre) const { return valeur == autre.valeur; }
    bool operator!=(Cause autre) const { return valeur != autre.valeur; }
};

const Cause AUCUNE_CAUSE = {0};
// A path that is, after its links, neither a regular file nor a folder (a
// FIFO, a device, a socket).
const Cause ECHEC_NON_ORDINAIRE = {-2};
// A save under the lock of its folder whose last check found that lock no
// longer the folder's: nothing is written, no temporary left.
const Cause ECHEC_VERROU_PERDU = {-3};

// errno as a cause, taken right after the call that failed.
inline Cause cause_errno() { return Cause{errno}; }

#endif
