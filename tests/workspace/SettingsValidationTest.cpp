/*
 * Checks the messages that general-settings validation returns. Each refusal case starts from
 * settings that pass, spoils one value and expects the whole message, which names the setting and
 * its value. The last test shows that sound settings, and the allowed edge cases, give an empty
 * result.
 */
#include "workspace/SettingsValidation.h"

#include <gtest/gtest.h>

namespace tolmara {
namespace {

// These settings pass as they are, so each case below differs from a passing set in one value
// only.
GeneralSettings Sound() {
    GeneralSettings settings;
    settings.CoordKind = 1;
    settings.PermutationCount = 1000;
    settings.AlphaPct = 5;
    settings.ClassCount = 10;
    settings.ClassSize = 12.5;
    return settings;
}

// name becomes the suffix of the test's name through the generator at the end of the suite, so it
// must be a valid identifier; spoil changes the one value under test.
struct RefusalCase {
    const char* name;
    void (*spoil)(GeneralSettings&);
    const char* message;
};

class SettingsRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(SettingsRefusal, NamesTheSettingAndItsValue) {
    GeneralSettings settings = Sound();
    GetParam().spoil(settings);
    EXPECT_EQ(ValidateGeneralSettings(settings), GetParam().message);
}

// Negative, fractional and huge class counts are all refused, and 1e12 is printed in full digits
// rather than in exponent form. An AlphaPct of -5 is reported as a confidence of 100 - (-5) = 105.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRefusal,
    testing::Values(
        RefusalCase{
            "NegativeClassCount", [](GeneralSettings& s) { s.ClassCount = -1; },
            "The number of distance classes must be a whole number from 1 to 10000; it is -1."},
        RefusalCase{
            "FractionalClassCount", [](GeneralSettings& s) { s.ClassCount = 2.5; },
            "The number of distance classes must be a whole number from 1 to 10000; it is 2.5."},
        RefusalCase{"HugeClassCount", [](GeneralSettings& s) { s.ClassCount = 1e12; },
                    "The number of distance classes must be a whole number from 1 to 10000; it is "
                    "1000000000000."},
        RefusalCase{"ZeroClassSize", [](GeneralSettings& s) { s.ClassSize = 0; },
                    "The size of distance classes must be a number above 0; it is 0."},
        RefusalCase{
            "ZeroPermutations", [](GeneralSettings& s) { s.PermutationCount = 0; },
            "The number of permutations must be a whole number from 1 to 100000000; it is 0. "
            "Tick \"No permutation test!!\" to switch the test off."},
        RefusalCase{"ConfidenceAbove100", [](GeneralSettings& s) { s.AlphaPct = -5; },
                    "The confidence interval must be above 0 and at most 100 %; it is 105."}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(SettingsValidation, AcceptsSoundSettingsAndIgnoresPermutationsWhenTestIsOff) {
    EXPECT_EQ(ValidateGeneralSettings(Sound()), "");
    GeneralSettings off = Sound();
    // With NoPermutation set, the count is not checked, so 0 passes here although the
    // ZeroPermutations case refuses it.
    off.NoPermutation = 1;
    off.PermutationCount = 0;
    EXPECT_EQ(ValidateGeneralSettings(off), "");
    GeneralSettings full = Sound();
    full.AlphaPct = 0; // a 100 % interval is allowed
    EXPECT_EQ(ValidateGeneralSettings(full), "");
}

} // namespace
} // namespace tolmara
