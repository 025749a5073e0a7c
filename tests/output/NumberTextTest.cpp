/*
 * Pins the number texts used by the report and the CSV. There is a short form with a blank in
 * place of a plus sign and no zero before the point, and a plain form in the user's decimal symbol
 * with a leading zero. There is also a fixed-decimals form, and names for non-finite values. Each
 * test walks a table of value and expected text and prints the value when a case fails.
 */
#include "output/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolmara {
namespace {

struct ShortCase {
    double value;
    const char* text;
};

TEST(ShortNumberText, SignBlankNoLeadingZeroAndAlwaysAPoint) {
    // The short form keeps 15 significant digits. It switches to exponent form once the magnitude
    // reaches 1e15 or drops below 1e-15, as 1e-15 against 1.5e-16 shows.
    const ShortCase cases[] = {
        {0, " 0"},
        {-0.0, " 0"},
        {0.5, " .5"},
        {-0.5, "-.5"},
        {250, " 250"},
        {-1500, "-1500"},
        {0.05, " .05"},
        {1234.56789, " 1234.56789"},
        {0.1 + 0.2, " .3"},         // 15 significant digits hide the binary error
        {0.9999999999999999, " 1"}, // ten additions of 0.1 round up to a whole number
        {2.0 / 3.0, " .666666666666667"},
        {999999999999999, " 999999999999999"},
        {1e15, " 1E+15"}, // exponent form from 1e15 on
        {-123456789012345678.0, "-1.23456789012346E+17"},
        {1e-15, " .000000000000001"},
        {1.5e-16, " 1.5E-16"},
    };
    for (const ShortCase& c : cases) {
        EXPECT_EQ(ShortNumberText(c.value), c.text) << "value " << c.value;
    }
}

struct PlainCase {
    double value;
    char decimalSymbol;
    const char* plain;
    const char* item;
};

TEST(PlainNumberText, LeadingZeroAndTheUsersDecimalSymbol) {
    // NumberItemText adds a blank before non-negative values and one after every value, so -0.5
    // gets no leading blank. Negative zero prints as plain 0 in both forms.
    const PlainCase cases[] = {
        {0.5, '.', "0.5", " 0.5 "},
        {0.5, ',', "0,5", " 0,5 "},
        {-0.5, ',', "-0,5", "-0,5 "},
        {500, ',', "500", " 500 "},
        {1000, '.', "1000", " 1000 "},
        {0, '.', "0", " 0 "},
        {-0.0, '.', "0", " 0 "},
        {97.5, ',', "97,5", " 97,5 "},
        {-3, '.', "-3", "-3 "},
        {0.9999999999999999, '.', "1", " 1 "},
        {1.5e15, ',', "1,5E+15", " 1,5E+15 "},
    };
    for (const PlainCase& c : cases) {
        EXPECT_EQ(PlainNumberText(c.value, c.decimalSymbol), c.plain) << "value " << c.value;
        EXPECT_EQ(NumberItemText(c.value, c.decimalSymbol), c.item) << "value " << c.value;
    }
}

struct PatternCase {
    double value;
    int decimals;
    char decimalSymbol;
    const char* text;
};

TEST(PatternText, RoundsTheDecimalValueHalfAwayFromZero) {
    // Binary values lying just under a half, as with 1.0005, 0.9995 and 0.125, still round up, so
    // the rounding follows the decimal text. 99.96 at one decimal carries into a new digit, giving
    // 100.0.
    const PatternCase cases[] = {
        {0, 6, '.', "0.000000"},
        {0.123456789, 6, '.', "0.123457"},
        {-0.25, 4, ',', "-0,2500"},
        {1234.5, 4, '.', "1234.5000"},
        {0.0000005, 6, '.', "0.000001"}, // stored a hair below the half, rounded as written
        {-0.0000005, 6, '.', "-0.000001"},
        {1.0005, 3, '.', "1.001"},
        {0.9995, 3, ',', "1,000"},
        {0.125, 2, '.', "0.13"},
        {-0.125, 2, '.', "-0.13"},
        {0.9999996, 6, '.', "1.000000"},
        {99.96, 1, '.', "100.0"},
        {-0.00000049, 6, '.', "0.000000"}, // no sign on a value shown as zero
        {-0.0, 4, '.', "0.0000"},
        {1e20, 1, '.', "100000000000000000000.0"},
        {1e-300, 6, '.', "0.000000"},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(PatternText(c.value, c.decimals, c.decimalSymbol), c.text)
            << "value " << c.value << ", " << c.decimals << " decimals";
    }
}

TEST(NumberTexts, NonFiniteValuesAreNamed) {
    // The fixed-decimals and plain forms give NaN, Inf and -Inf without decimals. The short form
    // keeps its sign blank before Inf.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(PatternText(std::numeric_limits<double>::quiet_NaN(), 6, '.'), "NaN");
    EXPECT_EQ(PatternText(-inf, 6, '.'), "-Inf");
    EXPECT_EQ(ShortNumberText(inf), " Inf");
    EXPECT_EQ(PlainNumberText(-inf, '.'), "-Inf");
}

} // namespace
} // namespace tolmara
