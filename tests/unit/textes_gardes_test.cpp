// A listing kept from a table is made again once the table is loaded
// afresh, even in the same run and with nothing dropped in between: what
// it was made from is the table's load, not where the table lies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "app/execution.h"
#include "app/interface/interface_resp.h"
#include "app/io/console.h"
#include "app/io/sortie.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace {

struct CasChargement {
    const char *nom;
    const char *fichier; // in donnee/
    const char *premier, *second;
    // A row of the second load's listing.
    const char *ligne;
};

const CasChargement cas_chargements[] = {
    {"catalogue", "articles.txt", "7 1 2 3\n", "7 4 5 6\n", "\t 7\t  4.00\t  5.00\t  6.00\n\n"},
    {"registre", "client.txt", "12 3 0\n", "12 5 1\n", "\t 12\t\t 5.00\t\t 1\n\n"},
};

// Loads the table of `c` from the file as it is, the same arrays each time,
// and lists it.
void charger_et_lister(const CasChargement &c)
{
    static int tRef[CAPACITE], tSus[CAPACITE];
    static float tPoids[CAPACITE], tVol[CAPACITE], tPrix[CAPACITE], tCagnotte[CAPACITE];
    if (std::string(c.fichier) == "articles.txt") {
        int n = chargementArticles(tRef, tPoids, tVol, tPrix, CAPACITE);
        affichArticles(tRef, tPoids, tVol, tPrix, n);
    } else {
        int n = charger_clients(tRef, tCagnotte, tSus, CAPACITE);
        affichClients(tRef, tCagnotte, tSus, n);
    }
}

TEST(TextesGardes, UnNouveauChargementRefaitLaListeDeSaTable)
{
    for (const CasChargement &c : cas_chargements) {
        DossierJetable dossier;
        const int retour = open(".", O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(chdir(dossier.travail().c_str()), 0);
        const int in = memfd_create("entree", 0), out = memfd_create("sortie", 0), err = memfd_create("erreur", 0);
        commencer_execution(in, out, err);
        std::ofstream(dossier.donnee() / c.fichier, std::ios::binary) << c.premier;
        charger_et_lister(c);
        sortie_vider();
        const std::string premiere = lire_descripteur(out);
        std::ofstream(dossier.donnee() / c.fichier, std::ios::binary) << c.second;
        charger_et_lister(c);
        sortie_vider();
        const std::string tout = lire_descripteur(out);
        console_ouvrir(0, 1, 2);
        EXPECT_EQ(fchdir(retour), 0);
        for (int fd : {retour, in, out, err})
            close(fd);
        EXPECT_EQ(premiere.find(c.ligne), std::string::npos) << c.nom << premiere;
        EXPECT_NE(tout.find(c.ligne, premiere.size()), std::string::npos) << c.nom << "\n" << tout;
    }
}

} // namespace
