// One fuzz input is one whole run of the program: the data files it finds in
// donnee/ and the bytes of its standard input (framing in fuzz/README.md).
// The run happens in-process in a scratch directory, twice from the same
// files: the second must say and leave the same bytes as the first. Then
// every file the run wrote must read back whole, every backup must hold the
// file it copies, and no temporary file may be left behind.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "app/execution.h"
#include "app/io/disque.h"
#include "app/io/ecriture.h"
#include "app/io/lecteur.h"
#include "app/io/sortie.h"
#include "outils/en_processus.h"

namespace {

// Reads a whole file; -1 with errno when it cannot be opened or read.
int lire_fichier_entier(const char *chemin, std::string *contenu)
{
    contenu->clear();
    int fd = open(chemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool lu = lire_du_debut(fd, [contenu](const char *octets, size_t taille) {
        contenu->append(octets, taille);
        return true;
    });
    int cause = errno;
    close(fd);
    if (!lu) {
        contenu->clear();
        errno = cause;
        return -1;
    }
    return 0;
}

const int NB_FICHIERS = 3;
const char *const ENTETES[NB_FICHIERS] = {"=articles", "=client", "=mdp"};
const char *const CHEMINS[NB_FICHIERS] = {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP};
const char ENTETE_ENTREE[] = "=entree";

struct Cas {
    bool present[NB_FICHIERS];
    std::string fichier[NB_FICHIERS];
    std::string entree;
};

[[noreturn]] void echec(const char *format, const char *detail)
{
    fprintf(stderr, "fuzz: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n");
    abort();
}

// Splits the input at its header lines. Bytes before the first header, and
// those of every "=entree" section, are standard input.
void decouper(const uint8_t *octets, size_t taille, Cas *cas)
{
    std::string *courant = &cas->entree;
    const char *p = reinterpret_cast<const char *>(octets);
    const char *fin = p + taille;
    while (p < fin) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(fin - p)));
        const char *bout = nl ? nl + 1 : fin;
        std::string ligne(p, static_cast<size_t>((nl ? nl : fin) - p));
        std::string *suivant = nullptr;
        if (ligne == ENTETE_ENTREE)
            suivant = &cas->entree;
        for (int i = 0; i < NB_FICHIERS; i++)
            if (ligne == ENTETES[i]) {
                cas->present[i] = true;
                suivant = &cas->fichier[i];
            }
        if (suivant)
            courant = suivant;
        else
            courant->append(p, static_cast<size_t>(bout - p));
        p = bout;
    }
}

void ecrire(const char *chemin, const std::string &contenu)
{
    int fd = open(chemin, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, contenu.data(), contenu.size()) != static_cast<ssize_t>(contenu.size()) || close(fd) != 0)
        echec("écriture de %s impossible", chemin);
}

void vider_dossier(const char *dossier)
{
    DIR *d = opendir(dossier);
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        std::string chemin = std::string(dossier) + "/" + e->d_name;
        struct stat st;
        if (lstat(chemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            vider_dossier(chemin.c_str());
            rmdir(chemin.c_str());
        } else {
            unlink(chemin.c_str());
        }
    }
    closedir(d);
}

std::string dossier;

// The scratch directory goes with the process that made it, unless a crash
// leaves it for a look.
void retirer_dossier_de_travail()
{
    vider_dossier(dossier.c_str());
    rmdir(dossier.c_str());
}

// The scratch directory lives on a memory file system when there is one that
// the user may write (the saves sync every file they write), else in /tmp.
const char *dossier_de_travail()
{
    if (dossier.empty()) {
        struct stat st;
        std::string modele =
            (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK | X_OK) == 0) ? "/dev/shm"
                                                                                                      : "/tmp";
        modele += "/boutique-fuzz-XXXXXX";
        if (!mkdtemp(&modele[0]))
            echec("mkdtemp : %s", strerror(errno));
        dossier = modele;
        std::atexit(retirer_dossier_de_travail);
    }
    return dossier.c_str();
}

bool contient_sans_casse(const std::string &texte, const char *mot)
{
    size_t n = strlen(mot);
    for (size_t i = 0; i + n <= texte.size(); i++)
        if (strncasecmp(texte.data() + i, mot, n) == 0)
            return true;
    return false;
}

// Loads a file the run wrote, with standard error caught: any report means it
// did not load whole. The same tables saved again must give the same bytes.
void verifier_relecture(int i, const std::string &ecrit)
{
    if (contient_sans_casse(ecrit, "nan") || contient_sans_casse(ecrit, "inf"))
        echec("montant non fini écrit dans %s", CHEMINS[i]);
    int capture = memfd_create("erreurs", 0);
    int nul = open("/dev/null", O_RDWR);
    if (capture < 0 || nul < 0)
        echec("%s", "descripteurs de vérification indisponibles");
    commencer_execution(nul, nul, capture);
    int tRef[CAPACITE], tSus[CAPACITE];
    float tPoids[CAPACITE], tVol[CAPACITE], tPrix[CAPACITE];
    int n = 0;
    if (i == 0) {
        n = chargementArticles(tRef, tPoids, tVol, tPrix, CAPACITE);
        if (n >= 0 && n <= CAPACITE)
            sauvegardArticles(tRef, tPoids, tVol, tPrix, n);
    } else {
        n = charger_clients(tRef, tPrix, tSus, CAPACITE);
        if (n >= 0 && n <= CAPACITE)
            sauvegarde_clients(tRef, tPrix, tSus, n);
    }
    sortie_vider();
    struct stat st;
    if (fstat(capture, &st) != 0 || st.st_size != 0)
        echec("%s ne se relit pas en entier", CHEMINS[i]);
    if (n < 0 || n > CAPACITE)
        echec("nombre d'enregistrements hors limites dans %s", CHEMINS[i]);
    std::string reecrit;
    if (lire_fichier_entier(CHEMINS[i], &reecrit) != 0 || reecrit != ecrit)
        echec("%s ne se relit pas tel qu'il a été écrit", CHEMINS[i]);
    close(capture);
    close(nul);
}

void verifier_mdp()
{
    char mot[] = "x";
    if (decodageMDP(mot, 1) == -1)
        echec("%s écrit mais illisible", CHEMIN_MDP);
}

void verifier_sans_temporaire()
{
    DIR *d = opendir("donnee");
    if (!d)
        echec("%s", "donnee/ a disparu");
    while (struct dirent *e = readdir(d))
        // The lock file of the saves stays.
        if (e->d_name[0] == '.' && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 &&
            strcmp(e->d_name, ".verrou") != 0)
            echec("fichier temporaire laissé : donnee/%s", e->d_name);
    closedir(d);
}

// The token reader against the C library at every token of standard input:
// it keeps only a bounded part of a long number, and must still take what
// strtof and strtod take from the whole text, and what strtol takes when it
// fits an int.
template <typename T>
void comparer_reel(Lecteur *l, size_t debut, T (*convertir)(const char *, char **),
                   Lecture (*lire)(Lecteur *, T *))
{
    const char *p = l->tampon.c_str() + debut;
    char *fin = nullptr;
    T attendu = convertir(p, &fin);
    size_t n = static_cast<size_t>(fin - p);
    bool nombre = n > 0 && std::isfinite(attendu);
    l->pos = debut;
    T lu = 0;
    bool lu_nombre = lire(l, &lu) == LECTURE_OK;
    if (lu_nombre != nombre || (nombre && (memcmp(&lu, &attendu, sizeof lu) != 0 || l->pos != debut + n)))
        echec("nombre lu autrement que par strtod à l'octet %s", std::to_string(debut).c_str());
}

float vers_float(const char *t, char **f) { return strtof(t, f); }
double vers_double(const char *t, char **f) { return strtod(t, f); }

void verifier_lecteur(const std::string &entree)
{
    Lecteur l;
    lecteur_sur_memoire(&l, entree.data(), entree.size());
    for (size_t i = 0; i < entree.size(); i++) {
        if (est_blanc(static_cast<unsigned char>(entree[i])) ||
            (i > 0 && !est_blanc(static_cast<unsigned char>(entree[i - 1]))))
            continue;
        comparer_reel<float>(&l, i, vers_float, lecteur_flottant);
        comparer_reel<double>(&l, i, vers_double, lecteur_double);
        const char *p = l.tampon.c_str() + i;
        char *fin = nullptr;
        errno = 0;
        long attendu = strtol(p, &fin, 10);
        bool entier = fin > p && errno != ERANGE && attendu >= -2147483647L - 1 && attendu <= 2147483647L;
        l.pos = i;
        int lu = 0;
        bool lu_entier = lecteur_entier(&l, &lu) == LECTURE_OK;
        if (lu_entier != entier || (entier && (lu != attendu || l.pos != static_cast<size_t>(fin - l.tampon.c_str()))))
            echec("entier lu autrement que par strtol à l'octet %s", std::to_string(i).c_str());
    }
}

// A backup is made only of a data file the run found, and holds it byte for
// byte as it stood, a byte-order mark included.
void verifier_copies(const Cas &cas)
{
    for (int i = 0; i < 2; i++) {
        std::string copie = std::string(CHEMINS[i]) + ".bak", contenu;
        if (lire_fichier_entier(copie.c_str(), &contenu) != 0)
            continue;
        if (!cas.present[i] || contenu != cas.fichier[i])
            echec("%s ne reproduit pas le fichier chargé", copie.c_str());
    }
}

// What a run gave: its status, standard output and error, and what it left
// in donnee/ (each entry's name with its bytes, or its kind when it is not
// a regular file).
struct Issue {
    Seance seance;
    std::string donnee;
};

std::string inventaire_donnee()
{
    DIR *d = opendir("donnee");
    if (!d)
        echec("%s", "donnee/ a disparu");
    std::vector<std::string> noms;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            noms.push_back(e->d_name);
    closedir(d);
    std::sort(noms.begin(), noms.end());
    std::string inventaire;
    for (const std::string &nom : noms) {
        const std::string chemin = "donnee/" + nom;
        struct stat st;
        std::string contenu;
        if (lstat(chemin.c_str(), &st) != 0)
            contenu = "<disparu>";
        else if (!S_ISREG(st.st_mode))
            contenu = "<non ordinaire>";
        else if (lire_fichier_entier(chemin.c_str(), &contenu) != 0)
            contenu = "<illisible>";
        inventaire += nom + "\n" + std::to_string(contenu.size()) + "\n" + contenu;
    }
    return inventaire;
}

// One run of the program on the case, from its files, in the scratch
// directory (the working directory). Standard input is the case's bytes,
// read as the program reads a file.
Issue executer(const Cas &cas)
{
    vider_dossier(".");
    mkdir("donnee", 0700);
    for (int i = 0; i < NB_FICHIERS; i++)
        if (cas.present[i])
            ecrire(CHEMINS[i], cas.fichier[i]);
    Issue issue;
    if (!jouer_en_processus(".", cas.entree, &issue.seance))
        echec("séance impossible : %s", strerror(errno));
    issue.donnee = inventaire_donnee();
    return issue;
}

// Whether what the run wrote on standard error ends with the end-of-input line.
bool finit_par_fin_de_saisie(const std::string &erreur)
{
    static const std::string fin = "\nFin de la saisie : arrêt du programme sans sauvegarde des données.\n";
    return erreur.size() >= fin.size() && erreur.compare(erreur.size() - fin.size(), fin.size(), fin) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *octets, size_t taille)
{
    Cas cas = {};
    decouper(octets, taille, &cas);
    verifier_lecteur(cas.entree);

    int retour = open(".", O_RDONLY | O_DIRECTORY);
    if (retour < 0 || chdir(dossier_de_travail()) != 0)
        echec("%s", "dossier de travail inaccessible");

    // A second run in the same process, from the same files, says and
    // leaves the same bytes: nothing the first one kept shows in it.
    const Issue premiere = executer(cas);
    const Issue seconde = executer(cas);
    if (seconde.seance.sortie != premiere.seance.sortie)
        echec("%s", "sortie standard autre à la seconde séance");
    if (seconde.seance.erreur != premiere.seance.erreur)
        echec("%s", "sortie d'erreur autre à la seconde séance");
    if (seconde.seance.statut != premiere.seance.statut)
        echec("%s", "statut autre à la seconde séance");
    if (seconde.donnee != premiere.donnee)
        echec("%s", "donnee/ autre après la seconde séance");
    if (premiere.seance.statut != 0)
        echec("%s", "statut de sortie non nul");
    const bool fin_de_saisie = finit_par_fin_de_saisie(premiere.seance.erreur);

    verifier_sans_temporaire();
    verifier_copies(cas);
    for (int i = 0; i < NB_FICHIERS; i++) {
        std::string apres;
        bool existe = lire_fichier_entier(CHEMINS[i], &apres) == 0;
        bool ecrit = existe && !(cas.present[i] && apres == cas.fichier[i]);
        // The end of input stops the program without saving: only a
        // password change, which saves at once, may have written before.
        if (fin_de_saisie && i != 2 && (ecrit || existe != cas.present[i]))
            echec("%s écrit alors que la saisie s'est terminée", CHEMINS[i]);
        if (!ecrit)
            continue; // not written by this run
        if (i == 2)
            verifier_mdp();
        else
            verifier_relecture(i, apres);
    }
    sortie_vider();

    if (fchdir(retour) != 0)
        echec("%s", "retour au dossier de départ impossible");
    close(retour);
    return 0;
}
