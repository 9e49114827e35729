#include "commun.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

const char MESSAGE_FIN[] = "\nFin de la saisie : arrêt du programme sans sauvegarde des données.\n";

const char MDP[] = "vhfuhw 3";
const char ARTICLES[] = "7 1.5 2 2.5\n";
const char CLIENTS[] = "12 10 1\n";
const char ARTICLES_SAUVES[] = "\t 7\t  1.50\t 2.00\t 2.50\n";
const char CLIENTS_SAUVES[] = "12 10.00 1\n";
const char QUITTE[] = "1\nsecret\n12\n";
const char CLIENT_QUITTE[] = "2\n12\n0\n1\n1\n9\n";
const char FIN_ARTICLES[] = "Échec de la sauvegarde des articles : le fichier garde son ancien contenu.\n";
const char FIN_CLIENTS[] = "Échec de la sauvegarde des clients : le fichier garde son ancien contenu.\n";

const std::vector<Session> &sessions()
{
    // A session whose client is not suspended ends with the deduction offer.
    static const std::vector<Session> liste = {
        // A register written by hand, so that the save changes its bytes.
        {"client_liste", "petit", {{"client.txt", "12 10 0\r\n4 3.456 1\n30 0 0   \n"}}, "2\n4\n0\n3.5\n20\n2\n9{d}\n"},
        {"client_budget_et_erreurs", "petit", {{"client.txt", "12 10 0\n4 3.456 1\n30 0 0\n"}},
         "x\n2\n7\n4\n1\n25.50\n0\n2.5\n1e3\n2\n2 9{d}\n"},
        // The load stops at the third record and copies the file aside.
        {"client_chargement_partiel", "petit", {{"client.txt", "12 10 0\n4 3.456 1\n30 x 0\n7 1 1\n"}},
         "2{b}\n4\n1\n100\n50\n50\n2\n9{d}\n"},
        // Adds, a quantity change, a removal, the recap, and a checkout past
        // the budget that takes the minimum from the kitty.
        {"client_panier_et_paiement", "petit", {},
         "2\n12\n1\n4\n50\n30\n3\n7\n4\n3\n12\n2\n3\n20\n3\n1\n5\n7\n2\n4\n12\n1\n9\n1\n0.5\n2\n0{d}\n"},
        {"client_reinitialisation", "petit", {}, "2\n12\n0\n50\n30\n3\n12\n1\n6\n3\n20 x\n2\n1\n9\n1\n2{d}\n"},
        // Every choice of the manager menu, the password change included.
        {"responsable_tous_les_choix", "petit", {{"mdp.txt", "vhfuhw 3"}},
         "1\nsecret\n0\n13\n1\n2\n7\n3\n12\n4\n5\n40\n1.5\n2\n3.25\n6\n20\n7\n12\n2\n3\n4\n8\n42\n9\n4\n0\n10\n30\n"
         "0\n11\n0\nnouveau\nnouveau\n3{m}\n12{d}\n"},
        // Refusals at every kind of manager prompt, and changes of the
        // password that save nothing.
        {"responsable_refus", "petit", {{"mdp.txt", "vhfuhw 3"}},
         "1\nsecret 5\nx\n-2\n40\n0\n1.5\n2\n3\n11\n1\n11\n0\nabcdefghijklmnopqrstu\n11\n0\nun\ndeux\n-1\n2\n8\n12\n12{d}\n"},
    };
    return liste;
}

void PrintTo(const Session &s, std::ostream *os) { *os << s.nom; }

Entree preparer(const Session &s)
{
    Entree e;
    for (const char *p = s.entree; *p; p++) {
        if (p[0] == '{' && (p[1] == 'd' || p[1] == 'm' || p[1] == 'b') && p[2] == '}') {
            (p[1] == 'd' ? e.donnees : p[1] == 'm' ? e.mdp : e.secours) = static_cast<long>(e.octets.size());
            p += 2;
            continue;
        }
        e.octets += *p;
    }
    return e;
}

bool temporaire_laisse(const Inventaire &inv)
{
    for (const auto &f : inv)
        if (f.first[0] == '.')
            return true;
    return false;
}

void Dossier::installer(const Session &s)
{
    renouveler();
    if (*s.base)
        fs::copy(fs::path(DOSSIER_BASES) / s.base, travail(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto &f : s.fichiers)
        ecrire(donnee() / f.first, f.second);
}

void Dossier::installer(const Inventaire &inv)
{
    renouveler();
    poser(donnee(), inv);
}

Resultat Dossier::executer(const std::string &entree, const Options &options) const
{
    Lancement l = options;
    l.dossier = travail();
    l.entree = chemin() / "entree";
    l.octets = entree;
    if (options.sortie_pleine) {
        l.fd_sortie = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (l.fd_sortie < 0)
            return Resultat();
    }
    const Resultat r = ::executer(options.programme, l);
    if (l.fd_sortie >= 0)
        close(l.fd_sortie);
    return r;
}

bool admis(const Dossier &d, const std::string &mdp)
{
    const Resultat r = d.executer("1\n" + mdp + "\n12\n");
    return r.sortie.find("Mot de passe correct") != std::string::npos;
}

int descripteur_rendu(const std::string &ligne)
{
    size_t egal = ligne.rfind("= ");
    return egal == std::string::npos ? -1 : atoi(ligne.c_str() + egal + 2);
}

bool strace_utilisable(std::string *raison)
{
    static int etat = -1;
    static std::string pourquoi;
    if (etat < 0) {
        int s = system("strace -o /dev/null -qq true >/dev/null 2>&1");
        etat = (s == 0) ? 1 : 0;
        if (!etat)
            pourquoi = "strace est absent ou ne peut pas tracer ici (ptrace refusé)";
    }
    *raison = pourquoi;
    return etat == 1;
}

// A copy of the program where the other users can run it: the build tree
// may lie in a private folder (a clone made in a mktemp -d folder), which
// they could not cross. The scratch folder lets them cross it, no more.
std::string programme_pour_tous(const Dossier &d, const char *programme)
{
    const fs::path copies = d.chemin() / "programmes";
    fs::create_directories(copies);
    fs::permissions(d.chemin(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(copies, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path copie = copies / fs::path(programme).filename();
    fs::copy_file(programme, copie, fs::copy_options::overwrite_existing);
    fs::permissions(copie, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    return copie.string();
}
