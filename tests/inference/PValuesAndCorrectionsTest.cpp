/*
 * Checks permutation p-values and the corrections for testing several distance classes at once.
 * CountTails sorts the permuted values into those above, tied with and below the observed one, and
 * PValuesOf turns these counts into upper, lower and two-sided p-values. The corrections take a
 * list of class p-values in which an untested class is an empty optional that keeps its place.
 */
#include "inference/MultipleTesting.h"
#include "inference/PermutationPValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tolmara {
namespace {

constexpr double kExact = 1e-12;

TEST(PermutationPValues, TiesCountOnBothSides) {
    // Observed 0.30 against nine permuted values: one above, two level, six below.
    const std::vector<double> permuted = {0.10, 0.30, 0.05, 0.40, -0.10, 0.30, 0.00, 0.20, -0.05};
    const TailCounts counts = CountTails(permuted.data(), permuted.size(), 1, 0.30);
    EXPECT_EQ(counts.above, 1u);
    EXPECT_EQ(counts.tied, 2u);
    EXPECT_EQ(counts.below, 6u);
    const std::optional<PermutationPValues> p = PValuesOf(counts);
    ASSERT_TRUE(p);
    // With P = 9 the counts give upper (1 + 2 + 1) / 10 = 0.4 and lower (6 + 2 + 1) / 10 = 0.9, so
    // the ties count in both tails; the two-sided value is twice the smaller one, 0.8.
    EXPECT_NEAR(p->upper, 0.4, kExact);
    EXPECT_NEAR(p->lower, 0.9, kExact);
    EXPECT_NEAR(p->two, 0.8, kExact);
}

TEST(PermutationPValues, ToleranceAndEdges) {
    struct Case {
        std::vector<double> permuted;
        double observed;
        double upper, lower, two;
    };
    // In the first case the counts are one each, so upper and lower are both 3/4, and the
    // two-sided value of 1.5 is capped at 1.
    const Case cases[] = {
        // A value that differs only by summation order ties.
        {{1.0 + 1e-12, 0.5, 2.0}, 1.0, 3.0 / 4, 3.0 / 4, 1.0},
        // Beyond the relative tolerance of a large observed value it does not.
        {{1e6 + 1.0}, 1e6, 2.0 / 2, 1.0 / 2, 1.0},
        // The smallest p reachable: (0 + 1) / (P + 1).
        {{0, 0, 0}, 5, 1.0 / 4, 1.0, 0.5},
    };
    for (const Case& c : cases) {
        const auto p = PValuesOf(CountTails(c.permuted.data(), c.permuted.size(), 1, c.observed));
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->upper, c.upper, kExact) << c.observed;
        EXPECT_NEAR(p->lower, c.lower, kExact) << c.observed;
        EXPECT_NEAR(p->two, c.two, kExact) << c.observed;
    }
    // Empty counts, with no permuted values, give no p-values at all.
    EXPECT_FALSE(PValuesOf(TailCounts{}));
}

// Class numbers in the messages start at 1. An ASSERT stops the check at the first class whose
// tested state differs from the one expected.
void ExpectClassValues(const ClassPValues& actual, const ClassPValues& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(actual[k].has_value(), expected[k].has_value()) << what << " class " << k + 1;
        if (expected[k]) {
            EXPECT_NEAR(*actual[k], *expected[k], kExact) << what << " class " << k + 1;
        }
    }
}

TEST(MultipleTesting, WorkedCorrections) {
    const std::optional<double> untested;
    struct Case {
        const char* name;
        ClassPValues raw;
        ClassPValues bonferroni, holm, progressive;
        std::optional<double> oden;
    };
    // With five tested classes, Bonferroni multiplies by 5 and caps 1.5 at 1. Holm takes the
    // sorted values times 5, 4, 3, 2 and 1 with a running maximum, so 0.040 × 2 = 0.08 rises to
    // 0.09. Each progressive value equals the Holm value of its class among the classes up to it:
    // class 4 gets max(3 × 0.020, 2 × 0.030, 0.040) = 0.060. The Oden value is 0.001 × 5.
    const Case cases[] = {
        {"five classes",
         {0.001, 0.030, 0.020, 0.040, 0.300},
         {0.005, 0.15, 0.10, 0.20, 1},
         {0.005, 0.09, 0.08, 0.09, 0.30},
         {0.001, 0.030, 0.040, 0.060, 0.300},
         0.005},
        // An untested class in the middle: not counted, and every corrected
        // value stays with its own class.
        {"untested third class",
         {0.001, 0.030, untested, 0.020, 0.040, 0.300},
         {0.005, 0.15, untested, 0.10, 0.20, 1},
         {0.005, 0.09, untested, 0.08, 0.09, 0.30},
         {0.001, 0.030, untested, 0.040, 0.060, 0.300},
         0.005},
        {"one tested class",
         {untested, 0.04},
         {untested, 0.04},
         {untested, 0.04},
         {untested, 0.04},
         0.04},
        {"nothing tested",
         {untested, untested},
         {untested, untested},
         {untested, untested},
         {untested, untested},
         std::nullopt},
    };
    for (const Case& c : cases) {
        ExpectClassValues(BonferroniAdjusted(c.raw), c.bonferroni, c.name);
        ExpectClassValues(HolmAdjusted(c.raw), c.holm, c.name);
        ExpectClassValues(ProgressiveAdjusted(c.raw), c.progressive, c.name);
        ExpectClassValues(Adjusted(c.raw, Correction::None), c.raw, c.name);
        const std::optional<double> oden = OdenPValue(c.raw);
        ASSERT_EQ(oden.has_value(), c.oden.has_value()) << c.name;
        if (oden) {
            EXPECT_NEAR(*oden, *c.oden, kExact) << c.name;
        }
    }
}

TEST(MultipleTesting, NamesReadBack) {
    for (Correction c :
         {Correction::None, Correction::Bonferroni, Correction::Holm, Correction::Progressive}) {
        EXPECT_EQ(CorrectionByName(CorrectionName(c)), c);
    }
    // 'Holm', spelled with a capital, is not read as a name.
    EXPECT_FALSE(CorrectionByName("Holm"));
}

} // namespace
} // namespace tolmara
