// The number conversions of the output, byte for byte against snprintf: a
// table of the values where a conversion goes wrong first, then a seeded
// sweep of millions of floats. bench/verifier_conversions checks every float
// and every int; these run with each build.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "app/io/sortie.h"

namespace {

std::string reel(float v)
{
    char texte[TAILLE_CONVERSION];
    return std::string(texte, convertir_reel(texte, v));
}

std::string printf_reel(float v)
{
    char texte[64];
    int n = snprintf(texte, sizeof texte, "%.2f", static_cast<double>(v));
    return std::string(texte, static_cast<size_t>(n));
}

float depuis_motif(uint32_t motif)
{
    float f;
    memcpy(&f, &motif, sizeof f);
    return f;
}

const float NAN_F = std::numeric_limits<float>::quiet_NaN();
const float INF_F = std::numeric_limits<float>::infinity();

// Signed zeros, halfway cases (0.125 is exactly between 0.12 and 0.13;
// 2.675 as a float lies just below its halfway point), the smallest
// subnormal, both sides of the bound of the fast path, the largest floats,
// the non-finite ones.
const float valeurs_limites[] = {
    0.0f, -0.0f, 0.001f, -0.001f, 0.004999f, 0.005f, -0.005f, 0.015f, 0.125f, -0.125f, 0.375f, 0.625f, 0.875f,
    1.005f, 2.5f, 2.675f, 0.995f, 9.995f, 99.995f, 999.995f, 9999.99f, 10000.0f, 1.99f, 12.5f, 1e-45f, -1e-45f, FLT_MIN, FLT_TRUE_MIN,
    16777216.0f, 16777217.0f, 1e7f + 0.5f, 123456.789f, 4.5035996e13f, 9.0071993e15f,
    std::nextafter(1e15f, 0.0f), 1e15f, -1e15f, std::nextafter(1e15f, INF_F), 1e16f, 1e17f, 1.8446744e19f,
    FLT_MAX, -FLT_MAX, INF_F, -INF_F, NAN_F, -NAN_F,
};

uint32_t motif(float v)
{
    uint32_t m;
    memcpy(&m, &v, sizeof m);
    return m;
}

TEST(ConversionReel, ValeursLimites)
{
    for (float v : valeurs_limites)
        EXPECT_EQ(printf_reel(v), reel(v)) << "motif " << std::hex << motif(v);
}

// Ties are the odd eighths; each neighbouring float is one step away from
// the tie, on either side.
TEST(ConversionReel, DemisEtLeursVoisins)
{
    for (int k = -20000; k <= 20000; k += 1) {
        float demi = static_cast<float>(2 * k + 1) / 8.0f;
        for (float v : {demi, std::nextafter(demi, -INF_F), std::nextafter(demi, INF_F)})
            ASSERT_EQ(printf_reel(v), reel(v)) << v;
    }
}

// The source of the sweep: the standard fixes the outputs of mt19937, and
// every draw below is plain arithmetic on them, so each run sees the same
// floats on every platform.
struct Tirage {
    std::mt19937 generateur{20240611u};
    uint32_t brut() { return static_cast<uint32_t>(generateur()); }
    float suivant()
    {
        uint32_t choix = brut() % 4;
        uint32_t a = brut();
        switch (choix) {
        case 0: // any bit pattern, NaN and infinities among them
            return depuis_motif(a);
        case 1: // amounts as the program shows them: hundredths up to 10^7
            return static_cast<float>(static_cast<int32_t>(a % 2000000001u) - 1000000000) / 100.0f;
        case 2: // just beside a hundredth
        {
            float centieme = static_cast<float>(a % 10000000u) / 100.0f;
            return std::nextafter(centieme, (brut() & 1) ? INF_F : -INF_F);
        }
        default: // magnitudes from 1e-3 to 1e16, around the bound of the fast path
            return std::ldexp(static_cast<float>(a >> 8) / 16777216.0f + 0.5f,
                              static_cast<int>(brut() % 64) - 10);
        }
    }
};

TEST(ConversionReel, BalayageAleatoire)
{
    // About a second here, three under the sanitizers.
    const long TIRAGES = 4000000;
    Tirage t;
    long differences = 0;
    for (long i = 0; i < TIRAGES && differences < 10; i++) {
        float v = t.suivant();
        std::string attendu = printf_reel(v), obtenu = reel(v);
        if (attendu != obtenu) {
            ADD_FAILURE() << "tirage " << i << " : printf « " << attendu << " », programme « " << obtenu << " »";
            differences++;
        }
    }
}

template <typename T>
std::string entier(T v)
{
    char texte[TAILLE_CONVERSION];
    if constexpr (std::is_signed<T>::value)
        return std::string(texte, convertir_entier(texte, v));
    else
        return std::string(texte, convertir_naturel(texte, v));
}

TEST(ConversionEntier, Limites)
{
    char attendu[64];
    // Both sides of each digit count that has a path of its own.
    for (int v : {0, 1, -1, 9, 10, -10, 99, 100, -100, 999, 1000, -1000, 9999, -9999, 10000, -10000, 99999, INT_MAX,
                  INT_MIN, INT_MIN + 1}) {
        snprintf(attendu, sizeof attendu, "%d", v);
        EXPECT_EQ(attendu, entier<long>(v));
    }
    for (long v : {LONG_MAX, LONG_MIN, 4294967296L}) {
        snprintf(attendu, sizeof attendu, "%ld", v);
        EXPECT_EQ(attendu, entier(v));
    }
    for (unsigned v : {0u, 7u, 99u, 100u, 9999u, 10000u, UINT_MAX}) {
        snprintf(attendu, sizeof attendu, "%u", v);
        EXPECT_EQ(attendu, entier<unsigned long>(v));
    }
    for (size_t v : {size_t{0}, size_t{20}, SIZE_MAX}) {
        snprintf(attendu, sizeof attendu, "%zu", v);
        EXPECT_EQ(attendu, entier<unsigned long>(v));
    }
}

} // namespace
