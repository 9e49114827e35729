// The table lookup: the first of the first `tLogique` entries equal to the
// key, wherever it stands, never one past them.
#include <gtest/gtest.h>

#include <vector>

#include "app/core_logic/client.h"

namespace {

TEST(TrouverIndex, LaPremiereEntreeEgaleParmiLesEntreesLogiques)
{
    // Every logical length up to the capacity, the key at every place, with
    // a copy of it further on and one just past the logical end.
    for (int longueur = 0; longueur <= CAPACITE; longueur++) {
        std::vector<int> table(CAPACITE + 1);
        for (int i = 0; i <= CAPACITE; i++)
            table[i] = 1000 + i;
        EXPECT_EQ(-1, trouver_index_article(7, table.data(), longueur)) << longueur;
        if (longueur < CAPACITE) {
            table[longueur] = 7;
            EXPECT_EQ(-1, trouver_index_article(7, table.data(), longueur)) << "hors table " << longueur;
        }
        for (int place = 0; place < longueur; place++) {
            std::vector<int> t = table;
            t[place] = 7;
            for (int copie = place + 1; copie < longueur; copie += 5)
                t[copie] = 7;
            ASSERT_EQ(place, trouver_index_article(7, t.data(), longueur)) << longueur << " " << place;
        }
    }
}

} // namespace
