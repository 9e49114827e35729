#include "refus.h"

#include <string>
#include <vector>

// The paths whose load met a file it could not read, with the cause (an
// errno, or ECHEC_NON_ORDINAIRE) and the file it concerns (the data file, or
// its backup): their saves fail with it. The list grows as it must, so no
// refusal is ever dropped.
struct Refus {
    std::string chemin;
    int cause;
    std::string en_cause;
};
static std::vector<Refus> refus;

static const Refus *refus_pour(const char *chemin)
{
    for (const Refus &r : refus)
        if (r.chemin == chemin)
            return &r;
    return nullptr;
}

void lever_refus(const char *chemin)
{
    for (size_t i = 0; i < refus.size(); i++)
        if (refus[i].chemin == chemin) {
            refus.erase(refus.begin() + static_cast<long>(i));
            return;
        }
}

void refuser_sauvegardes(const char *chemin, int cause, const char *en_cause)
{
    lever_refus(chemin);
    refus.push_back({chemin, cause, en_cause ? en_cause : chemin});
}

bool sauvegardes_refusees(const char *chemin)
{
    return refus_pour(chemin) != nullptr;
}

int cause_du_refus(const char *chemin)
{
    const Refus *r = refus_pour(chemin);
    return r ? r->cause : 0;
}

const char *chemin_en_cause(const char *chemin)
{
    const Refus *r = refus_pour(chemin);
    return r ? r->en_cause.c_str() : chemin;
}

void oublier_refus(void)
{
    refus.clear();
}
