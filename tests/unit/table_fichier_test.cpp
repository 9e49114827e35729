// The file of a table described by data: its lines written from its fields
// and texts, the file read again with those fields where another writer
// changed it, and what a save gives and says where it cannot merge or
// cannot look. A made-up table of four fields, int and float mixed, each
// written between texts of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/core_logic/table_fichier.h"
#include "app/execution.h"
#include "app/io/sortie.h"
#include "outils/dossier_jetable.h"
#include "outils/fichiers_et_tubes.h"

namespace fs = std::filesystem;

namespace {

void signaler(const char *chemin, int cause) { erreur("échec %s %d\n", chemin, cause); }

const TableFichier TABLE = {
    TABLE_ARTICLES, "donnee/table.txt",     "dfdf", {"\t", " ", "  ", "\t\t", "\n"},
    Libelles{"La ligne", "la ligne"}, "Relue en partie.\n", signaler,
};

// The program's run in a scratch folder: standard error kept in a scratch
// file, read back whole.
class TableEnFichier : public testing::Test {
protected:
    DossierJetable jetable;
    fs::path avant = fs::current_path();
    FILE *sortie_erreur = nullptr;

    void SetUp() override
    {
        sortie_erreur = tmpfile();
        ASSERT_NE(sortie_erreur, nullptr);
        fs::current_path(jetable.travail());
        commencer_execution(-1, 1, fileno(sortie_erreur));
    }
    void TearDown() override
    {
        commencer_execution(0, 1, 2);
        fs::current_path(avant);
        fclose(sortie_erreur);
    }
    std::string dit()
    {
        sortie_vider();
        return lire_descripteur(fileno(sortie_erreur));
    }
    std::string fichier() { return lire(jetable.donnee() / "table.txt"); }
    void poser(const std::string &texte) { ecrire(jetable.donnee() / "table.txt", texte); }
};

const char CHARGE[] = "1 2.5 3 4.25\n2 0 1 -1\n";

// One record more than a table holds.
std::string trop_long()
{
    std::string t;
    for (int i = 0; i <= CAPACITE; i++)
        t += std::to_string(i) + " 0 0 0\n";
    return t;
}

struct CasSauvegarde {
    const char *nom;
    std::string entre_temps; // the file as another writer leaves it after the load
    SauvegardeTable resultat;
    std::string ecrit; // the file after the save
    std::string dit;   // standard error
};

void PrintTo(const CasSauvegarde &c, std::ostream *os) { *os << c.nom; }

// The session sets the int field of record 2 to 5 and the last float of
// record 1 to 0.125.
const CasSauvegarde cas_sauvegarde[] = {
    {"fichier_tel_que_charge", CHARGE, TABLE_ENREGISTREE, "\t1 2.50  3\t\t0.12\n\t2 0.00  5\t\t-1.00\n", ""},
    {"fichier_change_relu_avec_ses_champs", "1 2.5 3 4.25\n2 0 1 -1\n3 9 8 7.5\n", TABLE_ENREGISTREE,
     "\t1 2.50  3\t\t0.12\n\t2 0.00  5\t\t-1.00\n\t3 9.00  8\t\t7.50\n", ""},
    {"fichier_relu_en_partie_laisse", "1 2.5 3 4.25\n2 x\n", TABLE_LAISSEE, "1 2.5 3 4.25\n2 x\n",
     "Relue en partie.\n"},
    {"fichier_trop_long_laisse", trop_long(), TABLE_LAISSEE, trop_long(), "Relue en partie.\n"},
};

class Sauvegarde : public TableEnFichier, public testing::WithParamInterface<CasSauvegarde> {};

TEST_P(Sauvegarde, FichierEcritEtLignesDites)
{
    const CasSauvegarde &c = GetParam();
    poser(CHARGE);
    Enregistrements miens;
    ASSERT_EQ(2, charger_table(TABLE, &miens, CAPACITE));
    miens.champ[1][1] = 5;
    miens.champ[0][2] = 0.125;
    poser(c.entre_temps);
    EXPECT_EQ(c.resultat, sauvegarder_table(TABLE, miens));
    EXPECT_EQ(fichier(), c.ecrit);
    EXPECT_EQ(dit(), c.dit);
}

INSTANTIATE_TEST_SUITE_P(Table, Sauvegarde, testing::ValuesIn(cas_sauvegarde),
                         [](const testing::TestParamInfo<CasSauvegarde> &i) { return std::string(i.param.nom); });

// The load reads each field into its place, int or float, and keeps at most
// the records asked for.
TEST_F(TableEnFichier, ChargementParChamps)
{
    poser("\xEF\xBB\xBF" "7 1.5 -2 3\n8 0 4 0.25\n9 1 1 1\n");
    Enregistrements e;
    EXPECT_EQ(2, charger_table(TABLE, &e, 2));
    ASSERT_EQ(2, e.n);
    EXPECT_EQ(3, e.nb_champs);
    EXPECT_EQ(7, e.cle[0]);
    EXPECT_EQ(1.5, e.champ[0][0]);
    EXPECT_EQ(-2, e.champ[0][1]);
    EXPECT_EQ(3, e.champ[0][2]);
    EXPECT_EQ(8, e.cle[1]);
    EXPECT_EQ(0.25, e.champ[1][2]);
    EXPECT_EQ(dit(), "Tableau plein\nAttention : lecture de donnee/table.txt arrêtée après 2 enregistrements ; "
                     "fichier complet copié dans donnee/table.txt.bak\n");
}

// A file that cannot be opened loads as an empty table, its open's cause
// said by the load's own line, whatever the table says of its saves.
TEST_F(TableEnFichier, ChargementSansFichier)
{
    Enregistrements e;
    EXPECT_EQ(0, charger_table(TABLE, &e, CAPACITE));
    EXPECT_EQ(0, e.n);
    EXPECT_EQ(dit(), std::string("fopen: ") + strerror(ENOENT) + "\n");
}

// A file gone since the load: its look fails, said by the table's own
// failure line, and nothing is written.
TEST_F(TableEnFichier, FichierDisparuNonEnregistre)
{
    poser(CHARGE);
    Enregistrements miens;
    ASSERT_EQ(2, charger_table(TABLE, &miens, CAPACITE));
    fs::remove(jetable.donnee() / "table.txt");
    EXPECT_EQ(TABLE_NON_ENREGISTREE, sauvegarder_table(TABLE, miens));
    EXPECT_FALSE(fs::exists(jetable.donnee() / "table.txt"));
    EXPECT_EQ(dit(), "échec donnee/table.txt " + std::to_string(ENOENT) + "\n");
}

// A merge of one's own: what it leaves is not written and nothing after it
// is said; what it makes is written, then said by what comes after.
TEST_F(TableEnFichier, FusionDonnee)
{
    poser(CHARGE);
    Enregistrements miens;
    ASSERT_EQ(2, charger_table(TABLE, &miens, CAPACITE));
    poser("2 0 1 -1\n");
    int apres = 0;
    const ApresFusion compter = [&](const Enregistrements &ecrit) { apres += ecrit.n; };
    const Fusion laisser = [](const Enregistrements &, Enregistrements *, bool) { return false; };
    EXPECT_EQ(TABLE_LAISSEE, sauvegarder_table(TABLE, miens, laisser, compter));
    EXPECT_EQ(fichier(), "2 0 1 -1\n");
    const Fusion doubler = [](const Enregistrements &, Enregistrements *f, bool partiel) {
        f->champ[0][1] *= 2;
        return !partiel;
    };
    EXPECT_EQ(TABLE_ENREGISTREE, sauvegarder_table(TABLE, miens, doubler, compter));
    EXPECT_EQ(fichier(), "\t2 0.00  2\t\t-1.00\n");
    EXPECT_EQ(1, apres);
    EXPECT_EQ(dit(), "");
}

} // namespace
