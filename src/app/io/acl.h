// The access ACL of a file, kept as the raw bytes of its extended attribute
// (system.posix_acl_access), so that a new file can be given exactly the
// readers and writers of the one it replaces or copies.
#ifndef BOUTIQUE_ACL_H
#define BOUTIQUE_ACL_H

#include <string>
#include <sys/types.h>

// The ACL of the file open at `fd` (a descriptor opened with O_PATH
// included): true, with `acl` empty when it has none or its file system
// knows none; false with errno otherwise.
bool lire_acl(int fd, std::string *acl);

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
