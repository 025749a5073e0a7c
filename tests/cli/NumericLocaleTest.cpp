// The decimal symbol of the outputs follows the environment's numeric locale.

#include "cli/NumericLocale.h"

#include <gtest/gtest.h>

#include <locale>
#include <map>
#include <stdexcept>
#include <string>

namespace tolmara::cli {
namespace {

// LocaleNameOf hands NumericLocaleName a lookup over the map in place of the environment. A name
// absent from the map gives an empty string, so unset and empty variables look alike.
std::string LocaleNameOf(const std::map<std::string, std::string>& variables) {
    return NumericLocaleName([&](const char* name) {
        const auto found = variables.find(name);
        return found == variables.end() ? std::string() : found->second;
    });
}

TEST(NumericLocale, TheFirstSetOfLcAllLcNumericAndLangNamesTheLocale) {
    EXPECT_EQ(LocaleNameOf({{"LC_ALL", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}, {"LANG", "fr_FR"}}),
              "de_DE.UTF-8");
    // An empty LC_ALL counts as unset, so LC_NUMERIC decides.
    EXPECT_EQ(LocaleNameOf({{"LC_ALL", ""}, {"LC_NUMERIC", "C"}, {"LANG", "fr_FR"}}), "C");
    EXPECT_EQ(LocaleNameOf({{"LANG", "fr_FR"}}), "fr_FR");
    // With none of the three set, the name is empty.
    EXPECT_EQ(LocaleNameOf({}), "");
}

TEST(NumericLocale, UnknownOrPlainLocalesGiveAPoint) {
    // Empty, C, POSIX and names the system does not have all give a point.
    EXPECT_EQ(DecimalSymbolOfLocale(""), '.');
    EXPECT_EQ(DecimalSymbolOfLocale("C"), '.');
    EXPECT_EQ(DecimalSymbolOfLocale("POSIX"), '.');
    EXPECT_EQ(DecimalSymbolOfLocale("xx_NOWHERE.UTF-8"), '.');
}

TEST(NumericLocale, AnInstalledCommaLocaleGivesAComma) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        try {
            // The std::locale constructor throws runtime_error for a name the system lacks. Only
            // the first installed name is checked, then the test returns; if none is installed,
            // the test is skipped.
            std::locale probe(name);
        } catch (const std::runtime_error&) {
            continue;
        }
        EXPECT_EQ(DecimalSymbolOfLocale(name), ',') << name;
        return;
    }
    GTEST_SKIP() << "no locale with a decimal comma is installed";
}

} // namespace
} // namespace tolmara::cli
