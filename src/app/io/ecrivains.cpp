/*
 * Derives from a folder's status and ACL who may write in it, then holds a lock file against that
 * set. lire_ecrivains fills the Ecrivains that the other public functions take. Two of them judge
 * a lock as it stands, from one flat list of accesses made out of its bits or its ACL. The other
 * two apply the rule for making a lock, one to predict whether this process could open it, one to
 * set it; both turn on whether the lock's group is the folder's writing group.
 */
#include "ecrivains.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "acl.h"

// Write and search, rwx as 4, 2, 1.
static const unsigned ECRIRE_CHERCHER = 3, LIRE = 4, LIRE_ECRIRE = 6;

template <typename T> static bool contient(const std::vector<T> &v, T x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

bool lire_ecrivains(int dossier, Ecrivains *e)
{
    struct stat st;
    std::string acl;
    bool non_portee = false;
    if (fstat(dossier, &st) != 0 || !lire_acl(dossier, &acl, &non_portee))
        return false;
    *e = Ecrivains{st.st_uid, st.st_gid, false, {}, {}, !non_portee};
    // Without an ACL the group bits are the group's own rights: mode 0770 gives 7 & 3 = 3, a
    // writer; 0750 gives 5 & 3 = 1, not one. With an ACL those bits show the mask, so the group's
    // entry is read instead.
    if (acl.empty()) {
        e->groupe_ecrivain = ((st.st_mode >> 3) & ECRIRE_CHERCHER) == ECRIRE_CHERCHER;
        return true;
    }
    for (const EntreeAcl &x : entrees_acl(acl)) {
        // Both bits must survive the mask: an entry rwx under a mask r-x leaves 5, and 5 & 3 = 1
        // is skipped.
        if ((droits_effectifs(acl, x) & ECRIRE_CHERCHER) != ECRIRE_CHERCHER)
            continue;
        if (x.etiquette == ACL_GROUPE_PROPRIETAIRE)
            e->groupe_ecrivain = true;
        else if (x.etiquette == ACL_USAGER)
            e->usagers.push_back(x.id);
        else if (x.etiquette == ACL_GROUPE)
            e->groupes.push_back(x.id);
    }
    return true;
}

static bool usager_ecrivain(const Ecrivains &e, uid_t u)
{
    return u == e.proprietaire || contient(e.usagers, u);
}

static bool groupe_ecrivain(const Ecrivains &e, gid_t g)
{
    return (g == e.groupe && e.groupe_ecrivain) || contient(e.groupes, g);
}

// The groups of this process, its effective one first.
static std::vector<gid_t> mes_groupes()
{
    // getgroups need not list the effective group, so it is put in by hand; if the calls below
    // fail, it remains alone.
    std::vector<gid_t> groupes(1, getegid());
    int n = getgroups(0, nullptr);
    if (n > 0) {
        groupes.resize(1 + static_cast<size_t>(n));
        n = getgroups(n, groupes.data() + 1);
        groupes.resize(1 + static_cast<size_t>(n > 0 ? n : 0));
    }
    return groupes;
}

bool parmi_les_ecrivains(const Ecrivains &e)
{
    if (usager_ecrivain(e, geteuid()))
        return true;
    for (gid_t g : mes_groupes())
        if (groupe_ecrivain(e, g))
            return true;
    return false;
}

// One who has access to a lock file, and what it gives him.
struct Acces {
    // Tells a group id from a user id, since the same number may be both.
    bool groupe;
    uint32_t id;
    unsigned droits;
};

// Who the lock gives access to, its owner first, and what it gives others.
static std::vector<Acces> acces_du_verrou(const struct stat &st, const std::string &acl, unsigned *autres)
{
    // The owner's rights come from the mode even with an ACL, whose owner entry matches those
    // bits; the loop below therefore passes over that entry.
    std::vector<Acces> acces(1, Acces{false, st.st_uid, static_cast<unsigned>(st.st_mode >> 6) & 7});
    *autres = st.st_mode & 7;
    if (acl.empty()) {
        acces.push_back({true, st.st_gid, static_cast<unsigned>(st.st_mode >> 3) & 7});
        return acces;
    }
    for (const EntreeAcl &x : entrees_acl(acl)) {
        const unsigned d = droits_effectifs(acl, x);
        if (x.etiquette == ACL_USAGER)
            acces.push_back({false, x.id, d});
        else if (x.etiquette == ACL_GROUPE_PROPRIETAIRE)
            acces.push_back({true, st.st_gid, d});
        else if (x.etiquette == ACL_GROUPE)
            acces.push_back({true, x.id, d});
        else if (x.etiquette == ACL_AUTRES)
            *autres = d;
    }
    return acces;
}

bool reserve_aux_ecrivains(const struct stat &st, const std::string &acl, const Ecrivains &e)
{
    unsigned autres;
    const std::vector<Acces> acces = acces_du_verrou(st, acl, &autres);
    if (autres != 0)
        return false;
    // The owner may always change the bits: he counts whatever they give him.
    const bool proprietaire = st.st_uid == 0 || usager_ecrivain(e, st.st_uid) || groupe_ecrivain(e, st.st_gid) ||
                              (st.st_uid == geteuid() && parmi_les_ecrivains(e));
    if (!proprietaire)
        return false;
    // Starts at 1 because entry 0 is the owner, judged above.
    for (size_t i = 1; i < acces.size(); i++) {
        const Acces &a = acces[i];
        // An entry that the mask cuts to nothing, or to execute alone, gives no access and so
        // cannot disqualify the lock.
        if ((a.droits & LIRE_ECRIRE) == 0)
            continue;
        // Root is let through as a named user only; group 0 must be a writing group like another.
        if (a.groupe ? !groupe_ecrivain(e, a.id) : !(a.id == 0 || usager_ecrivain(e, a.id)))
            return false;
    }
    return true;
}

bool ouvert_a_tous(const struct stat &st, const std::string &acl, const Ecrivains &e)
{
    unsigned autres;
    const std::vector<Acces> acces = acces_du_verrou(st, acl, &autres);
    auto ouvre = [&acces](bool groupe, uint32_t id) {
        // One matching entry with read is enough, as an id may appear twice, as owner and as a
        // named user.
        for (const Acces &a : acces)
            if (a.groupe == groupe && a.id == id && (a.droits & LIRE))
                return true;
        return false;
    };
    const bool par_le_groupe = st.st_gid == e.groupe && e.groupe_ecrivain && ouvre(true, e.groupe);
    if (!ouvre(false, e.proprietaire) && !par_le_groupe)
        return false;
    if (e.groupe_ecrivain && !ouvre(true, e.groupe))
        return false;
    for (uid_t u : e.usagers)
        if (!ouvre(false, u))
            return false;
    for (gid_t g : e.groupes)
        if (!ouvre(true, g))
            return false;
    return true;
}

// Whether the lock's group is the folder's, and one of its writers: its
// group bits are then theirs.
static bool groupe_du_dossier(const struct stat &st, const Ecrivains &e)
{
    return st.st_gid == e.groupe && groupe_ecrivain(e, e.groupe);
}

bool ouvrable_selon_la_regle(const struct stat &st, const Ecrivains &e)
{
    if (geteuid() == 0 || geteuid() == st.st_uid)
        return true;
    // From here the process is neither root nor the lock's owner: it gets in by the group bits or
    // by a named entry.
    const std::vector<gid_t> groupes = mes_groupes();
    if (groupe_du_dossier(st, e) && contient(groupes, st.st_gid))
        return true;
    if (!e.acl_portees)
        return false;
    // Not in the lock's group at this point, the folder's owner counts on the entry that
    // entrees_nommees adds for him, which it does only where that group is not the folder's
    // writing one.
    if (geteuid() == e.proprietaire)
        return !groupe_du_dossier(st, e);
    return parmi_les_ecrivains(e);
}

// The named entries that the lock of status `st` needs.
static std::vector<EntreeAcl> entrees_nommees(const struct stat &st, const Ecrivains &e)
{
    std::vector<EntreeAcl> entrees;
    auto ajouter = [&entrees](unsigned etiquette, uint32_t id) {
        // One entry per tag and id: the folder's owner may also be named in its ACL.
        for (const EntreeAcl &x : entrees)
            if (x.etiquette == etiquette && x.id == id)
                return;
        entrees.push_back({etiquette, LIRE_ECRIRE, id});
    };
    const bool par_le_groupe = groupe_du_dossier(st, e);
    if (e.proprietaire != st.st_uid && !par_le_groupe)
        ajouter(ACL_USAGER, e.proprietaire);
    for (uid_t u : e.usagers)
        if (u != st.st_uid)
            ajouter(ACL_USAGER, u);
    // Where the lock kept another group, say 100 while the folder's writing group is 200, group
    // 200 comes in by a named entry.
    if (e.groupe_ecrivain && !par_le_groupe)
        ajouter(ACL_GROUPE, e.groupe);
    for (gid_t g : e.groupes)
        if (!(par_le_groupe && g == st.st_gid))
            ajouter(ACL_GROUPE, g);
    return entrees;
}

bool regler_verrou(int fd, const Ecrivains &e)
{
    // Only root gives a file to another user; a member of a group may give
    // it that group.
    if (fchown(fd, e.proprietaire, e.groupe) != 0) {
        if (errno != EPERM)
            return false;
        // A second EPERM is accepted: the lock keeps the group it has, and the entries make up for
        // it.
        if (fchown(fd, static_cast<uid_t>(-1), e.groupe) != 0 && errno != EPERM)
            return false;
    }
    // Read after the chowns, since the bits and entries depend on the owner and group that the
    // lock really ended with.
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    const bool par_le_groupe = groupe_du_dossier(st, e);
    const mode_t bits = S_IRUSR | S_IWUSR | (par_le_groupe ? S_IRGRP | S_IWGRP : 0);
    std::vector<EntreeAcl> entrees = entrees_nommees(st, e);
    bool non_porte;
    // The ACL goes before the bits are set: while one with a mask stands, fchmod changes the mask
    // in place of the group's own entry.
    if (entrees.empty() || !e.acl_portees)
        return poser_acl(fd, std::string(), &non_porte) && fchmod(fd, bits) == 0;
    if (fchmod(fd, bits) != 0)
        return false;
    entrees.push_back({ACL_PROPRIETAIRE, LIRE_ECRIRE, 0});
    // Set to 0 for a group that is not the folder's writing one, because the mask of 6 needed by
    // the named entries would otherwise let its rights through.
    entrees.push_back({ACL_GROUPE_PROPRIETAIRE, par_le_groupe ? LIRE_ECRIRE : 0, 0});
    entrees.push_back({ACL_MASQUE, LIRE_ECRIRE, 0});
    entrees.push_back({ACL_AUTRES, 0, 0});
    if (poser_acl(fd, acl_des_entrees(entrees), &non_porte))
        return true;
    // Failing to set the ACL is no error where the file system carries none: the bits set above
    // then stand alone.
    return non_porte;
}
