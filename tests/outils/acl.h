// Access and default ACLs written and read as the raw extended attributes
// that the kernel keeps, so that no ACL library is needed.
#ifndef BOUTIQUE_TESTS_ACL_H
#define BOUTIQUE_TESTS_ACL_H

#include <filesystem>
#include <string>
#include <sys/types.h>

extern const char ACL_ACCES[];  // system.posix_acl_access
extern const char ACL_DEFAUT[]; // system.posix_acl_default

// An ACL that gives the owner, the owning group and the others the bits of
// `mode`, and one named user `droits` (rwx as 4, 2, 1); its mask covers
// both groups' bits.
std::string acl_brute(mode_t mode, uid_t nomme, unsigned droits);

// Sets the attribute `nom` of `p`; false when it cannot.
bool poser_attribut(const std::filesystem::path &p, const char *nom, const std::string &valeur);

// The access ACL of `p` (not followed when it is a link), "" when it has
// none.
std::string acl_de(const std::filesystem::path &p);

#endif
