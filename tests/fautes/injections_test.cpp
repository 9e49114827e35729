// Faults injected into the real binary with strace: each system call of each
// save fails in turn, or the program is killed or sent SIGTERM there; a
// file-size limit; and failures to read the data files. The former file
// must stay whole, no temporary file may be left or read, and the dialogue
// must go on as it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include "commun.h"
#include "outils/acl.h"

namespace {

struct Appel {
    std::string nom;
    std::string ligne;
    int rang; // 1 for the first call of that name in the run
};

// One save as the trace shows it: from the creation of its temporary file to
// the close of the directory synced after the rename. Before it come the
// walk of the data file's path, which the whole save shares, the lock (the
// open of its lock file in the folder reached, the flock, and the check that
// the file locked is still at the lock's name) and the look at the file as
// it stands (from the check to the write's own look at the file's name).
// Under the lock, the path is walked again, and the lock checked, between
// the sync of the temporary and its rename.
struct Sauvegarde {
    std::string fichier; // name in donnee/, e.g. "client.txt"
    size_t debut, renommage, fin;
    // The walk, the first call on the lock file, the flock, the check's look
    // at the lock's name, the write's look at the file; an empty range when
    // there is no lock.
    size_t verrou = 0, nom_verrou = 0, flock = 0, controle = 0, fin_verrou = 0;
    size_t synchro = 0;     // the temporary's fsync
    size_t fin_marche = 0;  // the first call after the walk
};
std::vector<Appel> lire_trace(std::istream &lignes)
{
    std::vector<Appel> appels;
    std::map<std::string, int> rangs;
    std::string ligne;
    while (std::getline(lignes, ligne)) {
        size_t par = ligne.find('(');
        if (par == std::string::npos || ligne[0] == '+' || ligne[0] == '-')
            continue;
        std::string nom = ligne.substr(0, par);
        appels.push_back({nom, ligne, ++rangs[nom]});
    }
    return appels;
}

std::vector<Appel> tracer(Dossier &d, const std::string &entree, Resultat *r)
{
    const fs::path journal = d.chemin() / "trace";
    Options o;
    o.prefixe = {"strace", "-o", journal.string(), "-qq", "-s", "256", "-e", "signal=none"};
    *r = d.executer(entree, o);
    std::istringstream lignes(lire(journal));
    return lire_trace(lignes);
}

// Calls of the memory allocator, not steps of a save. Their number is not
// the same from one run to the next: the allocator maps memory by size class,
// and what the program and the libraries ask of it depends on more than the
// dialogue. Their rank in one run does not find the same call in another, so
// no fault is injected there.
bool appel_memoire(const Appel &a)
{
    static const std::set<std::string> noms = {"mmap", "munmap", "mprotect", "mremap", "madvise", "brk"};
    return noms.count(a.nom) > 0;
}

bool debut_de_marche(const Appel &a)
{
    return a.nom == "openat" && a.ligne.rfind("openat(AT_FDCWD, \".\", ", 0) == 0 &&
           a.ligne.find("O_PATH") != std::string::npos;
}

bool sur_le_verrou(const Appel &a) { return a.ligne.find("\".verrou\"") != std::string::npos; }

// The open that gives the lock file's descriptor: by its name, or nameless
// in its folder when the first save makes it.
bool ouvre_le_verrou(const Appel &a)
{
    return a.nom == "openat" && (sur_le_verrou(a) || a.ligne.find("O_TMPFILE") != std::string::npos);
}

// The write's look at the file `fichier` by its name, in the folder reached.
bool regarde_le_fichier(const Appel &a, const std::string &fichier)
{
    return a.nom == "newfstatat" && a.ligne.find(", \"" + fichier + "\", ") != std::string::npos;
}

// The check of a walk's end: whether the folder reached may be written.
bool fin_de_marche(const Appel &a)
{
    return a.nom.rfind("faccessat", 0) == 0 && a.ligne.find(", \".\", W_OK") != std::string::npos;
}

// The lock taken between the end of the save before (`depuis`) and this one:
// the flock of the lock file, opened after the walk of the save's path.
void trouver_verrou(const std::vector<Appel> &appels, size_t depuis, Sauvegarde *s)
{
    size_t marche = s->debut;
    while (marche > depuis && !regarde_le_fichier(appels[marche], s->fichier))
        marche--;
    for (size_t i = depuis; i < marche; i++) {
        if (!ouvre_le_verrou(appels[i]))
            continue;
        const std::string fd = std::to_string(descripteur_rendu(appels[i].ligne));
        size_t f = i;
        while (f < marche && appels[f].ligne.rfind("flock(" + fd + ",", 0) != 0)
            f++;
        size_t verrou = i;
        while (verrou > depuis && !debut_de_marche(appels[verrou]))
            verrou--;
        size_t nom = verrou;
        while (!sur_le_verrou(appels[nom]))
            nom++;
        size_t controle = f + 1;
        while (controle < marche && !sur_le_verrou(appels[controle]))
            controle++;
        size_t synchro = s->debut;
        while (synchro < s->renommage && appels[synchro].nom != "fsync")
            synchro++;
        size_t fin_marche = verrou;
        while (fin_marche < i && !fin_de_marche(appels[fin_marche]))
            fin_marche++;
        if (f < marche && debut_de_marche(appels[verrou]))
            *s = {s->fichier, s->debut, s->renommage, s->fin, verrou, nom, f, controle, marche, synchro, fin_marche};
        return;
    }
}

// The calls of a save that faults are aimed at: those of its lock and its
// look, then those from its temporary on; not the checks made in between.
size_t premier_appel(const Sauvegarde &s)
{
    return s.verrou < s.fin_verrou ? s.verrou : s.debut;
}

bool hors_sauvegarde(const Sauvegarde &s, size_t i)
{
    return i >= s.fin_verrou && i < s.debut;
}

// The calls of `s` that a fault is aimed at, in order, memory calls left
// out; with `et_le_suivant`, also the first call after the save.
std::vector<size_t> appels_vises(const std::vector<Appel> &appels, const Sauvegarde &s, bool et_le_suivant)
{
    size_t dernier = s.fin;
    if (et_le_suivant) {
        dernier++;
        while (dernier < appels.size() && appel_memoire(appels[dernier]))
            dernier++;
    }
    std::vector<size_t> vises;
    for (size_t i = premier_appel(s); i <= dernier && i < appels.size(); i++)
        if (!appel_memoire(appels[i]) && !hors_sauvegarde(s, i))
            vises.push_back(i);
    EXPECT_FALSE(vises.empty()) << "aucun appel visé dans la sauvegarde de " << s.fichier;
    return vises;
}

std::vector<Sauvegarde> sauvegardes(const std::vector<Appel> &appels)
{
    std::vector<Sauvegarde> liste;
    for (size_t i = 0; i < appels.size(); i++) {
        const std::string &l = appels[i].ligne;
        // The temporary is created in the folder reached by the walk of the
        // path, by its name in that folder.
        size_t p = l.find(", \".");
        if (appels[i].nom != "openat" || p == std::string::npos || l.find("O_EXCL") == std::string::npos ||
            l.find(".tmp.", p) == std::string::npos)
            continue;
        const std::string temporaire = l.substr(p + 3, l.find('"', p + 3) - p - 3);
        Sauvegarde s = {temporaire.substr(1, temporaire.find(".tmp.") - 1), i, 0, 0};
        size_t j = i + 1;
        while (j < appels.size() &&
               !(appels[j].nom == "renameat" && appels[j].ligne.find(temporaire) != std::string::npos))
            j++;
        s.renommage = j;
        while (j < appels.size() && !(appels[j].nom == "openat" && appels[j].ligne.find("O_DIRECTORY") != std::string::npos))
            j++;
        int dossier = j < appels.size() ? descripteur_rendu(appels[j].ligne) : -1;
        while (j < appels.size() && appels[j].ligne.rfind("close(" + std::to_string(dossier) + ")", 0) != 0)
            j++;
        s.fin = j;
        trouver_verrou(appels, liste.empty() ? 0 : liste.back().fin, &s);
        if (s.fin < appels.size())
            liste.push_back(s);
    }
    return liste;
}

// The errno each kind of call is made to fail with.
int erreur_pour(const std::string &nom)
{
    static const std::map<std::string, int> table = {
        {"openat", EACCES}, {"fchmod", EPERM}, {"write", ENOSPC}, {"fsync", EIO}, {"close", EIO}, {"renameat", EXDEV}};
    auto it = table.find(nom);
    return it == table.end() ? EIO : it->second;
}

bool remplacer(std::string *texte, const std::string &ancien, const std::string &nouveau)
{
    size_t p = texte->find(ancien);
    if (p == std::string::npos)
        return false;
    texte->replace(p, ancien.size(), nouveau);
    return true;
}

// What the dialogue becomes when the save of `fichier` fails with `err`:
// the messages that go to standard error (in the order they are written) and
// the change of standard output.
struct Echec {
    std::vector<std::string> erreurs;
    std::string ligne_reussite, ligne_echec;
};

Echec echec_de(const std::string &fichier, int err, const Resultat &normal)
{
    Echec e;
    const bool quitte_responsable = normal.sortie.find("Sauvegarde des articles effectuée.\n") != std::string::npos;
    if (fichier == "client.txt") {
        // Both quits say that the register was not saved.
        e.erreurs.push_back(std::string("fopen: ") + strerror(err) + "\n");
        e.erreurs.push_back("Échec de la sauvegarde des clients : le fichier garde son ancien contenu.\n");
        if (quitte_responsable)
            e.ligne_reussite = "Sauvegarde des clients effectuée.\n";
    } else if (fichier == "articles.txt") {
        e.erreurs.push_back("\n Problème ouverture ficher\n");
        e.erreurs.push_back("Échec de la sauvegarde des articles : le fichier garde son ancien contenu.\n");
        e.ligne_reussite = "Sauvegarde des articles effectuée.\n";
    } else if (fichier == "mdp.txt") {
        e.erreurs.push_back("Erreur lors de l'ouverture du fichier.\n");
        e.ligne_reussite = "\t Mot de passe modifié !\n";
        e.ligne_echec = "\t/!/ Erreur lors du changement de mot de passe. /!/\n";
    }
    return e;
}

bool copie_de_secours(const std::string &fichier)
{
    return fichier.size() > 4 && fichier.compare(fichier.size() - 4, 4, ".bak") == 0;
}

bool sauvegarde_faite(const std::string &fichier, const Resultat &r);

// Checks a run whose save of `fichier` failed against the normal run. A
// backup that could not be made leaves the file it copies unsaved too.
void verifier_echec(const std::string &fichier, int err, const Resultat &normal, const Resultat &r)
{
    EXPECT_EQ(0, r.statut);
    std::string donnees = fichier;
    std::string erreur_normale = normal.erreur;
    if (copie_de_secours(fichier)) {
        EXPECT_TRUE(remplacer(&erreur_normale, "; fichier complet copié dans donnee/" + fichier,
                              "; la copie dans donnee/" + fichier + " a échoué"));
        donnees = fichier.substr(0, fichier.size() - 4);
        if (!sauvegarde_faite(donnees, normal)) {
            EXPECT_EQ(erreur_normale, r.erreur);
            EXPECT_EQ(normal.sortie, r.sortie);
            return;
        }
    }
    const Echec e = echec_de(donnees, err, normal);
    ASSERT_FALSE(e.erreurs.empty()) << "sauvegarde inconnue : " << donnees;
    std::string reste = r.erreur;
    size_t depuis = 0;
    for (const std::string &m : e.erreurs) {
        size_t p = reste.find(m, depuis);
        ASSERT_NE(std::string::npos, p) << "message attendu : " << m << "\nreçu : " << r.erreur;
        reste.erase(p, m.size());
        depuis = p;
    }
    EXPECT_EQ(erreur_normale, reste) << r.erreur;
    std::string sortie = normal.sortie;
    EXPECT_TRUE(remplacer(&sortie, e.ligne_reussite, e.ligne_echec));
    EXPECT_EQ(sortie, r.sortie);
}

Inventaire sans_temporaires(Inventaire inv)
{
    for (auto it = inv.begin(); it != inv.end();)
        it = it->first[0] == '.' ? inv.erase(it) : std::next(it);
    return inv;
}

// The donnee/ expected when the save of `fichier` did not happen: the final
// state with that one file as it was before (and the file a backup copies,
// whose save is then refused).
Inventaire sans_sauvegarde(Inventaire final_, const Inventaire &avant, const std::string &fichier)
{
    auto it = avant.find(fichier);
    if (it == avant.end())
        final_.erase(fichier);
    else
        final_[fichier] = it->second;
    if (copie_de_secours(fichier))
        return sans_sauvegarde(final_, avant, fichier.substr(0, fichier.size() - 4));
    return final_;
}

// Whether a run without faults saved `fichier`, as its dialogue says.
bool sauvegarde_faite(const std::string &fichier, const Resultat &r)
{
    auto dit = [&r](const std::string &texte) { return (r.sortie + r.erreur).find(texte) != std::string::npos; };
    if (fichier == "articles.txt")
        return dit("Sauvegarde des articles effectuée.\n");
    if (fichier == "client.txt")
        return dit("Sauvegarde des clients effectuée.\n") ||
               (dit("Vous avez choisi l'interface client.\n") && dit("Au revoir !\n"));
    if (fichier == "mdp.txt")
        return dit("\t Mot de passe modifié !\n");
    return dit("fichier complet copié dans donnee/" + fichier + "\n");
}

class Injection : public testing::TestWithParam<Session> {
protected:
    void SetUp() override
    {
        SAUTER_SANS_STRACE();
        entree = preparer(GetParam()).octets;
        d.installer(GetParam());
        avant = inventaire(d.donnee());
        appels = tracer(d, entree, &normal);
        final_ = inventaire(d.donnee());
        ASSERT_EQ(0, normal.statut) << normal.erreur;
        liste = sauvegardes(appels);
        ASSERT_FALSE(liste.empty()) << "aucune sauvegarde dans la trace";
    }

    Resultat injecter(const Appel &a, const std::string &effet)
    {
        d.installer(avant);
        Options o;
        o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e",
                     "inject=" + a.nom + ":" + effet + ":when=" + std::to_string(a.rang)};
        return d.executer(entree, o);
    }

    Dossier d;
    std::string entree;
    Inventaire avant, final_;
    Resultat normal;
    std::vector<Appel> appels;
    std::vector<Sauvegarde> liste;
};

const char SANS_VERROU[] = "Attention : donnee/.verrou n'est pas utilisable : enregistrement sans verrou.\n";

// A lock that cannot be had costs the save nothing but a line: it goes on
// unlocked, and says so once.
void verifier_sans_verrou(const Resultat &normal, const Resultat &r)
{
    EXPECT_EQ(normal.statut, r.statut);
    EXPECT_EQ(normal.sortie, r.sortie);
    std::string erreur = r.erreur;
    const size_t p = erreur.find(SANS_VERROU);
    ASSERT_NE(std::string::npos, p) << r.erreur;
    erreur.erase(p, strlen(SANS_VERROU));
    EXPECT_EQ(normal.erreur, erreur);
}

void verifier_sans_effet(const Resultat &normal, const Resultat &r)
{
    EXPECT_EQ(normal.statut, r.statut);
    EXPECT_EQ(normal.sortie, r.sortie);
    EXPECT_EQ(normal.erreur, r.erreur);
}

// What a failure of call `i` under the lock does: none in the signal mask
// or in a close; the save fails where its walk does (nothing is reached);
// none in what comes after the walk and before the lock file (a folder
// whose writers cannot be told is saved in unlocked); the save goes on
// unlocked, with its line, where the lock file could not be had; none in a
// check of the lock (one that fails takes the lock again, and the save is
// made again); and the save fails where the file as it stands could not be
// looked at.
enum Effet { SANS_EFFET, SANS_LE_VERROU, ECHEC };

Effet effet_sous_verrou(const Sauvegarde &s, size_t i, const Appel &a)
{
    if (a.nom == "rt_sigprocmask" || a.nom == "close")
        return SANS_EFFET;
    if (i < s.fin_marche)
        return ECHEC;
    if (i < s.nom_verrou)
        return SANS_EFFET;
    // A lock that this save may not open is one that it replaces.
    if (a.nom == "openat" && sur_le_verrou(a) && erreur_pour(a.nom) == EACCES)
        return SANS_EFFET;
    if (i <= s.flock)
        return SANS_LE_VERROU;
    return i <= s.controle ? SANS_EFFET : ECHEC;
}

// The same for a call of the save itself: none in the last check of the
// lock, between the temporary's sync and its rename.
Effet effet_dans_la_sauvegarde(const Sauvegarde &s, size_t i)
{
    const bool sous_verrou = s.verrou < s.fin_verrou;
    return sous_verrou && i > s.synchro && i < s.renommage ? SANS_EFFET : ECHEC;
}

TEST_P(Injection, ChaqueAppelDeChaqueSauvegardeEchoue)
{
    for (const Sauvegarde &s : liste) {
        if (s.fichier == "client.txt" || s.fichier == "articles.txt") {
            EXPECT_LT(s.verrou, s.fin_verrou) << "sauvegarde de " << s.fichier << " sans verrou dans la trace";
        }
        for (size_t i : appels_vises(appels, s, false)) {
            if (HasFailure())
                break;
            const Appel &a = appels[i];
            const int err = erreur_pour(a.nom);
            SCOPED_TRACE(s.fichier + " : " + a.ligne + " échoue (" + strerror(err) + ")");
            const Resultat r = injecter(a, std::string("error=") + strerrorname_np(err));
            const Inventaire apres = inventaire(d.donnee());
            EXPECT_FALSE(temporaire_laisse(apres));
            const Effet effet = i < s.fin_verrou ? effet_sous_verrou(s, i, a) : effet_dans_la_sauvegarde(s, i);
            if (effet == SANS_EFFET || effet == SANS_LE_VERROU) {
                if (effet == SANS_EFFET)
                    verifier_sans_effet(normal, r);
                else
                    verifier_sans_verrou(normal, r);
                EXPECT_EQ(final_, apres);
            } else if (i <= s.renommage) {
                verifier_echec(s.fichier, err, normal, r);
                EXPECT_EQ(sans_sauvegarde(final_, avant, s.fichier), apres);
            } else {
                // The file is in place; syncing its folder is a best effort.
                EXPECT_EQ(normal.statut, r.statut);
                EXPECT_EQ(normal.sortie, r.sortie);
                EXPECT_EQ(normal.erreur, r.erreur);
                EXPECT_EQ(final_, apres);
            }
        }
    }
}

TEST_P(Injection, TueePendantChaqueSauvegarde)
{
    for (const Sauvegarde &s : liste) {
        // Every call of the save, and the first one after it.
        for (size_t i : appels_vises(appels, s, true)) {
            if (HasFailure())
                break;
            const Appel &a = appels[i];
            SCOPED_TRACE(s.fichier + " : tuée en entrant dans " + a.ligne);
            const Resultat r = injecter(a, "signal=KILL");
            EXPECT_EQ(128 + SIGKILL, r.statut);
            const Inventaire apres = inventaire(d.donnee());
            // Each data file is whole: as before, or as the save made it.
            for (const auto &f : sans_temporaires(apres)) {
                auto ancien = avant.find(f.first);
                auto nouveau = final_.find(f.first);
                EXPECT_TRUE((ancien != avant.end() && ancien->second == f.second) ||
                            (nouveau != final_.end() && nouveau->second == f.second))
                    << f.first << " mélangé : " << f.second;
            }
            const Inventaire &source = i <= s.renommage ? avant : final_;
            auto attendu = source.find(s.fichier);
            auto obtenu = apres.find(s.fichier);
            ASSERT_EQ(attendu == source.end(), obtenu == apres.end()) << s.fichier;
            if (attendu != source.end()) {
                EXPECT_EQ(attendu->second, obtenu->second) << s.fichier;
            }

            // A leftover temporary file is not data: the next run goes as it
            // goes without it, and its next save of that file removes it.
            const Inventaire tue = apres;
            d.installer(tue);
            const Resultat suite = d.executer(entree);
            const Inventaire apres_suite = inventaire(d.donnee());
            d.installer(sans_temporaires(tue));
            const Resultat temoin = d.executer(entree);
            EXPECT_EQ(temoin.statut, suite.statut);
            EXPECT_EQ(temoin.sortie, suite.sortie);
            EXPECT_EQ(temoin.erreur, suite.erreur);
            EXPECT_EQ(inventaire(d.donnee()), sans_temporaires(apres_suite));
            for (const auto &f : tue) {
                if (f.first[0] != '.')
                    continue;
                const std::string de = f.first.substr(1, f.first.find(".tmp.") - 1);
                if (sauvegarde_faite(de, suite)) {
                    EXPECT_EQ(0u, apres_suite.count(f.first)) << "temporaire " << f.first << " laissé";
                } else {
                    ASSERT_EQ(1u, apres_suite.count(f.first)) << "temporaire " << f.first << " retiré";
                    EXPECT_EQ(f.second, apres_suite.at(f.first)) << "temporaire " << f.first << " touché";
                }
            }
        }
    }
}

// SIGTERM at each call of each save, and at the first one after it, as a
// kill sends it: the run dies of it and leaves no temporary. The signal
// comes back from the call: the file is as before where that is before the
// rename, as the save made it from the rename on.
TEST_P(Injection, TermineePendantChaqueSauvegarde)
{
    for (const Sauvegarde &s : liste) {
        for (size_t i : appels_vises(appels, s, true)) {
            if (HasFailure())
                break;
            const Appel &a = appels[i];
            SCOPED_TRACE(s.fichier + " : SIGTERM au retour de " + a.ligne);
            const Resultat r = injecter(a, "signal=TERM");
            EXPECT_EQ(128 + SIGTERM, r.statut);
            const Inventaire apres = inventaire(d.donnee());
            EXPECT_FALSE(temporaire_laisse(apres));
            const Inventaire &source = i < s.renommage ? avant : final_;
            auto attendu = source.find(s.fichier);
            auto obtenu = apres.find(s.fichier);
            ASSERT_EQ(attendu == source.end(), obtenu == apres.end()) << s.fichier;
            if (attendu != source.end()) {
                EXPECT_EQ(attendu->second, obtenu->second) << s.fichier;
            }
        }
    }
}

TEST_P(Injection, LimiteDeTailleDeFichier)
{
    // Every save whose file would pass the limit fails; the others succeed.
    std::set<long> limites = {0};
    for (const Sauvegarde &s : liste) {
        long taille = static_cast<long>(final_.count(s.fichier) ? final_.at(s.fichier).size() : 0);
        limites.insert(taille);
        if (taille > 0)
            limites.insert(taille - 1);
    }
    for (long limite : limites) {
        SCOPED_TRACE("limite de " + std::to_string(limite) + " octets");
        d.installer(avant);
        Options o;
        o.limite_fichier = limite;
        const Resultat r = d.executer(entree, o);
        Inventaire attendu = final_;
        std::vector<std::string> echoues;
        for (const Sauvegarde &s : liste)
            if (final_.count(s.fichier) && static_cast<long>(final_.at(s.fichier).size()) > limite) {
                attendu = sans_sauvegarde(attendu, avant, s.fichier);
                echoues.push_back(s.fichier);
            }
        // A backup that fails refuses the save of the file it copies.
        for (size_t k = 0, n = echoues.size(); k < n; k++) {
            const std::string donnees = echoues[k].substr(0, echoues[k].size() - 4);
            if (copie_de_secours(echoues[k]) && sauvegarde_faite(donnees, normal) &&
                std::find(echoues.begin(), echoues.end(), donnees) == echoues.end())
                echoues.push_back(donnees);
        }
        if (echoues.size() == 2 && copie_de_secours(echoues[0]) && echoues[1] + ".bak" == echoues[0])
            echoues.pop_back();
        EXPECT_EQ(attendu, inventaire(d.donnee()));
        if (echoues.size() == 1) {
            verifier_echec(echoues[0], EFBIG, normal, r);
        } else if (echoues.empty()) {
            EXPECT_EQ(normal.sortie, r.sortie);
            EXPECT_EQ(normal.erreur, r.erreur);
        } else {
            EXPECT_EQ(0, r.statut);
            for (const std::string &f : echoues)
                for (const std::string &m : echec_de(f, EFBIG, normal).erreurs)
                    EXPECT_NE(std::string::npos, r.erreur.find(m)) << m;
        }
    }
}

std::string nom_de(const testing::TestParamInfo<Session> &info) { return info.param.nom; }

INSTANTIATE_TEST_SUITE_P(Sessions, Injection, testing::ValuesIn(sessions()), nom_de);

// ------------------------------------- files changed before the quit

// A session whose files another session changed while it ran: its quit
// reads them again and writes its changes onto them. The run is stopped at
// the flock of its first lock, the files are changed, and it is resumed;
// then each call of the look, the re-read and the merged save fails in
// turn, or the run is killed there.
struct CasRelu {
    const char *nom;
    const char *entree;
    Inventaire change; // the files as the other session left them
};

void PrintTo(const CasRelu &c, std::ostream *os) { *os << c.nom; }

const char CLIENTS_RELUS[] = "12 10.00 0\n30 5.00 0\n";
const char ARTICLES_RELUS[] = "\t 101\t  1.00\t 1.00\t 5.00\n";

const CasRelu cas_relus[] = {
    {"client", "2\n12\n0\n50\n20\n3\n101\n2\n9\n0\n", {{"client.txt", "12 10.00 0\n30 6.00 0\n"}}},
    {"responsable", "1\nsecret\n8\n42\n5\n103\n1\n1\n1\n12\n",
     {{"client.txt", "12 10.00 0\n30 6.00 0\n"}, {"articles.txt", "\t 101\t  1.00\t 1.00\t 5.00\n\t 104\t  1.00\t 1.00\t 1.00\n"}}},
};

class InjectionApresChangement : public testing::TestWithParam<CasRelu> {
protected:
    void SetUp() override
    {
        SAUTER_SANS_STRACE();
        avant = {{"articles.txt", ARTICLES_RELUS}, {"client.txt", CLIENTS_RELUS}, {"mdp.txt", MDP}};
        change = avant;
        for (const auto &f : GetParam().change)
            change[f.first] = f.second;
        // The rank of the first lock's flock, from a run left alone.
        Resultat seul;
        const std::vector<Appel> sans_arret = tracer_installe(&seul);
        for (const Sauvegarde &s : sauvegardes(sans_arret))
            if (s.verrou < s.fin_verrou) {
                rang_flock = sans_arret[s.flock].rang;
                break;
            }
        ASSERT_GT(rang_flock, 0) << "aucun verrou dans la trace";
        const fs::path journal = d.chemin() / "trace";
        normal = lancer_change({"-o", journal.string(), "-s", "256"});
        final_ = inventaire(d.donnee());
        ASSERT_EQ(0, normal.statut) << normal.erreur;
        std::istringstream lignes(lire(journal));
        appels = lire_trace(lignes);
        liste = sauvegardes(appels);
    }

    std::vector<Appel> tracer_installe(Resultat *r)
    {
        d.installer(avant);
        return tracer(d, GetParam().entree, r);
    }

    // The run stopped at its first lock, the files changed, then resumed.
    Resultat lancer_change(std::vector<std::string> options)
    {
        d.installer(avant);
        Options o;
        o.prefixe = {"strace", "-qq", "-e", "signal=none", "-e", "inject=flock:signal=STOP:when=" + std::to_string(rang_flock)};
        if (std::find(options.begin(), options.end(), "-o") == options.end())
            options.insert(options.begin(), {"-o", "/dev/null"});
        o.prefixe.insert(o.prefixe.end(), options.begin(), options.end());
        o.dossier = d.travail();
        o.entree = d.chemin() / "entree";
        o.octets = GetParam().entree;
        const fs::path sortie = d.chemin() / "sortie", erreur = d.chemin() / "erreur";
        o.fd_sortie = open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        o.fd_erreur = open(erreur.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t pid = lancer(o.programme, o);
        close(o.fd_sortie);
        close(o.fd_erreur);
        Resultat r;
        if (pid < 0)
            return r;
        // Stopped in the flock, the run does nothing while the files change:
        // the look comes once it is back from it.
        const std::string enfants = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
        pid_t trace = 0;
        bool change_pose = false;
        for (;;) {
            if (waitpid(pid, &etat_fin, WNOHANG) == pid) {
                r.statut = WIFEXITED(etat_fin) ? WEXITSTATUS(etat_fin) : 128 + WTERMSIG(etat_fin);
                break;
            }
            // strace first starts a child of its own to try the system: the
            // one it traces is its last child.
            if (!change_pose) {
                const std::string liste = lire(enfants);
                const size_t fin = liste.find_last_not_of(' ');
                const size_t debut = fin == std::string::npos ? 0 : liste.find_last_of(' ', fin) + 1;
                trace = fin == std::string::npos ? 0 : static_cast<pid_t>(atol(liste.c_str() + debut));
            }
            if (!change_pose && trace > 0 &&
                lire("/proc/" + std::to_string(trace) + "/syscall").rfind(std::to_string(SYS_flock) + " ", 0) == 0) {
                poser(d.donnee(), GetParam().change);
                change_pose = true;
            }
            // The stop may come after a first SIGCONT: it is sent until the
            // run ends.
            if (change_pose)
                kill(trace, SIGCONT);
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, nullptr);
        }
        r.sortie = lire(sortie);
        r.erreur = lire(erreur);
        return r;
    }

    Dossier d;
    Inventaire avant, change, final_;
    int rang_flock = 0;
    int etat_fin = 0;
    Resultat normal;
    std::vector<Appel> appels;
    std::vector<Sauvegarde> liste;
};

// The calls aimed at: from the flock of each lock on, but for the flocks
// themselves (whose faults the plain injections cover) and the checks
// between the look and the temporary.
bool visee(const Sauvegarde &s, size_t i, const Appel &a)
{
    return s.verrou < s.fin_verrou && i > s.flock && i <= s.fin && !hors_sauvegarde(s, i) && !appel_memoire(a) &&
           a.nom != "flock";
}

TEST_P(InjectionApresChangement, ChaqueAppelEchoue)
{
    int visees = 0;
    for (const Sauvegarde &s : liste) {
        for (size_t i = s.flock + 1; i <= s.fin && !HasFailure(); i++) {
            const Appel &a = appels[i];
            if (!visee(s, i, a))
                continue;
            visees++;
            const int err = erreur_pour(a.nom);
            SCOPED_TRACE(s.fichier + " : " + a.ligne + " échoue (" + strerror(err) + ")");
            const Resultat r = lancer_change(
                {"-e", "inject=" + a.nom + ":error=" + strerrorname_np(err) + ":when=" + std::to_string(a.rang)});
            const Inventaire apres = inventaire(d.donnee());
            EXPECT_FALSE(temporaire_laisse(apres));
            // Under the lock, a failed close or signal mask, or a failed check
            // of the lock, changes nothing; every other failure there fails
            // the save.
            const bool sans_effet = i < s.fin_verrou
                                        ? (a.nom == "close" || a.nom == "rt_sigprocmask" || i <= s.controle)
                                        : i > s.renommage || effet_dans_la_sauvegarde(s, i) == SANS_EFFET;
            if (sans_effet) {
                verifier_sans_effet(normal, r);
                EXPECT_EQ(final_, apres);
            } else {
                verifier_echec(s.fichier, err, normal, r);
                EXPECT_EQ(sans_sauvegarde(final_, change, s.fichier), apres);
            }
        }
    }
    // The look, the re-read and the save of every file the quit writes.
    EXPECT_GT(visees, 20 * static_cast<int>(GetParam().change.size()));
}

TEST_P(InjectionApresChangement, TueeAChaqueAppel)
{
    for (const Sauvegarde &s : liste) {
        for (size_t i = s.flock + 1; i <= s.fin && !HasFailure(); i++) {
            const Appel &a = appels[i];
            if (!visee(s, i, a))
                continue;
            SCOPED_TRACE(s.fichier + " : tuée en entrant dans " + a.ligne);
            const Resultat r = lancer_change({"-e", "inject=" + a.nom + ":signal=KILL:when=" + std::to_string(a.rang)});
            EXPECT_EQ(128 + SIGKILL, r.statut);
            // Each data file whole: as the other session left it, or merged.
            for (const auto &f : sans_temporaires(inventaire(d.donnee()))) {
                auto ancien = change.find(f.first);
                auto nouveau = final_.find(f.first);
                EXPECT_TRUE((ancien != change.end() && ancien->second == f.second) ||
                            (nouveau != final_.end() && nouveau->second == f.second))
                    << f.first << " mélangé : " << f.second;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, InjectionApresChangement, testing::ValuesIn(cas_relus),
                         [](const testing::TestParamInfo<CasRelu> &i) { return std::string(i.param.nom); });

// Where the file system has no locks (a network mount without its lock
// service gives ENOLCK; others EOPNOTSUPP or EINVAL), every save goes on
// without its lock, and its sweep, which cannot tell a live temporary from a
// stale one there, removes none: neither the stale ones of the saved file
// nor those of the others.
class SansVerrou : public testing::TestWithParam<std::tuple<Session, int>> {};

TEST_P(SansVerrou, SauvegardeSansRienRetirer)
{
    SAUTER_SANS_STRACE();
    const Session &session = std::get<0>(GetParam());
    const int err = std::get<1>(GetParam());
    const std::string entree = preparer(session).octets;
    Dossier d;
    d.installer(session);
    const Resultat normal = d.executer(entree);
    Inventaire attendu = inventaire(d.donnee());
    ASSERT_EQ(0, normal.statut) << normal.erreur;

    const Inventaire temporaires = {{".articles.txt.tmp.1.0", "abandonné"},
                                    {".client.txt.tmp.1.0", "abandonné"},
                                    {".client.txt.bak.tmp.1.0", "abandonné"},
                                    {".mdp.txt.tmp.1.0", "abandonné"}};
    d.installer(session);
    poser(d.donnee(), temporaires);
    attendu.insert(temporaires.begin(), temporaires.end());
    Options o;
    o.prefixe = {"strace", "-f", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e",
                 std::string("inject=flock:error=") + strerrorname_np(err)};
    const Resultat r = d.executer(entree, o);
    EXPECT_EQ(normal.statut, r.statut);
    EXPECT_EQ(normal.erreur, r.erreur);
    EXPECT_EQ(normal.sortie, r.sortie);
    EXPECT_EQ(attendu, inventaire(d.donnee()));
}

INSTANTIATE_TEST_SUITE_P(Sessions, SansVerrou,
                         testing::Combine(testing::ValuesIn(sessions()), testing::Values(ENOLCK, EOPNOTSUPP, EINVAL)),
                         [](const testing::TestParamInfo<std::tuple<Session, int>> &i) {
                             return std::string(std::get<0>(i.param).nom) + "_" +
                                    strerrorname_np(std::get<1>(i.param));
                         });

// A data file that cannot be read: its open or its first read fails.
struct CasLecture {
    const char *session;
    const char *fichier;
    const char *appel; // "openat" or "read"
    int err;
};

void PrintTo(const CasLecture &c, std::ostream *os) { *os << c.fichier << " " << c.appel; }

class LectureImpossible : public testing::TestWithParam<CasLecture> {};

// Loads as an absent file would, and is not replaced.
TEST_P(LectureImpossible, CommeUnFichierAbsent)
{
    SAUTER_SANS_STRACE();
    const CasLecture &c = GetParam();
    const Session *trouvee = nullptr;
    for (const Session &s : sessions())
        if (std::string(s.nom) == c.session)
            trouvee = &s;
    ASSERT_NE(nullptr, trouvee) << c.session;
    const Session &session = *trouvee;
    const std::string entree = preparer(session).octets;
    Dossier d;
    d.installer(session);
    const Inventaire avant = inventaire(d.donnee());
    Resultat normal;
    const std::vector<Appel> appels = tracer(d, entree, &normal);

    // The call to fail: the open of the file for reading, or the first read
    // on the descriptor it gave.
    const Appel *cible = nullptr;
    for (size_t i = 0; i < appels.size() && !cible; i++) {
        // The open for reading, not the walk's look at the path (O_PATH).
        if (appels[i].nom != "openat" ||
            appels[i].ligne.find("\"" + std::string(c.fichier) + "\", O_RDONLY") == std::string::npos ||
            appels[i].ligne.find("O_PATH") != std::string::npos)
            continue;
        if (std::string(c.appel) == "openat") {
            cible = &appels[i];
            break;
        }
        const std::string debut = "read(" + std::to_string(descripteur_rendu(appels[i].ligne)) + ",";
        for (size_t j = i + 1; j < appels.size() && !cible; j++)
            if (appels[j].ligne.rfind(debut, 0) == 0)
                cible = &appels[j];
    }
    ASSERT_NE(nullptr, cible) << "lecture de " << c.fichier << " absente de la trace";

    // The same session with the file missing is the reference.
    Inventaire sans_fichier = avant;
    sans_fichier.erase(c.fichier);
    d.installer(sans_fichier);
    const Resultat temoin = d.executer(entree);
    Inventaire attendu = inventaire(d.donnee());
    attendu[c.fichier] = avant.at(c.fichier);
    // The password file has a message of its own, without the system's text.
    std::string erreur = temoin.erreur;
    if (std::string(c.fichier) != "mdp.txt") {
        ASSERT_TRUE(remplacer(&erreur, std::string("fopen: ") + strerror(ENOENT) + "\n",
                              std::string("fopen: ") + strerror(c.err) + "\n"));
    }

    d.installer(avant);
    Options o;
    o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e",
                 "inject=" + cible->nom + ":error=" + strerrorname_np(c.err) + ":when=" + std::to_string(cible->rang)};
    const Resultat r = d.executer(entree, o);
    EXPECT_EQ(0, r.statut);
    // A file that exists is never replaced by what its load could not read:
    // where the run without it saves it, this save fails with the load's cause.
    if (sauvegarde_faite(c.fichier, temoin)) {
        Resultat reference = temoin;
        reference.erreur = erreur;
        verifier_echec(c.fichier, c.err, reference, r);
    } else {
        EXPECT_EQ(temoin.sortie, r.sortie);
        EXPECT_EQ(erreur, r.erreur);
    }
    EXPECT_EQ(attendu, inventaire(d.donnee()));
}

const CasLecture cas_lecture[] = {
    {"client_liste", "articles.txt", "openat", ENOENT},
    {"client_liste", "articles.txt", "openat", EACCES},
    {"client_liste", "articles.txt", "read", EIO},
    {"client_liste", "articles.txt", "read", EISDIR},
    {"client_liste", "client.txt", "openat", EACCES},
    {"client_liste", "client.txt", "read", EIO},
    {"responsable_tous_les_choix", "articles.txt", "openat", EACCES},
    {"responsable_tous_les_choix", "articles.txt", "read", EIO},
    {"responsable_tous_les_choix", "client.txt", "openat", EACCES},
    {"responsable_tous_les_choix", "client.txt", "read", EIO},
    {"responsable_tous_les_choix", "mdp.txt", "openat", EACCES},
    {"responsable_tous_les_choix", "mdp.txt", "read", EIO},
};

std::string nom_lecture(const testing::TestParamInfo<CasLecture> &info)
{
    std::string nom = std::string(info.param.session) + "_" + info.param.fichier + "_" + info.param.appel + "_" +
                      strerrorname_np(info.param.err);
    for (char &ch : nom)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return nom;
}

INSTANTIATE_TEST_SUITE_P(Fichiers, LectureImpossible, testing::ValuesIn(cas_lecture), nom_lecture);

} // namespace

namespace {

// A read error on standard input (a terminal gone) stops the program as the
// end of input does: nothing saved, and it never loops.
TEST(EntreeIllisible, ArretSansSauvegarde)
{
    SAUTER_SANS_STRACE();
    const Session &session = sessions().front();
    Dossier d;
    d.installer(session);
    const Inventaire avant = inventaire(d.donnee());
    Options o;
    o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e", "inject=read:error=EIO:when=1+",
                 "-e", "trace=read", "-P", (d.chemin() / "entree").string()};
    const Resultat r = d.executer(preparer(session).octets, o);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(MESSAGE_FIN, r.erreur);
    EXPECT_EQ(avant, inventaire(d.donnee()));
}

} // namespace

namespace {

// The register shares read with user 65533 by its ACL, its owning group
// having nothing (the group bits, 0640, are the ACL's mask). A file system that cannot carry an ACL at all gets the new
// file without it, its group cut to what the ACL gave the owning group; any
// other failure to set it fails the save, the file keeping its bytes and
// its ACL.
struct CasAcl {
    const char *nom;
    int err; // of every fsetxattr
    std::string erreur, registre;
    bool acl_gardee;
    mode_t mode;
};

void PrintTo(const CasAcl &c, std::ostream *os) { *os << c.nom; }

const CasAcl cas_acl[] = {
    {"non_portee", EOPNOTSUPP, "", CLIENTS_SAUVES, false, 0600},
    {"erreur_d_entree_sortie", EIO, std::string("fopen: ") + strerror(EIO) + "\n" + FIN_CLIENTS, CLIENTS, true, 0640},
    {"disque_plein", ENOSPC, std::string("fopen: ") + strerror(ENOSPC) + "\n" + FIN_CLIENTS, CLIENTS, true, 0640},
};

class AclRefusee : public testing::TestWithParam<CasAcl> {};

TEST_P(AclRefusee, SeulUnSystemeSansAclEnregistreSansElle)
{
    SAUTER_SANS_STRACE();
    const CasAcl &c = GetParam();
    const Inventaire boutique = {{"articles.txt", ARTICLES}, {"client.txt", CLIENTS}};
    Dossier d, temoin;
    temoin.installer(boutique);
    const Resultat normal = temoin.executer(CLIENT_QUITTE);
    d.installer(boutique);
    const fs::path registre = d.donnee() / "client.txt";
    const std::string acl = acl_brute(0600, 65533, 4);
    if (!poser_attribut(registre, ACL_ACCES, acl))
        GTEST_SKIP() << "pas d'ACL ici : " << strerror(errno);
    Options o;
    o.prefixe = {"strace", "-o", "/dev/null", "-qq", "-e", "signal=none", "-e",
                 std::string("inject=fsetxattr:error=") + strerrorname_np(c.err)};
    const Resultat r = d.executer(CLIENT_QUITTE, o);
    EXPECT_EQ(0, r.statut);
    EXPECT_EQ(c.erreur, r.erreur);
    EXPECT_EQ(normal.sortie, r.sortie);
    const Inventaire apres = inventaire(d.donnee());
    EXPECT_FALSE(temporaire_laisse(apres));
    EXPECT_EQ(c.registre, lire(registre));
    EXPECT_EQ(c.acl_gardee ? acl : std::string(), acl_de(registre));
    struct stat st;
    ASSERT_EQ(0, stat(registre.c_str(), &st));
    EXPECT_EQ(c.mode, st.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(Registre, AclRefusee, testing::ValuesIn(cas_acl),
                         [](const testing::TestParamInfo<CasAcl> &i) { return std::string(i.param.nom); });

} // namespace
