/*
 * Encodes a POSIX ACL by hand as the bytes of an extended attribute, and sets or reads such
 * attributes on a path. An encoded ACL is 4 bytes of version and five entries of 8, 44 in all.
 */
#include "acl.h"

#include <cstdint>
#include <sys/xattr.h>

const char ACL_ACCES[] = "system.posix_acl_access";
const char ACL_DEFAUT[] = "system.posix_acl_default";

std::string acl_brute(mode_t mode, uid_t nomme, unsigned droits)
{
    std::string a;
    auto mot = [&a](uint32_t v, int octets) {
        for (int i = 0; i < octets; i++)
            a.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto entree = [&](unsigned etiquette, unsigned permis, uint32_t id) {
        mot(etiquette, 2);
        mot(permis, 2);
        mot(id, 4);
    };
    const uint32_t AUCUN = 0xffffffff;
    mot(2, 4); // the version
    entree(0x01, (mode >> 6) & 7, AUCUN);
    entree(0x02, droits, nomme);
    entree(0x04, (mode >> 3) & 7, AUCUN);
    // With mode 0640 and droits 6 the mask is 4 | 6 = 6; the group's 4 alone would deny the named
    // user writing.
    entree(0x10, ((mode >> 3) & 7) | droits, AUCUN);
    entree(0x20, mode & 7, AUCUN);
    return a;
}

bool poser_attribut(const std::filesystem::path &p, const char *nom, const std::string &valeur)
{
    return setxattr(p.c_str(), nom, valeur.data(), valeur.size(), 0) == 0;
}

std::string acl_de(const std::filesystem::path &p)
{
    char tampon[1024];
    ssize_t n = lgetxattr(p.c_str(), ACL_ACCES, tampon, sizeof tampon);
    return n < 0 ? std::string() : std::string(tampon, static_cast<size_t>(n));
}
