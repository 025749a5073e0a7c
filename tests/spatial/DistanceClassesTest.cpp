/*
 * Tests the distance classes of a spatial analysis. Class limits are built by adding the class
 * size again and again. A strict rule puts any distance that sits on a limit into no class. The
 * classifier, the row classifier and the pair counters must each give the class of the exact
 * distance of every pair, on planar and great-circle positions and with any thread count. Other
 * tests cover the range of pair distances, the naming of thin classes in words, and the settings
 * confirmation, which leaves the workspace unchanged when it refuses and stores the pair counts
 * and sets the flags when it accepts.
 */
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "spatial/SettingsConfirmation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace tolmara {
namespace {

TEST(ClassLimits, BuiltByRepeatedAddition) {
    const ClassLimits limits = BuildClassLimits(10, 0.1);
    EXPECT_EQ(limits.ClassLower[0], 0);
    EXPECT_EQ(limits.ClassUpper[9], 0.9999999999999999); // ten additions of 0.1
    // This proves the limits are summed and not multiplied: 10 * 0.1 rounds to exactly 1, which is
    // one unit in the last place above the summed limit.
    EXPECT_NE(limits.ClassUpper[9], 10 * 0.1);
    // Adjacent classes share each limit as one and the same double value.
    EXPECT_EQ(limits.ClassLower[9], limits.ClassUpper[8]);
}

TEST(ClassMembership, StrictOnEveryLimit) {
    // Three classes of size 10 give the limits 0–10, 10–20 and 20–30. Classes are numbered from 1,
    // and 0 means no class.
    const ClassLimits limits = BuildClassLimits(3, 10);
    const auto classOf = [&](double d) {
        return ClassOfDistance(limits.ClassLower, limits.ClassUpper, d);
    };
    // Any distance equal to a limit gets 0. That includes 0 itself and the last upper limit 30. A
    // distance of 31, beyond the last class, also gets 0.
    EXPECT_EQ(classOf(0), 0);
    EXPECT_EQ(classOf(10), 0);
    EXPECT_EQ(classOf(20), 0);
    EXPECT_EQ(classOf(30), 0);
    EXPECT_EQ(classOf(31), 0);
    // Only distances strictly inside a class get its number. For example, 10.000001 lies just past
    // the shared limit 10, so it falls in class 2.
    EXPECT_EQ(classOf(5), 1);
    EXPECT_EQ(classOf(10.000001), 2);
    EXPECT_EQ(classOf(29.999), 3);
}

// The classifier's fast great-circle path must agree with the exact rule,
// also for pairs constructed to land on class limits.
TEST(DistanceClassifier, GreatCircleAgreesWithTheExactRuleIncludingOnLimits) {
    // Fixed seeds keep the positions, and so any reported pair index, the same on every run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90);
    std::vector<Position> positions;
    for (int i = 0; i < 300; ++i)
        positions.push_back({lon(random), lat(random)});
    // Pairs along the equator and meridians, duplicates and antipodes.
    for (int i = 0; i < 40; ++i)
        positions.push_back({i * 0.5, 0});
    // The two poles form an antipodal pair, which is the largest great-circle distance.
    positions.push_back({0, 90});
    positions.push_back({0, -90});
    // A copy of the first position gives a pair at distance 0.
    positions.push_back(positions.front());

    // Limits that sit exactly on distances of some pairs.
    const double classSize = GreatCircleDistance({0, 0}, {0.5, 0});
    const ClassLimits limits = BuildClassLimits(60, classSize);
    // Coordinate kind 2 selects great-circle distances, as any kind other than 1 does.
    const DistanceClassifier classifier(2, limits.ClassLower, limits.ClassUpper);
    std::vector<double> x, y;
    for (const Position& p : positions) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    const PreparedPositions prepared(x, y);
    // This range is folded with min and max over every pair below. So it relies on a default range
    // whose low lies above any pair distance and whose high lies below it.
    DistanceRangeResult range;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        for (std::size_t j = i + 1; j < positions.size(); ++j) {
            const double exact = GreatCircleDistance(positions[i], positions[j]);
            const int expected = ClassOfDistance(limits.ClassLower, limits.ClassUpper, exact);
            // Both the position overload and the prepared-positions overload must match
            // ClassOfDistance on the exact distance. A faster path must not move a pair across a
            // limit.
            ASSERT_EQ(classifier.ClassOf(positions[i], positions[j]), expected)
                << "pair " << i << ", " << j;
            ASSERT_EQ(classifier.ClassOf(prepared, i, j), expected) << "pair " << i << ", " << j;
            range.low = std::min(range.low, exact);
            range.high = std::max(range.high, exact);
        }
    }
    // The range must equal the one from the exact pairwise loop bit for bit, with one thread and
    // with two.
    for (int threads : {1, 2}) {
        const DistanceRangeResult found = DistanceRange(x, y, 2, 0, threads);
        EXPECT_EQ(found.low, range.low);
        EXPECT_EQ(found.high, range.high);
    }
}

TEST(DistanceClassifier, PlanarAgreesWithASearchOfTheLimits) {
    // Limits of 0.1 carry the error of repeated addition; positions on a grid
    // of 0.1 put many pairs on or next to them.
    const ClassLimits limits = BuildClassLimits(25, 0.1);
    const DistanceClassifier classifier(1, limits.ClassLower, limits.ClassUpper);
    std::mt19937_64 random(3);
    std::uniform_int_distribution<int> grid(0, 20);
    for (int pair = 0; pair < 20000; ++pair) {
        const Position a{grid(random) * 0.1, grid(random) * 0.1};
        // Odd-numbered pairs share their y value, so the distance comes only from the difference
        // of two grid x values. Those differences sit on or next to the summed limits.
        const Position b{grid(random) * 0.1, pair % 2 ? a.y : grid(random) * 0.1};
        ASSERT_EQ(classifier.ClassOf(a, b),
                  ClassOfDistance(limits.ClassLower, limits.ClassUpper, PlanarDistance(a, b)));
    }
}

TEST(PairCounts, CountsFindThinAndEmptyClasses) {
    // Samples at 0, 10.5, 21 on a line: pairs at 10.5, 10.5 and 21.
    const std::vector<double> x{0, 10.5, 21}, y{0, 0, 0};
    const ClassLimits limits = BuildClassLimits(3, 10);
    const DistanceClassifier classifier(1, limits.ClassLower, limits.ClassUpper);
    // The pair distances 10.5, 10.5 and 21 fall in classes 2, 2 and 3, with none in class 1. The
    // counts are indexed from class 1, giving 0, 2 and 1.
    EXPECT_EQ(CountPairsPerClass(x, y, classifier), (std::vector<double>{0, 2, 1}));

    // A class counts as thin below 20 pairs: 20 is enough and 19 is not. The empty flag is set
    // only when a count is 0.
    EXPECT_FALSE(FindThinClasses({20, 25}).fewerThanTwenty);
    EXPECT_TRUE(FindThinClasses({19, 25}).fewerThanTwenty);
    EXPECT_FALSE(FindThinClasses({19, 25}).empty);
    EXPECT_TRUE(FindThinClasses({0, 25}).empty);
}

TEST(DistanceRange, SmallestAndLargestPairDistance) {
    // A single sample has no pairs, so the range comes back as low 300000000 and high 0.
    const DistanceRangeResult one = DistanceRange({5}, {5}, 1);
    EXPECT_EQ(one.low, 300000000);
    EXPECT_EQ(one.high, 0);
    // The planar pairs lie at 5, 1 and about 4.24, so the smallest distance is 1 and the largest
    // is 5.
    const DistanceRangeResult planar = DistanceRange({0, 3, 0}, {0, 4, 1}, 1);
    EXPECT_EQ(planar.low, 1);
    EXPECT_EQ(planar.high, 5);
    // These are compared with EXPECT_EQ, so the range must reproduce GreatCircleDistance bit for
    // bit.
    const DistanceRangeResult sphere = DistanceRange({0, 0, 10}, {0, 1, 0}, 2);
    EXPECT_EQ(sphere.low, GreatCircleDistance({0, 0}, {0, 1}));
    EXPECT_EQ(sphere.high, GreatCircleDistance({0, 1}, {10, 0}));
    // Both results are compared exactly, so 100 must give the double 6.67 and 0 must give 0.
    EXPECT_EQ(DefaultClassSize(100), 6.67);
    EXPECT_EQ(DefaultClassSize(0), 0);
}

// Positions with many pairs exactly on class limits (grid steps of the class
// size), at distance 0 (duplicates), a whole group at the largest distance
// (corners, antipodes) and a tight cluster whose pairs lie near distance 0.
struct TrickyPositions {
    std::vector<double> x, y;
    // The value 1 means planar distances. SphereTricky sets 2 for great-circle distances.
    double coordKind = 1;
    // Each builder sets this so that its grid steps or equator steps land on class limits.
    double classSize = 0;
};

TrickyPositions PlanarTricky() {
    TrickyPositions p;
    // This builds a 21 by 21 grid with steps of 0.1. The inner loop runs over j, so index i * 21
    // is the point (i * 0.1, 0).
    for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 20; ++j) {
            p.x.push_back(i * 0.1);
            p.y.push_back(j * 0.1);
        }
    }
    // For even i the point at index i * 21 is copied exactly, giving pairs at distance 0. For odd
    // i its y is shifted by 1e-9.
    for (int i = 0; i < 20; ++i) { // duplicates and a cluster within 1e-9
        p.x.push_back(p.x[static_cast<std::size_t>(i) * 21]);
        p.y.push_back(p.y[static_cast<std::size_t>(i) * 21] + (i % 2) * 1e-9);
    }
    p.classSize = 0.1;
    return p;
}

TrickyPositions SphereTricky() {
    TrickyPositions p;
    p.coordKind = 2;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90), near(-1e-5, 1e-5);
    for (int i = 0; i < 150; ++i) {
        p.x.push_back(lon(random));
        p.y.push_back(lat(random));
    }
    for (int i = 0; i <= 80; ++i) { // the equator in half degrees: limits and antipodes
        // Each step adds the longitudes -180 + i * 0.5 and i * 0.5. These are 180 degrees apart on
        // the equator, so each such pair is antipodal. Neighbouring points are one class size
        // apart.
        p.x.push_back(-180 + i * 0.5);
        p.y.push_back(0);
        p.x.push_back(i * 0.5);
        p.y.push_back(0);
    }
    // Each pole appears twice. This gives duplicates at distance 0 and pole-to-pole antipodes.
    for (double latitude : {90.0, -90.0, 90.0, -90.0}) {
        p.x.push_back(0);
        p.y.push_back(latitude);
    }
    for (int i = 0; i < 40; ++i) { // a cluster of a few metres, with duplicates
        // Every third point, where i % 3 is 0, sits exactly at (8, 51), so the cluster holds exact
        // duplicates.
        p.x.push_back(8 + (i % 3 ? near(random) : 0));
        p.y.push_back(51 + (i % 3 ? near(random) : 0));
    }
    // The class size is half a degree along the equator, which is the spacing of the equator
    // points.
    p.classSize = GreatCircleDistance({0, 0}, {0.5, 0});
    return p;
}

// Pair counts, the classes of the class index and the distance range on
// positions come from tables and guides; they must be those of the exact
// distance of every pair, for every rule, with a cap, and on any number of
// threads.
TEST(PairCounts, AgreeWithTheExactDistanceOfEveryPair) {
    for (const TrickyPositions& positions : {PlanarTricky(), SphereTricky()}) {
        const PairDistances distances(positions.x, positions.y, positions.coordKind);
        const std::size_t n = distances.size();
        DistanceRangeResult range;
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = a + 1; b < n; ++b) {
                range.low = std::min(range.low, distances.Exact(a, b));
                range.high = std::max(range.high, distances.Exact(a, b));
            }
        }
        ClassLimits strict = BuildClassLimits(30, positions.classSize);
        ClassLimits upper = strict;
        upper.Boundary = BoundaryRule::Upper;
        ClassLimits capped = upper;
        // The cap is set at 12 class sizes, well below the 30 classes, so some pairs land in the
        // beyond-cap slot.
        capped.MaxDistance = 12 * positions.classSize;
        ClassLimits open = upper; // the last class without an upper limit
        open.ClassUpper.back() = std::numeric_limits<double>::infinity();
        for (const ClassLimits* limits : {&strict, &upper, &capped, &open}) {
            const DistanceClassifier classifier(positions.coordKind, *limits);
            std::vector<double> perClass(limits->ClassUpper.size(), 0);
            long long beyondCap = 0, atZero = 0;
            const RowClassifier rows(distances, classifier); // the run's class index
            std::vector<int> rowClasses;
            for (std::size_t a = 0; a < n; ++a) {
                // Row a yields one class for each later position b, stored at index b - a - 1.
                // This matches the upper triangle that the loop walks.
                rows.ClassesOfRow(a, rowClasses);
                ASSERT_EQ(rowClasses.size(), n - a - 1);
                for (std::size_t b = a + 1; b < n; ++b) {
                    const double d = distances.Exact(a, b);
                    // Slot 0 means no class, slots from 1 up are classes, and BeyondCapSlot
                    // collects pairs past the cap. atZero counts zero distances whatever slot they
                    // land in.
                    const int slot = classifier.ClassOfExactDistance(d);
                    ASSERT_EQ(rowClasses[b - a - 1], slot) << a << ", " << b;
                    if (slot == classifier.BeyondCapSlot())
                        ++beyondCap;
                    else if (slot > 0)
                        ++perClass[static_cast<std::size_t>(slot) - 1];
                    atZero += d == 0;
                }
            }
            // This guards that the tricky positions really contain duplicates, so the zero count
            // is actually tested.
            ASSERT_GT(atZero, 0);
            for (int threads : {1, 3}) {
                // The flag passed to CountPairs stays false for the whole count.
                const std::atomic<bool> never{false};
                // The counts must equal the pairwise tally exactly, both with one thread and with
                // three.
                const PairCounts counts = CountPairs(distances, classifier, threads, never);
                EXPECT_EQ(counts.perClass, perClass) << positions.coordKind;
                EXPECT_EQ(counts.beyondCap, beyondCap);
                EXPECT_EQ(counts.atZero, atZero);
            }
        }
        for (int threads : {1, 3}) {
            const DistanceRangeResult found = DistanceRange(distances, 0, threads);
            // The duplicates make the smallest distance exactly 0.
            EXPECT_EQ(found.low, 0);
            EXPECT_EQ(found.low, range.low);
            EXPECT_EQ(found.high, range.high);
        }
    }
}

// The equal-count classes select among keys formed a row at a time; they
// must be the keys of the pairs, bit for bit.
TEST(PairDistances, RowKeysAreThePairKeysBitForBit) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90);
    std::vector<double> x, y;
    for (int i = 0; i < 300; ++i) {
        x.push_back(lon(random));
        y.push_back(lat(random));
    }
    for (double coordKind : {1.0, 2.0}) {
        const PairDistances distances(x, y, coordKind);
        std::vector<double> keys(x.size());
        for (std::size_t a : {0, 1, 150, 298}) {
            const std::size_t count = x.size() - a - 1;
            // One call fills the keys of the pairs (a, a + 1) through (a, n - 1). Row 298 holds a
            // single pair.
            distances.RowKeys(a, a + 1, count, keys.data());
            for (std::size_t j = 0; j < count; ++j) {
                // Comparing bit patterns makes the test fail even on values that compare equal as
                // doubles, such as -0 and 0.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(keys[j]),
                          std::bit_cast<std::uint64_t>(distances.Key(a, a + 1 + j)))
                    << coordKind << ": " << a << ", " << a + 1 + j;
            }
        }
    }
}

TEST(DistanceClasses, ThinClassesNamedInWords) {
    // Class numbers start at 1, and a class is listed when its count is below the threshold. With
    // a threshold of 20, the counts 19 and 0 give classes 2 and 4, while 20 itself is not below
    // the threshold.
    EXPECT_EQ(ClassesWithFewerPairs({25, 19, 20, 0}, 20), (std::vector<int>{2, 4}));
    EXPECT_EQ(ClassesWithFewerPairs({25, 19, 20, 0}, 1), (std::vector<int>{4}));
    // Runs of three or more consecutive numbers become a range, shorter runs are listed one by
    // one, and the last item is joined with "and". So 2, 3, 5, 6, 7 reads as "2, 3 and 5 to 7". A
    // single number takes the singular "Class", and no numbers give an empty string.
    const std::pair<std::vector<int>, const char*> cases[] = {
        {{3}, "Class 3"},
        {{9, 10}, "Classes 9 and 10"},
        {{1, 4, 9, 10, 11, 12}, "Classes 1, 4 and 9 to 12"},
        {{2, 3, 5, 6, 7}, "Classes 2, 3 and 5 to 7"},
        {{}, ""},
    };
    for (const auto& [numbers, text] : cases)
        EXPECT_EQ(ClassNumbersText(numbers), text);
}

TEST(SettingsConfirmation, RefusalChangesNothingAndSuccessWarnsInOrder) {
    Workspace workspace;
    workspace.Data.SampleCount = 3;
    workspace.Data.LocusSelected = {1};
    workspace.Data.PosX = {0, 1, 2};
    workspace.Data.PosY = {0, 0, 0};
    // A class count of 2.5 is refused, leaving the flags and the limits as they were.
    workspace.Settings.ClassCount = 2.5;
    workspace.Settings.ClassSize = 1;
    workspace.Settings.NoPermutation = 1;
    SettingsConfirmation refused = ConfirmGeneralSettings(workspace);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_EQ(workspace.Flags.SettingsDone, 0);
    EXPECT_TRUE(workspace.Classes.ClassUpper.empty());

    // With three classes of size 1 the limits are 0, 1, 2 and 3. The samples at 0, 1 and 2 give
    // pair distances of 1, 1 and 2, which all lie on limits, so every class has 0 pairs.
    workspace.Settings.ClassCount = 3;
    workspace.Flags.RunCompleted = 1;
    SettingsConfirmation accepted = ConfirmGeneralSettings(workspace);
    EXPECT_EQ(accepted.error, "");
    // The fewer-than-20 warning comes before the no-pairs warning. Each warning has a detail
    // sentence that names the classes as a range.
    EXPECT_EQ(accepted.warnings, (std::vector<std::string>{kFewPairsWarning, kNoPairsWarning}));
    EXPECT_EQ(accepted.details,
              (std::vector<std::string>{"Classes 1 to 3 have fewer than 20 pairs.",
                                        "Classes 1 to 3 have 0 pairs."}));
    EXPECT_EQ(workspace.Classes.PairsPerClass, (std::vector<double>{0, 0, 0})); // pairs on limits
    EXPECT_EQ(workspace.Flags.SettingsDone, 1);
    EXPECT_EQ(workspace.Flags.MenuSettingsDone, 1);
    // A successful confirmation clears RunCompleted, which was set to 1 above.
    EXPECT_EQ(workspace.Flags.RunCompleted, 0);
}

} // namespace
} // namespace tolmara
