#include "inference/Jackknife.h"
#include "inference/MantelStatistic.h"
#include "inference/PermutationPValues.h"
#include "inference/XIntercept.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace tolmara {
namespace {

TEST(XIntercept, WorkedCases) {
    const std::optional<double> none;
    struct Case {
        const char* name;
        std::vector<std::optional<double>> values;
        std::vector<double> distances;
        double reference;
        CrossingDirection direction;
        std::optional<double> expected;
        const char* note;
    };
    const Case cases[] = {
        // Interpolated between the bracketing classes, not their mirror point 1.25.
        {"crossing", {0.5, -1.0 / 6}, {1, 2}, 0, CrossingDirection::Downward, 1.75, ""},
        {"untested class skipped",
         {0.5, none, -1.0 / 6},
         {1, 1.5, 2},
         0,
         CrossingDirection::Downward,
         1.75,
         ""},
        {"lands on a class", {0.5, 0.0}, {1, 2}, 0, CrossingDirection::Downward, 2.0, ""},
        {"distance-like upward",
         {0.2, 0.8, 2.2667},
         {1, 2, 3},
         1,
         CrossingDirection::Upward,
         2 + 0.2 / (0.2 + 1.2667),
         ""},
        {"first class negative",
         {-0.1, -0.2},
         {1, 2},
         0,
         CrossingDirection::Downward,
         none,
         "not defined (first class not above reference)"},
        {"no crossing",
         {0.5, 0.2},
         {1, 2},
         0,
         CrossingDirection::Downward,
         none,
         "not defined (no crossing up to the last class)"},
    };
    for (const Case& c : cases) {
        const XIntercept x = FindXIntercept(c.values, c.distances, c.reference, c.direction);
        ASSERT_EQ(x.distance.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_NEAR(*x.distance, *c.expected, 1e-12) << c.name;
        }
        EXPECT_EQ(x.note, c.note) << c.name;
    }
}

TEST(Jackknife, WorkedExample) {
    // Ratio statistic sum N / sum D with N = (0.3, 0, 0.3), D = (1, 1, 1).
    const double theta = 0.6 / 3;
    const JackknifeEstimate three = JackknifeOverLoci(theta, {0.3 / 2, 0.6 / 2, 0.3 / 2});
    ASSERT_TRUE(three.standardError);
    EXPECT_NEAR(*three.standardError, 0.1, 1e-12);
    EXPECT_EQ(three.loci, 3);
    // An undefined leave-one-out value does not count: two loci are too few.
    const JackknifeEstimate two = JackknifeOverLoci(theta, {0.15, std::nullopt, 0.15});
    EXPECT_FALSE(two.standardError);
    EXPECT_EQ(two.loci, 2);
    EXPECT_EQ(two.note, "n/a (fewer than 3 informative loci)");
    // A statistic that does not depend on the loci (Moran's reference
    // -1/(n - 1)) has an error of exactly 0, not a rounding residue.
    const double reference = -1.0 / 299;
    const JackknifeEstimate fixed = JackknifeOverLoci(reference, {reference, reference, reference});
    ASSERT_TRUE(fixed.standardError);
    EXPECT_EQ(*fixed.standardError, 0.0);
}

// Four samples at x = 0, 1, 2, 3 with fixed pair values; every one of the 24
// arrangements of the samples on the positions is one permutation.
TEST(Mantel, FourPointsOverAllPermutations) {
    const double value[4][4] = {
        {0, 0.1, 0.3, 0.5}, {0.1, 0, 0.2, 0.4}, {0.3, 0.2, 0, 0.1}, {0.5, 0.4, 0.1, 0}};
    const auto correlation = [&](const std::array<int, 4>& at, bool logDistance) {
        MantelSums sums;
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                const double d = std::abs(at[i] - at[j]);
                sums.Add(value[i][j], logDistance ? std::log(d) : d);
            }
        }
        return *MantelCorrelation(sums);
    };
    for (const bool logDistance : {false, true}) {
        std::array<int, 4> at = {0, 1, 2, 3};
        const double observed = correlation(at, logDistance);
        EXPECT_NEAR(observed, logDistance ? 0.954352 : 0.95, 5e-7);
        std::vector<double> permuted;
        while (std::next_permutation(at.begin(), at.end()))
            permuted.push_back(correlation(at, logDistance));
        ASSERT_EQ(permuted.size(), 23u); // the identity is the observed arrangement
        const auto p = PValuesOf(CountTails(permuted.data(), permuted.size(), 1, observed));
        EXPECT_NEAR(p->upper, 2.0 / 24, 1e-12) << "only the mirror image ties";
    }
}

TEST(Mantel, UndefinedWithoutSpread) {
    MantelSums sums;
    sums.Add(1, 1);
    EXPECT_FALSE(MantelCorrelation(sums));
    sums.Add(1, 2); // the pair values do not vary
    EXPECT_FALSE(MantelCorrelation(sums));
    EXPECT_NEAR(*MantelSlope(sums), 0, 1e-15);
}

} // namespace
} // namespace tolmara
