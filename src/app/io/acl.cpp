/*
 * Reads, writes and reshapes a file's access ACL as raw attribute bytes. lire_acl and poser_acl
 * move those bytes between a descriptor and a string, an empty string standing for no ACL; the
 * other functions work in memory and touch no file. They step through fixed-size entries after the
 * header and stop before a partial one, so an empty ACL has no entries.
 */
#include "acl.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

static const char ATTRIBUT[] = "system.posix_acl_access";

static bool sans_acl(int cause)
{
    // ENODATA means that the file has no such attribute, the others that its file system does not
    // support it.
    return cause == ENODATA || cause == EOPNOTSUPP || cause == ENOTSUP;
}

// The attribute through the descriptor, or through its name under
// /proc/self/fd for a descriptor opened with O_PATH, which the *xattr calls
// on a descriptor refuse.
static ssize_t lire_attribut(int fd, char *tampon, size_t taille)
{
    ssize_t n = fgetxattr(fd, ATTRIBUT, tampon, taille);
    if (n >= 0 || errno != EBADF)
        return n;
    const std::string nom = "/proc/self/fd/" + std::to_string(fd);
    return getxattr(nom.c_str(), ATTRIBUT, tampon, taille);
}

bool lire_acl(int fd, std::string *acl, bool *non_portee)
{
    acl->clear();
    if (non_portee)
        *non_portee = false;
    // The size is asked first and the bytes read next. The ACL can change in between, so a shorter
    // one is cut to the length really read.
    for (;;) {
        ssize_t taille = lire_attribut(fd, nullptr, 0);
        if (taille < 0) {
            if (non_portee)
                *non_portee = errno == EOPNOTSUPP || errno == ENOTSUP;
            return sans_acl(errno);
        }
        acl->resize(static_cast<size_t>(taille));
        ssize_t n = lire_attribut(fd, &(*acl)[0], acl->size());
        if (n >= 0) {
            acl->resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) { // grown meanwhile: asked again
            // The string already has the asked size. An ACL removed since then gives ENODATA,
            // which must come back as true with an empty string.
            acl->clear();
            return sans_acl(errno);
        }
    }
}

bool poser_acl(int fd, const std::string &acl, bool *non_porte)
{
    *non_porte = false;
    if (acl.empty()) {
        // Removing an attribute that is not there already gives the wanted state, so it counts as
        // success.
        if (fremovexattr(fd, ATTRIBUT) == 0 || sans_acl(errno))
            return true;
        return false;
    }
    if (fsetxattr(fd, ATTRIBUT, acl.data(), acl.size(), 0) == 0)
        return true;
    *non_porte = errno == EOPNOTSUPP || errno == ENOTSUP;
    return false;
}

// A version word, then entries of a 16-bit tag, 16-bit permissions and a
// 32-bit id, little-endian.
static const size_t ENTETE = 4, ENTREE = 8;

static unsigned etiquette(const std::string &acl, size_t i)
{
    // Without the unsigned casts, a byte above 0x7f could be sign-extended and spoil the upper
    // bits.
    return static_cast<unsigned char>(acl[i]) | static_cast<unsigned char>(acl[i + 1]) << 8;
}

static unsigned permissions(const std::string &acl, size_t i)
{
    return (static_cast<unsigned char>(acl[i + 2]) | static_cast<unsigned char>(acl[i + 3]) << 8) & 07;
}

// The permissions of the entry tagged `tag`, 0 where there is none.
static unsigned permissions_de(const std::string &acl, unsigned tag)
{
    // If a tag occurs more than once the last entry wins, so this suits only tags that are not
    // repeated, unlike named users and groups.
    unsigned p = 0;
    for (size_t i = ENTETE; i + ENTREE <= acl.size(); i += ENTREE)
        if (etiquette(acl, i) == tag)
            p = permissions(acl, i);
    return p;
}

mode_t bits_sans_acl(mode_t bits, const std::string &acl)
{
    const mode_t groupe = static_cast<mode_t>(permissions_de(acl, ACL_GROUPE_PROPRIETAIRE));
    // On a file with an ACL the group bits show the mask, not the owning group's rights. With bits
    // 0664 and a group entry of 4, the result is 0644.
    return static_cast<mode_t>((bits & ~static_cast<mode_t>(070)) | (bits & (groupe << 3)));
}

mode_t bits_pour_autre_groupe(mode_t bits)
{
    // 0664 becomes 0644, and 0640 becomes 0600.
    return static_cast<mode_t>((bits & ~static_cast<mode_t>(070)) | (bits & ((bits & 07) << 3)));
}

std::string acl_pour_autre_groupe(const std::string &acl)
{
    std::string reduite = acl;
    const unsigned autres = permissions_de(acl, ACL_AUTRES);
    for (size_t i = ENTETE; i + ENTREE <= reduite.size(); i += ENTREE)
        if (etiquette(reduite, i) == ACL_GROUPE_PROPRIETAIRE)
            reduite[i + 2] = static_cast<char>(permissions(reduite, i) & autres);
    return reduite;
}

std::vector<EntreeAcl> entrees_acl(const std::string &acl)
{
    std::vector<EntreeAcl> entrees;
    for (size_t i = ENTETE; i + ENTREE <= acl.size(); i += ENTREE) {
        uint32_t id = 0;
        for (size_t k = 0; k < 4; k++)
            id |= static_cast<uint32_t>(static_cast<unsigned char>(acl[i + 4 + k])) << (8 * k);
        entrees.push_back({etiquette(acl, i), permissions(acl, i), id});
    }
    return entrees;
}

unsigned droits_effectifs(const std::string &acl, const EntreeAcl &e)
{
    const bool masquee = e.etiquette == ACL_USAGER || e.etiquette == ACL_GROUPE || e.etiquette == ACL_GROUPE_PROPRIETAIRE;
    // Presence is tracked apart because permissions_de returns 0 both for a missing mask and for
    // one that grants nothing. Rights 6 under mask 4 give 4; without a mask they stay 6.
    bool avec_masque = false;
    for (size_t i = ENTETE; i + ENTREE <= acl.size(); i += ENTREE)
        avec_masque = avec_masque || etiquette(acl, i) == ACL_MASQUE;
    return masquee && avec_masque ? e.droits & permissions_de(acl, ACL_MASQUE) : e.droits;
}

std::string acl_des_entrees(std::vector<EntreeAcl> entrees)
{
    std::sort(entrees.begin(), entrees.end(), [](const EntreeAcl &a, const EntreeAcl &b) {
        return a.etiquette != b.etiquette ? a.etiquette < b.etiquette : a.id < b.id;
    });
    std::string acl;
    auto mot = [&acl](uint32_t v, size_t octets) {
        for (size_t k = 0; k < octets; k++)
            acl.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    };
    // Written lowest byte first: 02 00 00 00. An empty list still yields these four bytes, which
    // poser_acl does not take as "no ACL".
    mot(2, 4); // the version
    for (const EntreeAcl &e : entrees) {
        const bool nommee = e.etiquette == ACL_USAGER || e.etiquette == ACL_GROUPE;
        mot(e.etiquette, 2);
        mot(e.droits, 2);
        // Unnamed entries get the all-ones undefined id, whatever e.id holds.
        mot(nommee ? e.id : 0xffffffffu, 4);
    }
    return acl;
}
