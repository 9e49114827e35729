// The catalogue and its file, the changes the manager makes to the tables,
// and the password file with its shift cipher.
#ifndef BOUTIQUE_RESPONSABLE_H
#define BOUTIQUE_RESPONSABLE_H

#include <cstddef>

#include "client.h"

extern const char CHEMIN_ARTICLES[];
extern const char CHEMIN_MDP[];

int chargementArticles(int tRef[], float tPoids[], float tVol[], float tPrix[], int tPhysique);
// 0 saved; -1 not saved, the file keeping its former content.
int sauvegardArticles(const int tRef[], const float tPoids[], const float tVol[], const float tPrix[], int tLogique);

// The manager's changes to the catalogue and the register, each told to
// tables.h as it is made. Each of the four below first calls its screen to
// read the values; the refusals go to standard error.
// 0 added; -1 the reference is already there; -2 the catalogue is full. The
// screen asks the four values first, whatever the count; the capacity is
// then tested before the duplicate. ref, poids, volume and prix are working
// storage.
int ajouterArticle(int tRef[], float tPoids[], float tVol[], float tPrix[], int *tLogique, int tPhysique, int ref,
                   float poids, float volume, float prix);
// Sets *index to the first entry holding ref, or to -1 after the refusal.
void rechercheRefArticle(const int tRef[], int ref, int *index, int tLogique);
void supprimerArticle(int tRef[], float tPoids[], float tVol[], float tPrix[], int *tLogique);
void modifierArticle(const int tRef[], float tPoids[], float tVol[], float tPrix[], int tLogique);
void ajouterClient(int tNumClient[], float tCagnotte[], int tSus[], int *tLogique);
// The changes that the client screens make once they have their answer:
// client `index` has the suspension flag `suspendu`; client `index` leaves
// the register, the clients after it moving down.
void changer_suspension(int tSus[], int index, int suspendu);
void supprimer_client(int tNumClient[], float tCagnotte[], int tSus[], int *tLogique, int index);

// A password is one word of 1 to MDP_MAX bytes. Words are given with their
// length: any byte but whitespace may stand in them.
const size_t MDP_MAX = 20;

// The shift cipher, one mapping under two names: each ASCII letter moves by
// `decalage` within its own case (a negative shift may leave the letters);
// every other byte stays.
void chiffrementCesar(char *mdp, size_t longueur, int decalage);
void dechiffrerCesar(char *texte, size_t longueur, int decalage);
// 0 the word is the password; -1 the password file cannot be read or is not
// in its format; -2 the word is not the password. The word's first MDP_MAX
// bytes are ciphered in place.
int decodageMDP(char *mdpEnter, size_t longueur);
// -1 when the two entries differ (nothing saved); else enregistrerMotDePasse.
int verifModifMDP(char *mdp, size_t longueur, const char *confirmMDP, size_t longueurConfirm, int decalage);
// Saves the password file atomically, readable by its owner only. 0 saved
// (`mdp` then holds the cipher text); -1 not saved, `mdp` and the file kept.
int enregistrerMotDePasse(char *mdp, size_t longueur, int decalage);
// The same where no password file is yet: nothing written when there is
// one, even one that another run made meanwhile.
enum EcritureMotDePasse { MOT_DE_PASSE_ECRIT, MOT_DE_PASSE_NON_ECRIT, MOT_DE_PASSE_DEJA_LA };
EcritureMotDePasse creerMotDePasse(char *mdp, size_t longueur, int decalage);

#endif
