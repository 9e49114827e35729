// The saves that a run refuses: a file whose load met something it could not
// read (or whose partial load could not be copied to its backup) is never
// replaced by that run, whose saves of it fail with the load's cause.
#ifndef BOUTIQUE_REFUS_H
#define BOUTIQUE_REFUS_H

// A loaded file cannot be kept whole: its saves are refused with `cause`
// (an errno, or ECHEC_NON_ORDINAIRE of disque.h), which concerns the file
// `en_cause` (its backup), or the file itself when that is null.
void refuser_sauvegardes(const char *chemin, int cause, const char *en_cause);
// A new load of `chemin`: what the last one met no longer counts.
void lever_refus(const char *chemin);
// Whether the saves of `chemin` are refused since its load.
bool sauvegardes_refusees(const char *chemin);
// The cause of that refusal, 0 when there is none.
int cause_du_refus(const char *chemin);
// The file that the cause of a refused save concerns.
const char *chemin_en_cause(const char *chemin);
// Starts a run afresh: no save refused.
void oublier_refus(void);

#endif
