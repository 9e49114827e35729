// The writers of a data folder, for whom alone its lock opens: the folder's
// owner, its owning group where that group's own entry (cut by the mask,
// with an ACL) gives write and search, and each user and group that its
// access ACL names with write and search, the mask applied. Its default ACL
// plays no part, and one who may write the folder only as "other" is not
// one of them. Root opens every file: what it can open is never counted as
// access beyond the writers.
#ifndef BOUTIQUE_ECRIVAINS_H
#define BOUTIQUE_ECRIVAINS_H

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct Ecrivains {
    uid_t proprietaire;
    gid_t groupe;
    bool groupe_ecrivain; // the owning group is one of them
    std::vector<uid_t> usagers;
    std::vector<gid_t> groupes;
    bool acl_portees; // the folder's file system carries ACLs
};

// The writers of the folder open at `dossier` (O_PATH will do): false, with
// errno, where its status or its ACL cannot be read.
bool lire_ecrivains(int dossier, Ecrivains *e);

// Whether this process is one of them.
bool parmi_les_ecrivains(const Ecrivains &e);

// A lock file as it stands, its status `st` and its ACL `acl` (empty for
// none). Whether it gives access (read or write) to nobody outside the
// writers: nothing for others, and its owner, its group and each user and
// group it names with access among them. The owner counts as one where it
// is one by name, or root, or where the lock's group is a writing group: a
// user who is not root gives a file only a group of his own.
bool reserve_aux_ecrivains(const struct stat &st, const std::string &acl, const Ecrivains &e);
// Whether every writer can open it, by its owner, its group or a named
// entry; the folder's owner through the lock's group where that group is
// the folder's and writes.
bool ouvert_a_tous(const struct stat &st, const std::string &acl, const Ecrivains &e);
// Whether the lock, were it made by the rule with its owner and group, on
// this file system, would let this process open it.
bool ouvrable_selon_la_regle(const struct stat &st, const Ecrivains &e);

// Gives the new lock open at `fd` what the rule gives it: by root, the
// folder's owner and group; by another, its maker and the folder's group
// where he may give it. Read and write for its owner; for its group only
// where that group is the folder's and writes; nothing for others; a named
// entry (read and write, the mask the same) for each writer that the owner
// and group bits leave out, but the folder's owner where the lock's group is
// the folder's writing group. No ACL where no entry is needed (one
// inherited from the folder's default ACL is taken off), nor where the file
// system carries none: the bits alone. False, with errno, where it cannot.
bool regler_verrou(int fd, const Ecrivains &e);

#endif
