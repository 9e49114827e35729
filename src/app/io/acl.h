// The access ACL of a file, kept as the raw bytes of its extended attribute
// (system.posix_acl_access), so that a new file can be given exactly the
// readers and writers of the one it replaces or copies.
#ifndef BOUTIQUE_ACL_H
#define BOUTIQUE_ACL_H

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The ACL of the file open at `fd` (a descriptor opened with O_PATH
// included): true, with `acl` empty when it has none or its file system
// knows none (`non_portee`, where given, then tells the latter); false with
// errno otherwise.
bool lire_acl(int fd, std::string *acl, bool *non_portee = nullptr);

// An entry of an ACL: its tag, its permissions (rwx as 4, 2, 1) and, for a
// named user or group, its id.
struct EntreeAcl {
    unsigned etiquette;
    unsigned droits;
    uint32_t id;
};
const unsigned ACL_PROPRIETAIRE = 0x01, ACL_USAGER = 0x02, ACL_GROUPE_PROPRIETAIRE = 0x04, ACL_GROUPE = 0x08,
               ACL_MASQUE = 0x10, ACL_AUTRES = 0x20;

// The entries of the raw ACL `acl`, in its order.
std::vector<EntreeAcl> entrees_acl(const std::string &acl);
// What the entry `e` of the ACL `acl` gives: its permissions, cut by the
// mask for a named entry and the owning group's.
unsigned droits_effectifs(const std::string &acl, const EntreeAcl &e);
// The raw ACL of `entrees`, put in the order the system requires (tags,
// then ids).
std::string acl_des_entrees(std::vector<EntreeAcl> entrees);

// Gives the file open for writing at `fd` the ACL `acl`, or none when it is
// empty (one inherited from a folder's default ACL is taken off). False with
// errno when it cannot; `non_porte` is then set when the file system cannot
// carry that ACL at all.
bool poser_acl(int fd, const std::string &acl, bool *non_porte);

// The bits of `bits` once the group is cut to what the owning group of an
// ACL's file may do: for a file whose ACL could not be carried over, which
// must give no more than its source gave.
mode_t bits_sans_acl(mode_t bits, const std::string &acl);

// For a file whose owning group is not its source's (the system refused to
// give it back): the owning group gets no more than others may do, in the
// bits (their group bits, where there is no ACL) and in the ACL's entry of
// the owning group; named entries and the mask are kept.
mode_t bits_pour_autre_groupe(mode_t bits);
std::string acl_pour_autre_groupe(const std::string &acl);

#endif
