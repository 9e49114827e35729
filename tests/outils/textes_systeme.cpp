/*
 * Turns error markers into the C library's messages and back. developper_marques expands a text
 * from left to right and stops at the first bad marker. remettre_marques runs it on each marked
 * line of the old text, then looks up each new line among the results to give it its markers back.
 */
#include "textes_systeme.h"

#include <cstring>
#include <map>

namespace {

const char DEBUT[] = "@strerror:";

// The error whose name (ENOENT ...) is `nom`, or 0.
int erreur_nommee(const std::string &nom)
{
    // Starting at 1 keeps 0 free to mean no match; numbers without a name give null.
    for (int e = 1; e < 4096; e++) {
        const char *n = strerrorname_np(e);
        if (n && nom == n)
            return e;
    }
    return 0;
}

// The lines of a text, each without its newline; a last line without one
// counts as a line.
std::vector<std::string> lignes(const std::string &texte)
{
    std::vector<std::string> l;
    size_t debut = 0;
    while (debut < texte.size()) {
        size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos)
            fin = texte.size();
        l.push_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return l;
}

} // namespace

TexteDeveloppe developper_marques(const std::string &texte, locale_t langue)
{
    TexteDeveloppe d;
    size_t lu = 0;
    for (size_t debut; (debut = texte.find(DEBUT, lu)) != std::string::npos;) {
        d.texte.append(texte, lu, debut - lu);
        const size_t nom = debut + sizeof DEBUT - 1;
        const size_t fin = texte.find('@', nom);
        const size_t fin_de_ligne = texte.find('\n', nom);
        // Without a newline `fin_de_ligne` is npos, the largest size_t, so a closing `@` found
        // anywhere passes.
        if (fin == std::string::npos || fin > fin_de_ligne) {
            d.faute = "marque non fermée : " + texte.substr(debut, fin_de_ligne - debut);
            return d;
        }
        const int e = erreur_nommee(texte.substr(nom, fin - nom));
        if (e == 0) {
            d.faute = "marque d'une erreur inconnue : " + texte.substr(debut, fin + 1 - debut);
            return d;
        }
        d.texte += strerror_l(e, langue);
        d.erreurs.push_back(e);
        lu = fin + 1;
    }
    d.texte.append(texte, lu, std::string::npos);
    return d;
}

std::string remettre_marques(const std::string &obtenu, const std::string &ancien, locale_t langue)
{
    std::map<std::string, std::string> marquees; // developed line -> its line with markers
    for (const std::string &ligne : lignes(ancien))
        if (ligne.find(DEBUT) != std::string::npos) {
            const TexteDeveloppe d = developper_marques(ligne, langue);
            // A line with a bad marker is not kept; of two that develop alike, emplace keeps the
            // first.
            if (d.faute.empty())
                marquees.emplace(d.texte, ligne);
        }
    std::string r;
    const std::vector<std::string> l = lignes(obtenu);
    for (size_t i = 0; i < l.size(); i++) {
        const auto m = marquees.find(l[i]);
        r += m == marquees.end() ? l[i] : m->second;
        // lignes gives "a" and "a\n" the same single line, so the last newline is taken from
        // `obtenu` itself.
        if (i + 1 < l.size() || (!obtenu.empty() && obtenu.back() == '\n'))
            r += '\n';
    }
    return r;
}
