#include "interface_client.h"

#include <cmath>

#include "../core_logic/client.h"
#include "../core_logic/responsable.h"
#include "../io/console.h"
#include "interface_resp.h"

void affiche_client(void)
{
    sortie("\n"
           "+-------------+\n"
           "|| Bonjour ! ||\n"
           "+-------------+\n"
           "\n"
           "+----------------------------------------------------------------+\n"
           "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
           "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
           "||\t2 : Afficher les articles disponibles.\t\t\t||\n"
           "||\t3 : Ajouter un article au panier.   \t\t\t||\n"
           "||\t4 : Supprimer un article du panier. \t\t\t||\n"
           "||\t5 : Modifier la quantité d'un article du panier. \t||\n"
           "||\t6 : Réinitialiser le panier.\t\t\t\t||\n"
           "||\t9 : Quitter.\t\t\t\t\t\t||\n"
           "+----------------------------------------------------------------+\n");
}

static bool choix_client_valide(int choix)
{
    return (choix >= 0 && choix <= 6) || choix == 9;
}

void menu_client(int *choix)
{
    affiche_client();
    static const Invite invite = {"Vous choisissez: ", "ERREUR : Veuillez entrer un choix valide : ",
                                  VIDAGE_PUIS_ERREUR, false};
    *choix = demander_entier(invite, choix_client_valide);
}

static bool reponse_oui_non(int v) { return v == 0 || v == 1; }

// The budget is used in single precision: it must stay finite as a float.
static bool budget_valide(double v) { return v > 0 && std::isfinite(static_cast<float>(v)); }

// Step 1 of the set-up: a number that is read but not in the register does
// not discard its line, so the next number on it is the next try.
static int demander_numero_client(const int tNumClient[], int tLogClient)
{
    static const Invite invite = {"Veuillez saisir votre numéro de client : ",
                                  "ERREUR : Veuillez entrer un numéro de client valide : ", VIDAGE_PUIS_ERREUR, false};
    sortie("%s", invite.texte);
    for (;;) {
        int numero;
        while (!saisir_entier(&numero))
            refuser(invite);
        if (trouver_index_client(numero, tNumClient, tLogClient) != -1)
            return numero;
        sortie("%s", invite.erreur);
    }
}

void configurer_session_client(const int tNumClient[], int tLogClient, double *budget, float *volumeCoffre,
                               float *chargeMaximale, int *numClient)
{
    static const Invite question_budget = {
        "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ",
        "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ", VIDAGE_PUIS_ERREUR, false};
    static const Invite invite_budget = {"Entrez le budget à ne pas dépasser : ",
                                         "ERREUR : Veuillez entrer un budget valide (nombre positif) : ",
                                         VIDAGE_PUIS_ERREUR, false};
    static const Invite invite_volume = {"Veuillez saisir la taille disponible du véhicule (en litres) : ",
                                         "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ",
                                         VIDAGE_PUIS_ERREUR, false};
    static const Invite invite_charge = {"Veuillez saisir la charge maximale autorisée (en kg) : ",
                                         "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ",
                                         VIDAGE_PUIS_ERREUR, false};

    *numClient = demander_numero_client(tNumClient, tLogClient);
    if (demander_entier(question_budget, reponse_oui_non) == 1)
        *budget = demander_double(invite_budget, budget_valide);
    *volumeCoffre = demander_flottant(invite_volume, flottant_strictement_positif);
    *chargeMaximale = demander_flottant(invite_charge, flottant_strictement_positif);
}

void global_client(void)
{
    int tRef[CAPACITE] = {0}, tNumClient[CAPACITE] = {0}, tSus[CAPACITE] = {0};
    float tPoids[CAPACITE] = {0}, tVol[CAPACITE] = {0}, tPrixUnitaire[CAPACITE] = {0}, tCagnotte[CAPACITE] = {0};
    int tPanier[CAPACITE] = {0}, tQuantite[CAPACITE] = {0};
    int tLogPanier = 0;
    double budget = -1;
    int numClient = 0, choix = 0;
    float volumeCoffre = 0, chargeMaximale = 0;
    (void)tPanier;
    (void)tQuantite;
    (void)tLogPanier;

    int tLogArticle = chargementArticles(tRef, tPoids, tVol, tPrixUnitaire, CAPACITE);
    int tLogClient = charger_clients(tNumClient, tCagnotte, tSus, CAPACITE);
    configurer_session_client(tNumClient, tLogClient, &budget, &volumeCoffre, &chargeMaximale, &numClient);

    for (;;) {
        menu_client(&choix);
        switch (choix) {
        case 2:
            affichArticles(tRef, tPoids, tVol, tPrixUnitaire, tLogArticle);
            break;
        case 9:
            sauvegarde_clients(tNumClient, tCagnotte, tSus, tLogClient);
            sortie("Au revoir !\n");
            return;
        default:
            break;
        }
    }
}
