#include "acl.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

static const char ATTRIBUT[] = "system.posix_acl_access";

static bool sans_acl(int cause)
{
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

bool lire_acl(int fd, std::string *acl)
{
    acl->clear();
    for (;;) {
        ssize_t taille = lire_attribut(fd, nullptr, 0);
        if (taille < 0)
            return sans_acl(errno);
        acl->resize(static_cast<size_t>(taille));
        ssize_t n = lire_attribut(fd, &(*acl)[0], acl->size());
        if (n >= 0) {
            acl->resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) { // grown meanwhile: asked again
            acl->clear();
            return sans_acl(errno);
        }
    }
}

bool poser_acl(int fd, const std::string &acl, bool *non_porte)
{
    *non_porte = false;
    if (acl.empty()) {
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
static const unsigned GROUPE_PROPRIETAIRE = 0x04, AUTRES = 0x20;

static unsigned etiquette(const std::string &acl, size_t i)
{
    return static_cast<unsigned char>(acl[i]) | static_cast<unsigned char>(acl[i + 1]) << 8;
}

static unsigned permissions(const std::string &acl, size_t i)
{
    return (static_cast<unsigned char>(acl[i + 2]) | static_cast<unsigned char>(acl[i + 3]) << 8) & 07;
}

// The permissions of the entry tagged `tag`, 0 where there is none.
static unsigned permissions_de(const std::string &acl, unsigned tag)
{
    unsigned p = 0;
    for (size_t i = ENTETE; i + ENTREE <= acl.size(); i += ENTREE)
        if (etiquette(acl, i) == tag)
            p = permissions(acl, i);
    return p;
}

mode_t bits_sans_acl(mode_t bits, const std::string &acl)
{
    const mode_t groupe = static_cast<mode_t>(permissions_de(acl, GROUPE_PROPRIETAIRE));
    return static_cast<mode_t>((bits & ~static_cast<mode_t>(070)) | (bits & (groupe << 3)));
}

mode_t bits_pour_autre_groupe(mode_t bits)
{
    return static_cast<mode_t>((bits & ~static_cast<mode_t>(070)) | (bits & ((bits & 07) << 3)));
}

std::string acl_pour_autre_groupe(const std::string &acl)
{
    std::string reduite = acl;
    const unsigned autres = permissions_de(acl, AUTRES);
    for (size_t i = ENTETE; i + ENTREE <= reduite.size(); i += ENTREE)
        if (etiquette(reduite, i) == GROUPE_PROPRIETAIRE)
            reduite[i + 2] = static_cast<char>(permissions(reduite, i) & autres);
    return reduite;
}
