/*
 * Pins down how a Num converts to an int and to text, including the empty Num, which counts as 0
 * but prints as nothing.
 */
#include "base/num.h"

#include <gtest/gtest.h>

using pm::Num;

TEST(Num, RoundsHalfToEven) {
    EXPECT_EQ(Num::dbl(2.5).toInt(), 2);
    EXPECT_EQ(Num::dbl(3.5).toInt(), 4);
    EXPECT_EQ(Num::dbl(-2.5).toInt(), -2);
    EXPECT_EQ(Num::dbl(127.5).toInt(), 128);
    EXPECT_EQ(Num::dbl(0.4).toInt(), 0);
    EXPECT_EQ(Num().toInt(), 0);
    // Far beyond the int range, the result stops at the largest int instead of wrapping.
    EXPECT_EQ(Num::dbl(1e300).toInt(), 2147483647);
}

TEST(Num, FormatsEachKindAsTheSettingsFileDoes) {
    struct Case {
        Num v;
        const char* text;
    };
    // Precision follows the kind: a third prints 15 significant digits as a double but 7 as a
    // single, and 1e-5 and 1.5e20 are written out without an exponent.
    const Case cases[] = {
        {Num(), ""},
        {Num::integer(16777215), "16777215"},
        {Num::integer(-1), "-1"},
        {Num::dbl(8.0), "8"},
        {Num::dbl(0.1), "0.1"},
        {Num::single(0.1), "0.1"},
        {Num::dbl(1.0 / 3.0), "0.333333333333333"},
        {Num::single(1.0 / 3.0), "0.3333333"},
        {Num::single(102.6), "102.6"},
        {Num::dbl(1e-5), "0.00001"},
        {Num::dbl(1.5e20), "150000000000000000000"},
        {Num::dbl(-0.000123456789), "-0.000123456789"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.format(), c.text) << c.text;
}
