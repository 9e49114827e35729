// The merges of a quit: a manager's table, from what its load read, this
// session's changes and the file as another session left it, to the file
// to write and what the merge says on standard error; a client's kitty.
// Each row's result is written by hand from the rule that boutique(1)
// states.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/core_logic/client.h"
#include "app/core_logic/fusion.h"
#include "app/io/console.h"
#include "app/io/donnees.h"
#include "app/io/sortie.h"
#include "outils/fichiers_et_tubes.h"

namespace {

// A table as text: records separated by ", ", each its key then its fields.
Enregistrements lire(const std::string &texte, int nb_champs)
{
    Enregistrements e;
    e.nb_champs = nb_champs;
    std::string t = texte;
    for (char &c : t)
        if (c == ',')
            c = ' ';
    std::istringstream flot(t);
    int cle;
    while (flot >> cle) {
        e.cle[e.n] = cle;
        for (int c = 0; c < CHAMPS_MAX; c++)
            e.champ[e.n][c] = 0;
        for (int c = 0; c < nb_champs; c++)
            flot >> e.champ[e.n][c];
        e.n++;
    }
    return e;
}

std::string texte(const Enregistrements &e)
{
    std::ostringstream flot;
    flot.precision(17);
    for (int i = 0; i < e.n; i++) {
        flot << (i ? ", " : "") << e.cle[i];
        for (int c = 0; c < e.nb_champs; c++)
            flot << ' ' << e.champ[i][c];
    }
    return flot.str();
}

// The records `premier`, `premier + 1` ... `dernier` of a register, none
// suspended and each kitty 0.
std::string suite(int premier, int dernier)
{
    std::string t;
    for (int cle = premier; cle <= dernier; cle++)
        t += (t.empty() ? "" : ", ") + std::to_string(cle) + " 0 0";
    return t;
}

struct CasFusion {
    const char *nom;
    Table table;
    std::string charges; // what the load read
    // What the session did, in order, as the program does it (on the first
    // record of a key): "-12" deletes it, "=12 f f" sets its fields,
    // "+12 f f" adds a record at the end.
    std::string session;
    std::string fichier; // the file as it stands
    std::string attendu; // the file to write
    std::string dit;     // standard error
};

void PrintTo(const CasFusion &c, std::ostream *os) { *os << c.nom; }

const char SUPPRIME_C[] = "a été supprimé entre-temps par une autre session : votre modification n'est pas "
                          "enregistrée.\n";
const char AJOUTE_C[] = "a été ajouté entre-temps par une autre session : votre ajout n'est pas enregistré.\n";

std::string supprime(const char *sujet, int cle)
{
    return std::string(sujet) + " " + std::to_string(cle) + " " + SUPPRIME_C;
}
std::string ajoute(const char *sujet, int cle)
{
    return std::string(sujet) + " " + std::to_string(cle) + " " + AJOUTE_C;
}
std::string plein(const char *objet, int cle)
{
    return "Tableau plein : " + std::string(objet) + " " + std::to_string(cle) + " n'est pas enregistré.\n";
}

const CasFusion cas_fusion[] = {
    // The register: a number, a kitty, the suspension.
    {"registre_sans_changement_garde_le_fichier", TABLE_CLIENTS, "1 10 0, 2 20 0", "", "1 15 0, 2 20 0, 3 0 0",
     "1 15 0, 2 20 0, 3 0 0", ""},
    {"registre_suppression_et_ajout_d_un_autre", TABLE_CLIENTS, "1 10 0, 2 20 0", "-1", "1 10 0, 2 25 0, 3 0 0",
     "2 25 0, 3 0 0", ""},
    {"registre_suppression_deja_faite_ailleurs", TABLE_CLIENTS, "1 10 0, 2 20 0", "-2", "1 10 0", "1 10 0", ""},
    {"registre_suspension_et_cagnotte_de_la_caisse", TABLE_CLIENTS, "1 10 0", "=1 10 1", "1 12.5 0", "1 12.5 1",
     ""},
    {"registre_modification_d_un_client_supprime", TABLE_CLIENTS, "1 10 0, 2 0 0", "=2 0 1", "1 10 0", "1 10 0",
     supprime("Le client", 2)},
    {"registre_client_inchange_supprime_ailleurs", TABLE_CLIENTS, "1 10 0, 2 0 0", "", "1 10 0", "1 10 0", ""},
    {"registre_supprime_puis_rajoute", TABLE_CLIENTS, "1 10 0, 2 0 0", "-1, +1 0 0", "1 30 0, 2 0 0, 3 0 0",
     "2 0 0, 3 0 0, 1 0 0", ""},
    {"registre_numero_arrive_entre_temps", TABLE_CLIENTS, "1 0 0", "+5 0 0", "1 0 0, 5 7 0", "1 0 0, 5 7 0",
     ajoute("Le client", 5)},
    {"registre_ajouts_a_la_fin_dans_l_ordre", TABLE_CLIENTS, "", "+3 0 0, +1 0 0", "2 0 0", "2 0 0, 3 0 0, 1 0 0",
     ""},
    {"registre_ajoute_puis_supprime", TABLE_CLIENTS, "1 0 0", "+2 0 0, -2", "1 0 0, 3 0 0", "1 0 0, 3 0 0", ""},
    {"registre_plein_par_un_autre", TABLE_CLIENTS, suite(1, 99), "+500 0 0", suite(1, 100), suite(1, 100),
     plein("le client", 500)},
    {"registre_plein_une_place_liberee", TABLE_CLIENTS, suite(1, 100), "-1, +500 0 0", suite(1, 100),
     suite(2, 100) + ", 500 0 0", ""},
    {"registre_plein_un_ajout_sur_deux", TABLE_CLIENTS, suite(1, 98), "+500 0 0, +600 0 0", suite(1, 99),
     suite(1, 99) + ", 500 0 0", plein("le client", 600)},
    // Records of the same number: each is known by its rank among them.
    {"doublons_le_premier_change", TABLE_CLIENTS, "5 1 0, 5 2 0", "=5 1 1", "5 1 0, 5 2 0", "5 1 1, 5 2 0", ""},
    {"doublons_le_second_change", TABLE_CLIENTS, "5 1 0, 5 2 0, 6 0 0", "-5, =5 2 1", "5 1 0, 5 2 0, 6 0 0",
     "5 2 1, 6 0 0", ""},
    {"doublons_le_premier_supprime_ailleurs", TABLE_CLIENTS, "5 1 0, 5 2 0", "=5 1 1", "5 2 0", "5 2 1", ""},
    {"doublons_le_second_supprime_ailleurs", TABLE_CLIENTS, "5 1 0, 5 2 0", "-5, =5 2 1", "5 1 0", "",
     supprime("Le client", 5)},
    {"doublons_un_supprime", TABLE_CLIENTS, "5 1 0, 5 2 0", "-5", "5 1 0, 5 2 0, 6 0 0", "5 2 0, 6 0 0", ""},
    {"doublons_tous_supprimes_puis_rajoute", TABLE_CLIENTS, "5 1 0, 5 2 0", "-5, -5, +5 0 1", "5 1 0, 5 2 0",
     "5 0 1", ""},
    // The catalogue: a reference, a weight, a volume, a price.
    {"catalogue_champs_de_chacun", TABLE_ARTICLES, "10 1 2 3", "=10 1 2 4", "10 1.5 2 3", "10 1.5 2 4", ""},
    {"catalogue_meme_champ_le_mien", TABLE_ARTICLES, "10 1 2 3", "=10 1 2 4", "10 1 2 5", "10 1 2 4", ""},
    {"catalogue_champ_remis_comme_charge", TABLE_ARTICLES, "10 1 2 3", "=10 1 2 4, =10 1 2 3", "10 1 2 5",
     "10 1 2 5", ""},
    {"catalogue_modification_d_un_article_supprime", TABLE_ARTICLES, "10 1 2 3, 11 1 1 1", "=10 1 2 4",
     "11 1 1 1", "11 1 1 1", supprime("L'article", 10)},
    {"catalogue_supprime_puis_rajoute", TABLE_ARTICLES, "10 1 2 3", "-10, +10 4 5 6", "10 9 9 9, 12 1 1 1",
     "12 1 1 1, 10 4 5 6", ""},
    {"catalogue_reference_arrivee_entre_temps", TABLE_ARTICLES, "10 1 2 3", "+20 1 1 1", "10 1 2 3, 20 2 2 2",
     "10 1 2 3, 20 2 2 2", ajoute("L'article", 20)},
    {"catalogue_lignes_dans_l_ordre", TABLE_ARTICLES, "1 1 1 1, 2 2 2 2", "=1 1 1 9, +3 1 1 1, +4 4 4 4",
     "2 2 2 2, 3 0 0 0", "2 2 2 2, 3 0 0 0, 4 4 4 4", supprime("L'article", 1) + ajoute("L'article", 3)},
};

// Standard error goes to a scratch file, read back whole.
class SortieErreur : public testing::Test {
protected:
    FILE *fichier = nullptr;
    void SetUp() override
    {
        fichier = tmpfile();
        ASSERT_NE(fichier, nullptr);
        console_ouvrir(-1, 1, fileno(fichier));
        oublier_tables();
        oublier_donnees();
    }
    void TearDown() override
    {
        oublier_tables();
        oublier_donnees();
        console_ouvrir(0, 1, 2);
        fclose(fichier);
    }
    std::string dit() { return lire_descripteur(fileno(fichier)); }
};

class Fusion : public SortieErreur, public testing::WithParamInterface<CasFusion> {};
class DeuxTables : public SortieErreur {};

// The file of each table, whose record keeps what the merge needs.
const char *fichier_de(Table t) { return t == TABLE_CLIENTS ? "donnee/client.txt" : "donnee/articles.txt"; }

// The merge of table `t` with what the record of its file keeps of its load.
void fusionner_table(Table t, const Enregistrements &miens, const Libelles &l, Enregistrements *fichier)
{
    int nb;
    const int *origine = origines(fichier_de(t), &nb);
    fusionner(lus_au_chargement(fichier_de(t)), origine, nb, miens, l, fichier);
}

// The session's changes made on its table and noted as the core notes them.
void jouer(Table t, const std::string &session, Enregistrements *miens)
{
    std::string s = session;
    for (char &c : s)
        if (c == ',')
            c = ' ';
    std::istringstream flot(s);
    std::string op;
    while (flot >> op) {
        const char quoi = op[0];
        const int cle = std::stoi(op.substr(1));
        int i = 0;
        while (i < miens->n && miens->cle[i] != cle)
            i++;
        if (quoi == '-') {
            ASSERT_LT(i, miens->n) << op;
            for (int j = i; j + 1 < miens->n; j++) {
                miens->cle[j] = miens->cle[j + 1];
                for (int c = 0; c < CHAMPS_MAX; c++)
                    miens->champ[j][c] = miens->champ[j + 1][c];
            }
            miens->n--;
            entree_retiree(t, i);
            continue;
        }
        if (quoi == '+') {
            ASSERT_EQ(i, miens->n) << op << " : la session refuse un numéro qu'elle tient";
            miens->n++;
            entree_ajoutee(t);
        } else {
            ASSERT_EQ(quoi, '=') << op;
            ASSERT_LT(i, miens->n) << op;
        }
        miens->cle[i] = cle;
        for (int c = 0; c < miens->nb_champs; c++)
            flot >> miens->champ[i][c];
    }
}

TEST_P(Fusion, FichierEcritEtLignesDites)
{
    const CasFusion &c = GetParam();
    const int nb_champs = c.table == TABLE_CLIENTS ? 2 : 3;
    const Libelles l =
        c.table == TABLE_CLIENTS ? Libelles{"Le client", "le client"} : Libelles{"L'article", "l'article"};
    const Enregistrements charges = lire(c.charges, nb_champs);
    table_chargee(c.table, fichier_de(c.table), charges);
    Enregistrements miens = charges;
    ASSERT_NO_FATAL_FAILURE(jouer(c.table, c.session, &miens));
    Enregistrements fichier = lire(c.fichier, nb_champs);
    fusionner_table(c.table, miens, l, &fichier);
    EXPECT_EQ(texte(fichier), texte(lire(c.attendu, nb_champs)));
    EXPECT_EQ(dit(), c.dit);
}

INSTANTIATE_TEST_SUITE_P(Tables, Fusion, testing::ValuesIn(cas_fusion),
                         [](const testing::TestParamInfo<CasFusion> &i) { return std::string(i.param.nom); });

// The two tables are kept apart: a change noted on one is not taken for
// one of the other.
TEST_F(DeuxTables, ChacuneSesPropresChangements)
{
    const Enregistrements registre = lire("1 0 0, 2 0 0", 2);
    const Enregistrements catalogue = lire("1 1 1 1, 2 2 2 2", 3);
    table_chargee(TABLE_CLIENTS, fichier_de(TABLE_CLIENTS), registre);
    table_chargee(TABLE_ARTICLES, fichier_de(TABLE_ARTICLES), catalogue);
    Enregistrements miens = registre;
    ASSERT_NO_FATAL_FAILURE(jouer(TABLE_CLIENTS, "-1", &miens));
    Enregistrements fichier = catalogue;
    fusionner_table(TABLE_ARTICLES, catalogue, Libelles{"L'article", "l'article"}, &fichier);
    EXPECT_EQ(texte(fichier), "1 1 1 1, 2 2 2 2");
    fichier = registre;
    fusionner_table(TABLE_CLIENTS, miens, Libelles{"Le client", "le client"}, &fichier);
    EXPECT_EQ(texte(fichier), "2 0 0");
    EXPECT_EQ(dit(), "");
}

// A client's quit moves the kitty of the file as it stands by what its
// session changed of it since the load, and keeps the file's own where the
// result would leave the float range.
struct CasCagnotte {
    const char *nom;
    float chargee, finale, fichier, attendue;
};

const CasCagnotte cas_cagnotte[] = {
    {"seule_session", 10, 11, 10, 11},
    {"credit_d_une_autre_garde", 10, 11, 15, 16},
    {"depensee_ailleurs_devient_negative", 10, 0, 5, -5},
    {"payee_deux_fois", 20, 0, 0, -20},
    {"inchangee_par_la_session", 10, 10, 7, 7},
    {"centimes", 0.5f, 0.25f, 100, 99.75f},
    {"au_dela_du_plus_grand", 0, FLT_MAX, FLT_MAX, FLT_MAX},
    {"au_dela_du_plus_petit", FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX},
};

TEST(CagnotteFusionnee, DuFichierDeplaceeDeCeQueLaSessionAChange)
{
    for (const CasCagnotte &c : cas_cagnotte)
        EXPECT_EQ(c.attendue, cagnotte_fusionnee(c.chargee, c.finale, c.fichier)) << c.nom;
}

} // namespace
