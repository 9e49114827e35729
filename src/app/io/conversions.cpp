#include "conversions.h"

#include <charconv>
#include <cmath>
#include <cstring>

// "00" to "99".
static const char DEUX_CHIFFRES[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of `valeur`. The numbers of a shop (references,
// quantities, client numbers, the units of an amount) mostly have one to
// four digits: those are written from the two-digit table at once, the
// longer ones by the general conversion.
static char *ecrire_chiffres(char *p, unsigned long long valeur)
{
    if (valeur < 10) {
        *p = static_cast<char>('0' + valeur);
        return p + 1;
    }
    if (valeur < 100) {
        memcpy(p, DEUX_CHIFFRES + 2 * valeur, 2);
        return p + 2;
    }
    if (valeur < 10000) {
        unsigned petit = static_cast<unsigned>(valeur), haut = petit / 100, bas = petit % 100;
        if (haut < 10) {
            *p++ = static_cast<char>('0' + haut);
        } else {
            memcpy(p, DEUX_CHIFFRES + 2 * haut, 2);
            p += 2;
        }
        memcpy(p, DEUX_CHIFFRES + 2 * bas, 2);
        return p + 2;
    }
    return std::to_chars(p, p + 20, valeur).ptr;
}

char *convertir_entier(char *p, long valeur)
{
    if (valeur < 0)
        *p++ = '-';
    // The magnitude taken in unsigned arithmetic, where LONG_MIN has one.
    unsigned long grandeur = static_cast<unsigned long>(valeur);
    return ecrire_chiffres(p, valeur < 0 ? 0 - grandeur : grandeur);
}

char *convertir_naturel(char *p, unsigned long valeur)
{
    return ecrire_chiffres(p, valeur);
}

// The hundredths of a float's magnitude below 1e15, rounded to an integer
// half to even: the hundredths of its exact value rounded as printf rounds
// them. The float times 100 is exact in a double (24 bits of mantissa and 7
// for 100). Below 2^52, adding 2^52 leaves no bit below the units, so that
// the sum is the product rounded; from 2^52 on, the product is an integer
// already, and the sum and the difference are exact.
static double centiemes_arrondis(float grandeur)
{
    const double DEUX_PUISSANCE_52 = 4503599627370496.0;
    return (static_cast<double>(grandeur) * 100.0 + DEUX_PUISSANCE_52) - DEUX_PUISSANCE_52;
}

// The hundredths printed with their decimal point, the sign first.
template <typename Entier>
static char *ecrire_centiemes(char *p, Entier n, bool negatif)
{
    // The sign is the float's: -0.001 is written "-0.00".
    if (negatif)
        *p++ = '-';
    p = ecrire_chiffres(p, n / 100);
    p[0] = '.';
    memcpy(p + 1, DEUX_CHIFFRES + 2 * (n % 100), 2);
    return p + 3;
}

// Below ten million in magnitude the hundredths fit 32 bits, whose division
// is the shorter; up to 1e15 they are rounded the same way in 64 bits;
// larger and non-finite values go to the general conversion, whose output is
// printf's too.
char *convertir_reel(char *p, float valeur)
{
    float grandeur = std::fabs(valeur);
    if (grandeur < 1e7f)
        return ecrire_centiemes(p, static_cast<unsigned>(centiemes_arrondis(grandeur)), std::signbit(valeur));
    if (grandeur < 1e15f)
        return ecrire_centiemes(p, static_cast<unsigned long long>(centiemes_arrondis(grandeur)),
                                std::signbit(valeur));
    return std::to_chars(p, p + TAILLE_CONVERSION, valeur, std::chars_format::fixed, 2).ptr;
}
