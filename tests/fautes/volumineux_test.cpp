// Inputs far larger than the program's tables or its memory: data files
// made at test time (an enormous line, ten thousand records, 200 MiB under a
// memory limit), a megabyte of numbers stuck together at a prompt, and
// tokens of a gigabyte streamed to standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commun.h"

namespace {

std::string articles(int n)
{
    std::string texte;
    char ligne[64];
    for (int i = 1; i <= n; i++) {
        snprintf(ligne, sizeof ligne, "%d %d.25 2 3.5\n", i, i % 7);
        texte += ligne;
    }
    return texte;
}

std::string clients(int n)
{
    std::string texte;
    char ligne[64];
    for (int i = 1; i <= n; i++) {
        snprintf(ligne, sizeof ligne, "%d %d.50 %d\n", i, i, i % 2 == 0);
        texte += ligne;
    }
    return texte;
}

// The listing of the first `n` articles of articles(), as the program shows it.
std::string liste_articles(int n)
{
    std::string texte = "\t Ref\t Poids\t Volume\t Prix\n";
    char ligne[96];
    for (int i = 1; i <= n; i++) {
        snprintf(ligne, sizeof ligne, "\t %d\t  %d.25\t  2.00\t  3.50\n\n", i, i % 7);
        texte += ligne;
    }
    return texte + "\n+-------------+";
}

std::string arret(const char *fichier, int n)
{
    return std::string("Attention : lecture de donnee/") + fichier + " arrêtée après " + std::to_string(n) +
           " enregistrements ; fichier complet copié dans donnee/" + fichier + ".bak\n";
}

struct CasVolumineux {
    const char *nom;
    std::string articles, clients;
    int articles_lus;                 // articles shown by the listing
    std::string erreur;               // standard error, whole
    std::string clients_enregistres;  // donnee/client.txt after the quit
};

std::vector<CasVolumineux> cas_volumineux()
{
    const std::string petit = "12 10.00 1\n"; // suspended: the checkout asks nothing
    return {
        {"ligne_enorme_de_chiffres", std::string(8 << 20, '7') + "\n", petit, 0, arret("articles.txt", 0), petit},
        {"mot_enorme_apres_un_article", articles(1) + std::string(4 << 20, 'x'), petit, 1, arret("articles.txt", 1),
         petit},
        {"blancs_seulement", std::string(1 << 20, '\n') + std::string(1 << 20, ' '), petit, 0, "", petit},
        {"dix_mille_articles", articles(10000), petit, 100, "Tableau plein\n" + arret("articles.txt", 100), petit},
        {"dix_mille_clients", articles(3), clients(10000), 3, "Tableau plein\n" + arret("client.txt", 100),
         clients(100)},
    };
}

void PrintTo(const CasVolumineux &c, std::ostream *os) { *os << c.nom; }

class FichierVolumineux : public testing::TestWithParam<CasVolumineux> {};

TEST_P(FichierVolumineux, ChargeSelonLesRegles)
{
    const CasVolumineux &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", c.articles}, {"client.txt", c.clients}});
    const Resultat r = d.executer("2\n12\n0\n1\n1\n2\n9\n");
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.erreur, r.erreur);
    EXPECT_NE(std::string::npos, r.sortie.find(liste_articles(c.articles_lus))) << "liste des articles";
    EXPECT_TRUE(r.sortie.size() >= 12 && r.sortie.compare(r.sortie.size() - 12, 12, "Au revoir !\n") == 0);
    Inventaire attendu = {{"articles.txt", c.articles}, {"client.txt", c.clients_enregistres}};
    if (c.erreur.find("articles.txt.bak") != std::string::npos)
        attendu["articles.txt.bak"] = c.articles;
    if (c.erreur.find("client.txt.bak") != std::string::npos)
        attendu["client.txt.bak"] = c.clients;
    const Inventaire apres = inventaire(d.donnee());
    EXPECT_TRUE(attendu == apres) << "fichiers de donnee/ inattendus";
}

std::string nom_de(const testing::TestParamInfo<CasVolumineux> &info) { return info.param.nom; }

INSTANTIATE_TEST_SUITE_P(Generes, FichierVolumineux, testing::ValuesIn(cas_volumineux()), nom_de);

// A megabyte of numbers stuck together with no blank between them ("7+7+1+1+1"
// modifies article 7 again and again): each read must cost the length of its
// number, not of the rest of the input, or the run never ends in practice.
TEST(SaisieVolumineuse, NombresColles)
{
    const int tours = 100000;
    std::string entree = "1\nsecret\n";
    for (int i = 0; i < tours; i++)
        entree += "7+7+1+1+1+";
    entree += "\n12\n";
    Dossier d;
    d.installer(Inventaire{{"articles.txt", "7 2 2 2\n"}, {"client.txt", ""}, {"mdp.txt", "vhfuhw 3"}});
    const Resultat r = d.executer(entree);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ("", r.erreur);
    EXPECT_EQ("\t 7\t  1.00\t 1.00\t 1.00\n", inventaire(d.donnee()).at("articles.txt"));
    size_t modifications = 0;
    for (size_t p = r.sortie.find("Quel est le nouveau prix"); p != std::string::npos;
         p = r.sortie.find("Quel est le nouveau prix", p + 1))
        modifications++;
    EXPECT_EQ(static_cast<size_t>(tours), modifications);
}

// A file of 200 MiB loads and is copied in a few MiB: the loader reads as it
// goes, a token no longer than its bound, and the backup copy streams from
// the same descriptor.
struct CasMemoire {
    const char *nom;
    const char *fichier; // of donnee/, the large one
    std::string debut;   // the file's first bytes
    char suite;          // the byte of all the rest, or a hole for '\0'
    std::string erreur;
};

void PrintTo(const CasMemoire &c, std::ostream *os) { *os << c.nom; }

const long TAILLE = 200L << 20;

std::string arret_apres_un(const char *fichier)
{
    return std::string("Attention : lecture de donnee/") + fichier +
           " arrêtée après 1 enregistrements ; fichier complet copié dans donnee/" + fichier + ".bak\n";
}

const CasMemoire cas_memoire[] = {
    {"blancs", "client.txt", "12 10 1\n", ' ', ""},
    // Zero bytes stop the load after the first record: the whole file is
    // copied to the backup.
    {"trou_apres_un_client", "client.txt", "12 10 1\n", '\0', arret_apres_un("client.txt")},
    // The second record's weight (balance) is one number of 200 MiB of
    // digits, scanned to its end and out of range: the load stops there.
    {"jeton_geant_article", "articles.txt", "7 1.5 2 2.5\n8 ", '9', arret_apres_un("articles.txt")},
    {"jeton_geant_client", "client.txt", "12 10 1\n13 ", '9', arret_apres_un("client.txt")},
};

class Memoire : public testing::TestWithParam<CasMemoire> {};

long taille(const fs::path &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST_P(Memoire, BorneeQuelleQueSoitLaTaille)
{
    if (SOUS_SANITISEUR)
        GTEST_SKIP() << "AddressSanitizer réserve plus de mémoire virtuelle que la limite : vérifié hors sanitizer";
    const CasMemoire &c = GetParam();
    Dossier d;
    d.installer(Inventaire{{"articles.txt", ARTICLES}, {"client.txt", CLIENTS}});
    const fs::path p = d.donnee() / c.fichier;
    {
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(static_cast<ssize_t>(c.debut.size()), write(fd, c.debut.data(), c.debut.size()));
        if (c.suite == '\0') {
            ASSERT_EQ(0, ftruncate(fd, TAILLE));
        } else {
            const std::string bloc(1 << 20, c.suite);
            for (long ecrit = static_cast<long>(c.debut.size()); ecrit < TAILLE;) {
                const size_t n = static_cast<size_t>(std::min(TAILLE - ecrit, static_cast<long>(bloc.size())));
                ASSERT_EQ(static_cast<ssize_t>(n), write(fd, bloc.data(), n));
                ecrit += static_cast<long>(n);
            }
        }
        close(fd);
    }
    ASSERT_EQ(TAILLE, taille(p));
    // 64 MiB of address space: the program and its libraries, not the file.
    Options o;
    o.limite_memoire = 64L << 20;
    const Resultat r = d.executer(CLIENT_QUITTE, o);
    EXPECT_EQ(0, r.statut) << r.erreur;
    EXPECT_EQ(c.erreur, r.erreur);
    // The client's run saves the register only.
    EXPECT_EQ(CLIENTS_SAUVES, lire(d.donnee() / "client.txt"));
    if (std::string(c.fichier) != "client.txt") {
        EXPECT_EQ(TAILLE, taille(p));
    }
    if (!c.erreur.empty()) {
        EXPECT_EQ(TAILLE, taille(d.donnee() / (std::string(c.fichier) + ".bak")));
    }
}

INSTANTIATE_TEST_SUITE_P(Fichiers, Memoire, testing::ValuesIn(cas_memoire),
                         [](const testing::TestParamInfo<CasMemoire> &i) { return std::string(i.param.nom); });

// A session where one token is `debut`, then a gigabyte of `motif`, then
// `fin`: it must end as the same session with the token `court`.
struct Long {
    const char *nom;
    const char *avant;
    const char *debut;
    char motif;
    const char *fin; // a G in it stands for the length of the run
    const char *court;
    const char *apres;
    const char *marque; // text the session must show, to know it got there
};

const size_t GIGA = size_t(1) << 30;

void PrintTo(const Long &l, std::ostream *os) { *os << l.nom; }

class JetonLong : public testing::TestWithParam<Long> {};

// The small catalogue and register, and the password "Patron".
const Session PETITE = {"petite", "petit", {{"mdp.txt", "Sdwurq 3"}}, ""};

TEST_P(JetonLong, MemoireBornee)
{
    if (SOUS_SANITISEUR)
        GTEST_SKIP() << "un programme sous AddressSanitizer ne tourne pas sous ulimit -v : test sauté";
    signal(SIGPIPE, SIG_IGN);
    const Long &c = GetParam();
    // A G in `fin` stands for the length of the run.
    std::string fin = c.fin;
    if (fin.find('G') != std::string::npos)
        fin.replace(fin.find('G'), 1, std::to_string(GIGA));
    Dossier d;
    d.installer(PETITE);
    const Resultat attendu = d.executer(std::string(c.avant) + c.court + c.apres);
    ASSERT_NE(attendu.sortie.find(c.marque), std::string::npos) << attendu.sortie;

    d.installer(PETITE);
    Lancement l;
    l.dossier = d.travail();
    l.limite_memoire = 64L << 20;
    l.duree_max = 120;
    Tubes t;
    const pid_t pid = lancer_sur_tubes(BINAIRE_BOUTIQUE, l, &t);
    ASSERT_GT(pid, 0);
    const Resultat obtenu = terminer(pid, t, [&](int entree) {
        std::string bloc(1 << 16, c.motif);
        bool ok = write(entree, c.avant, strlen(c.avant)) >= 0 && write(entree, c.debut, strlen(c.debut)) >= 0;
        for (size_t reste = GIGA; ok && reste > 0; reste -= std::min(reste, bloc.size()))
            ok = write(entree, bloc.data(), std::min(reste, bloc.size())) > 0;
        if (ok && write(entree, fin.data(), fin.size()) >= 0 && write(entree, c.apres, strlen(c.apres)) >= 0) {
        }
    });
    EXPECT_EQ(attendu.statut, obtenu.statut);
    EXPECT_EQ(attendu.erreur, obtenu.erreur);
    EXPECT_EQ(attendu.sortie.size(), obtenu.sortie.size());
    EXPECT_TRUE(attendu.sortie == obtenu.sortie) << "sortie différente";
}

const Long longs[] = {
    {"entier_zeros_en_tete", "2\n", " ", '0', "12", "12", "\n", "Voulez-vous définir un budget"},
    {"entier_trop_long", "2\n", "", '9', "", "99999999999", "\n12\n", "Voulez-vous définir un budget"},
    {"double_budget", "2\n12\n1\n", "0.", '0', "5e+G", "0.5", "\n", "Veuillez saisir la taille disponible"},
    {"flottant_volume", "2\n12\n0\n", "25", '0', "e-G", "25", "\n", "Veuillez saisir la charge maximale"},
    {"flottant_infini", "2\n12\n0\n", "1", '0', "", "1e39", "\n5\n", "Veuillez saisir la charge maximale"},
    {"mot_de_passe", "1\n", "", 'P', "", "PPPPPPPPPPPPPPPPPPPPPPPP", "\n", "Mot de passe incorrect"},
};

INSTANTIATE_TEST_SUITE_P(Jetons, JetonLong, testing::ValuesIn(longs),
                         [](const testing::TestParamInfo<Long> &i) { return std::string(i.param.nom); });

} // namespace
