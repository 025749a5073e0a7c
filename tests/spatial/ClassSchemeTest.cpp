/*
 * Checks how distance classes are formed from sample co-ordinates and how pairs fall into them.
 * ResolveClassLayout takes co-ordinates and GeneralSettings and returns a ClassLayout with limits,
 * pair counts, pairs at zero and beyond the cap, and an error or warnings. A DistanceClassifier
 * built from those limits assigns pairs; PositionPairClasses.Build records them, and
 * ComputeClassDiagnostics then reports each class's participation and distances. Most cases put
 * samples on a line and run with one and two threads, expecting the same result; validation of
 * user limits and the low-participation warning are checked too.
 */
#include "spatial/ClassScheme.h"
#include "analyses/ClassDiagnostics.h"
#include "spatial/DistanceClasses.h"
#include "workspace/SettingsValidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace tolmara {
namespace {

// Upper limit of the open class added after user limits.
constexpr double kOpen = std::numeric_limits<double>::infinity();

struct Line {
    std::vector<double> x, y;
};

// Every point lies at y = 0, so a planar pair distance is the difference of the x values.
Line PointsOnLine(const std::vector<double>& x) {
    return {x, std::vector<double>(x.size(), 0.0)};
}

// CoordKind 1 is planar. Width keeps the scheme's default boundary rule, which these tests call
// strict; every other kind gets the Upper rule.
GeneralSettings Planar(ClassSchemeKind kind, int classCount, double classSize = 1) {
    GeneralSettings settings;
    settings.CoordKind = 1;
    settings.ClassCount = classCount;
    settings.ClassSize = classSize;
    settings.Scheme.Kind = kind;
    if (kind != ClassSchemeKind::Width)
        settings.Scheme.Boundary = BoundaryRule::Upper;
    return settings;
}

// The five points x = 0..4: ten pairs at 1 (x4), 2 (x3), 3 (x2), 4 (x1).
struct SchemeCase {
    const char* name;
    GeneralSettings settings;
    std::vector<double> uppers;
    std::vector<double> pairs;
    long long beyondCap;
};

std::vector<SchemeCase> FivePointCases() {
    GeneralSettings widthStrict = Planar(ClassSchemeKind::Width, 3, 4.0 / 3);
    GeneralSettings widthUpper = widthStrict;
    widthUpper.Scheme.Boundary = BoundaryRule::Upper;
    GeneralSettings count = Planar(ClassSchemeKind::Count, 3);
    GeneralSettings capped = count;
    capped.Scheme.MaxDistance = 3;
    GeneralSettings half = Planar(ClassSchemeKind::Width, 2, 1);
    half.Scheme.Boundary = BoundaryRule::Upper;
    half.Scheme.MaxDistance = 0.5;
    half.Scheme.MaxDistanceIsFraction = true;
    GeneralSettings limits = Planar(ClassSchemeKind::Limits, 0);
    limits.Scheme.Limits = {1, 2};
    GeneralSettings limitsCapped = limits;
    limitsCapped.Scheme.MaxDistance = 3;
    GeneralSettings limitsCovering = limits;
    limitsCovering.Scheme.Limits = {1, 4};
    // Equal width 4/3 gives limits 4/3, 8/3, 4; the pairs at 1, 2 and 3 fill them, and the pair at
    // 4 joins the last class only under the Upper rule. A cap of 3 keeps nine pairs. A 50 % cap is
    // 2, half of the farthest 4, so the three pairs at 3 and 4 lie beyond it. With limits 1, 2 and
    // a cap of 3 the two pairs at 3 are within the cap yet in no class. Limits 1, 4 put 3 + 2 + 1
    // = 6 pairs in the second class.
    return {
        {"equal width, strict: the pair at 4 is on the last limit",
         widthStrict,
         {4.0 / 3, 8.0 / 3, 4},
         {4, 3, 2},
         0},
        {"equal width, upper", widthUpper, {4.0 / 3, 8.0 / 3, 4}, {4, 3, 3}, 0},
        {"equal count", count, {1, 2, 4}, {4, 3, 3}, 0},
        {"equal count within a cap", capped, {1, 2, 3}, {4, 3, 2}, 1},
        {"a cap of 50 %", half, {1, 2}, {4, 3}, 3},
        {"user limits with the extra class", limits, {1, 2, kOpen}, {4, 3, 3}, 0},
        {"user limits with a cap: no extra class", limitsCapped, {1, 2}, {4, 3}, 1},
        {"user limits reaching the farthest pair", limitsCovering, {1, 4}, {4, 6}, 0},
    };
}

TEST(ClassScheme, FivePointsOnALine) {
    const Line line = PointsOnLine({0, 1, 2, 3, 4});
    for (const SchemeCase& c : FivePointCases()) {
        SCOPED_TRACE(c.name);
        // One and two threads must give the same layout.
        for (int threads : {1, 2}) {
            const ClassLayout layout =
                ResolveClassLayout(line.x, line.y, c.settings, true, threads);
            ASSERT_EQ(layout.error, "");
            ASSERT_EQ(layout.limits.ClassUpper.size(), c.uppers.size());
            for (std::size_t k = 0; k < c.uppers.size(); ++k)
                EXPECT_DOUBLE_EQ(layout.limits.ClassUpper[k], c.uppers[k]) << k;
            EXPECT_EQ(layout.limits.PairsPerClass, c.pairs);
            EXPECT_EQ(layout.limits.PairsBeyondCap, c.beyondCap);
            EXPECT_EQ(layout.limits.PairsAtZero, 0);
        }
    }
}

TEST(ClassScheme, UpperRuleKeepsPairsAtZeroAndStrictRuleDoesNot) {
    // Pairs at 0, 1 and 1; the single class runs from 0 to 1.
    const Line line = PointsOnLine({0, 0, 1});
    GeneralSettings settings = Planar(ClassSchemeKind::Width, 1, 1);
    ClassLayout strict = ResolveClassLayout(line.x, line.y, settings, true);
    EXPECT_EQ(strict.limits.PairsPerClass, std::vector<double>{0}); // 0 and 1 are on limits
    EXPECT_EQ(strict.limits.PairsAtZero, 1);
    settings.Scheme.Boundary = BoundaryRule::Upper;
    ClassLayout upper = ResolveClassLayout(line.x, line.y, settings, true);
    EXPECT_EQ(upper.limits.PairsPerClass, std::vector<double>{3});
}

// Decimal co-ordinates put pairs on limits; their rounding error must not
// decide the class. x = 0, 0.1, ..., 1.0 as read from a file: pairs at
// m x 0.1 for m = 1..10, 11 - m of each.
TEST(ClassScheme, UpperRuleCountsPairsOnDecimalLimitsInTheLowerClass) {
    const Line line = PointsOnLine({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0});
    GeneralSettings settings = Planar(ClassSchemeKind::Width, 5, 0.2);
    settings.Scheme.Boundary = BoundaryRule::Upper;
    const ClassLayout upper = ResolveClassLayout(line.x, line.y, settings, true);
    // Class 1 takes m = 1, 2, that is 10 + 9 = 19 pairs; class 2 takes m = 3, 4, that is 8 + 7 =
    // 15; and so on down to 2 + 1 = 3.
    EXPECT_EQ(upper.limits.PairsPerClass, (std::vector<double>{19, 15, 11, 7, 3}));
    settings.Scheme.Kind = ClassSchemeKind::Limits;
    settings.Scheme.Limits = {0.2, 0.4, 0.6, 0.8, 1.0};
    const ClassLayout limits = ResolveClassLayout(line.x, line.y, settings, true);
    EXPECT_EQ(limits.limits.PairsPerClass, (std::vector<double>{19, 15, 11, 7, 3}));
    // The strict rule leaves some of these pairs out and moves others.
    settings.Scheme = ClassScheme{};
    const ClassLayout strict = ResolveClassLayout(line.x, line.y, settings, true);
    EXPECT_NE(strict.limits.PairsPerClass, (std::vector<double>{19, 15, 11, 7, 3}));
}

TEST(ClassScheme, EqualCountKeepsTieBlocksWholeAndMergesCoincidingLimits) {
    std::vector<double> distances(10, 0.0);
    distances.push_back(1);
    distances.push_back(2);
    // Twelve distances in three classes take the ceil(12j / 3)-th smallest: d(4) = 0, d(8) = 0,
    // d(12) = 2. The two zeros merge into one limit.
    EXPECT_EQ(EqualCountLimits(distances, 3), (std::vector<double>{0, 2}));

    // Nine samples at 0 and one each at 1, 2, 3: 36 pairs at 0, 11 at 1,
    // 10 at 2, 9 at 3; four classes ask for limits d(17) = d(33) = 0.
    const Line ties = PointsOnLine({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3});
    const ClassLayout merged =
        ResolveClassLayout(ties.x, ties.y, Planar(ClassSchemeKind::Count, 4), true);
    ASSERT_EQ(merged.error, "");
    // The third requested limit d(50) is 2, since 36 + 11 = 47 pairs lie at 0 or 1, and d(66) = 3;
    // the two zero limits merge.
    EXPECT_EQ(merged.limits.ClassUpper, (std::vector<double>{0, 2, 3}));
    EXPECT_EQ(merged.limits.PairsPerClass, (std::vector<double>{36, 21, 9}));
    EXPECT_EQ(merged.limits.PairsAtZero, 36);
    ASSERT_EQ(merged.warnings.size(), 1u);
    EXPECT_NE(merged.warnings[0].find("3 < 4 classes formed (ties)"), std::string::npos);

    const Line line = PointsOnLine({0, 1, 2, 3, 4});
    // Ten pairs at only four different distances cannot be split into five classes, so the layout
    // carries an error.
    const ClassLayout tooMany =
        ResolveClassLayout(line.x, line.y, Planar(ClassSchemeKind::Count, 5), true);
    EXPECT_NE(tooMany.error.find("Only 4 distance class(es)"), std::string::npos) << tooMany.error;
}

// Equal-count limits from the passes over the pairs are the order
// statistics a plain sort of every analysed distance gives, whatever the
// number of threads, with and without a cap.
TEST(ClassScheme, EqualCountLimitsAreTheOrderStatisticsOfTheSortedDistances) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(0, 100);
    Line points;
    for (int i = 0; i < 400; ++i) {
        points.x.push_back(coordinate(random));
        points.y.push_back(coordinate(random));
    }
    for (double cap : {0.0, 60.0}) {
        std::vector<double> sorted;
        for (std::size_t a = 0; a < points.x.size(); ++a) {
            for (std::size_t b = a + 1; b < points.x.size(); ++b) {
                const double d =
                    PlanarDistance({points.x[a], points.y[a]}, {points.x[b], points.y[b]});
                // A cap of 0 means no cap; a pair just over the cap still counts within the
                // relative tolerance kLimitTolerance.
                if (cap == 0 || d <= cap * (1 + kLimitTolerance))
                    sorted.push_back(d);
            }
        }
        std::sort(sorted.begin(), sorted.end());
        const std::size_t total = sorted.size();
        std::vector<double> expected;
        for (std::size_t j = 1; j <= 7; ++j)
            expected.push_back(sorted[(j == 7 ? total : (j * total + 6) / 7) - 1]);
        GeneralSettings settings = Planar(ClassSchemeKind::Count, 7);
        settings.Scheme.MaxDistance = cap;
        for (int threads : {1, 2}) {
            const ClassLayout layout =
                ResolveClassLayout(points.x, points.y, settings, false, threads);
            ASSERT_TRUE(layout.error.empty()) << layout.error;
            EXPECT_EQ(layout.limits.ClassUpper, expected)
                << "cap " << cap << ", threads " << threads;
        }
    }
}

TEST(ClassScheme, RejectedLimitsNameTheFirstBadValue) {
    // Each case has the message naming its first bad limit: in 1, 3, 2, 1 that is limit 3, not the
    // later 1.
    const struct {
        std::vector<double> limits;
        const char* message;
    } cases[] = {
        {{1, 1}, "Class limit 2 (1) must be above the limit before it (1)"},
        {{1, 3, 2, 1}, "Class limit 3 (2) must be above the limit before it (3)"},
        {{-1, 2}, "Class limit 1 (-1) must be above 0."},
        {{0}, "Class limit 1 (0) must be above 0."},
        {{1, std::nan("")}, "Class limit 2 is not a number."},
        {{}, "Give at least one class limit."},
    };
    for (const auto& c : cases) {
        EXPECT_NE(CheckUserLimits(c.limits).find(c.message), std::string::npos)
            << CheckUserLimits(c.limits);
        GeneralSettings settings = Planar(ClassSchemeKind::Limits, 1);
        settings.Scheme.Limits = c.limits;
        // ValidateGeneralSettings gives the same message for the Limits scheme.
        EXPECT_NE(ValidateGeneralSettings(settings).find(c.message), std::string::npos);
    }
    // Rising positive limits, fractions included, pass with an empty message.
    EXPECT_EQ(CheckUserLimits({0.5, 1, 2}), "");
}

// Class d = 1 (pairs 12, 23, 34, 45): every sample takes part, counts
// 1,2,2,2,1, CV 0.342; the class beyond 2 (pairs 14, 25, 15): counts
// 2,1,0,1,2, 80 %, CV 0.697.
TEST(ClassDiagnostics, ParticipationAndItsVariation) {
    const Line line = PointsOnLine({0, 1, 2, 3, 4});
    GeneralSettings settings = Planar(ClassSchemeKind::Limits, 0);
    settings.Scheme.Limits = {1, 2};
    const ClassLayout layout = ResolveClassLayout(line.x, line.y, settings, false);
    const DistanceClassifier classifier(1, layout.limits);
    // A stop flag that stays false, so both passes run to the end and must report success.
    const std::atomic<bool> never{false};
    for (int threads : {1, 2}) {
        PositionPairClasses classes;
        ASSERT_TRUE(classes.Build(line.x, line.y, classifier, threads, never));
        ClassDiagnostics diagnostics;
        ASSERT_TRUE(ComputeClassDiagnostics(classes, line.x, line.y, 1, classifier, threads, never,
                                            diagnostics));
        EXPECT_EQ(diagnostics.pairs, (std::vector<double>{4, 3, 3}));
        EXPECT_EQ(diagnostics.participationPct, (std::vector<double>{100, 100, 80}));
        // CV is the sample standard deviation over the mean. Counts 1, 2, 2, 2, 1 have mean 1.6
        // and variance 1.2 / 4 = 0.3, giving sqrt(0.3) / 1.6 = 0.342. Counts 2, 1, 0, 1, 2 give
        // sqrt(2.8 / 4) / 1.2 = 0.697.
        EXPECT_NEAR(diagnostics.participationCv[0], 0.342, 5e-4);
        EXPECT_NEAR(diagnostics.participationCv[2], 0.697, 5e-4);
        // The class beyond 2 holds two pairs at 3 and one at 4: mean 10/3.
        EXPECT_EQ(diagnostics.meanDistance, (std::vector<double>{1, 2, 10.0 / 3}));
        EXPECT_EQ(diagnostics.minDistance, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(diagnostics.maxDistance, (std::vector<double>{1, 2, 4}));
    }
}

// Six pairs at 0.7, summed two by two: their sum divided by six is below
// 0.7, where the mean must not go.
TEST(ClassDiagnostics, MeanDistanceStaysWithinTheClasssDistances) {
    // Four pairs at 0 and six at 0.7; the second class, from 0.05 to 1, holds the six.
    const Line line = PointsOnLine({0, 0, 0, 0.7, 0.7});
    GeneralSettings settings = Planar(ClassSchemeKind::Limits, 0);
    settings.Scheme.Limits = {0.05, 1};
    const ClassLayout layout = ResolveClassLayout(line.x, line.y, settings, false);
    const DistanceClassifier classifier(1, layout.limits);
    const std::atomic<bool> never{false};
    PositionPairClasses classes;
    ASSERT_TRUE(classes.Build(line.x, line.y, classifier, 1, never));
    ClassDiagnostics diagnostics;
    ASSERT_TRUE(
        ComputeClassDiagnostics(classes, line.x, line.y, 1, classifier, 1, never, diagnostics));
    ASSERT_EQ(diagnostics.pairs[1], 6);
    EXPECT_EQ(diagnostics.minDistance[1], 0.7);
    EXPECT_EQ(diagnostics.maxDistance[1], 0.7);
    EXPECT_EQ(diagnostics.meanDistance[1], 0.7);
}

TEST(ClassDiagnostics, EmptyClassKeepsItsRowWithoutValues) {
    const Line line = PointsOnLine({0, 1, 2});
    ClassLimits limits;
    limits.Boundary = BoundaryRule::Upper;
    limits.ClassLower = {0, 1, 5};
    // Set by hand so the third class, 5 to 9, lies past the farthest pair at 2.
    limits.ClassUpper = {1, 5, 9};
    const DistanceClassifier classifier(1, limits);
    const std::atomic<bool> never{false};
    PositionPairClasses classes;
    ASSERT_TRUE(classes.Build(line.x, line.y, classifier, 1, never));
    ClassDiagnostics diagnostics;
    ASSERT_TRUE(
        ComputeClassDiagnostics(classes, line.x, line.y, 1, classifier, 1, never, diagnostics));
    EXPECT_EQ(diagnostics.pairs[2], 0);
    // An empty class gives NaN, not 0, for its mean, participation and variation.
    EXPECT_TRUE(std::isnan(diagnostics.meanDistance[2]));
    EXPECT_TRUE(std::isnan(diagnostics.participationPct[2]));
    EXPECT_TRUE(std::isnan(diagnostics.participationCv[2]));
}

// Equal-count limits are distances of real pairs, so many pairs lie on a
// limit: the fast great-circle path must still agree with the exact rule.
TEST(ClassDiagnostics, LowParticipationNamesTheClassesBelowHalfTheSamples) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Exactly 50 % passes, and NaN, a class without pairs, is skipped.
    EXPECT_EQ(LowParticipationWarning({100, 50, nan}), "");
    EXPECT_EQ(LowParticipationWarning({100, 49.9, 80}),
              "Class 2 has fewer than 50 % of the samples taking part: its value rests on few "
              "samples.");
    // Classes 1, 3, 4 and 5 fall below; a run of consecutive classes is joined as a range, and the
    // message turns plural.
    EXPECT_EQ(LowParticipationWarning({10, 90, 20, 30, 40}),
              "Classes 1 and 3 to 5 have fewer than 50 % of the samples taking part: their values "
              "rest on few samples.");
}

TEST(ClassScheme, GreatCircleUpperRuleAgreesWithTheExactRule) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> lon(5, 6), lat(50, 51);
    std::vector<double> x, y;
    for (int i = 0; i < 120; ++i) {
        x.push_back(lon(random));
        y.push_back(lat(random));
    }
    // The repeated sample gives exactly one pair at zero distance.
    x.push_back(x[0]); // a pair at distance 0
    y.push_back(y[0]);
    GeneralSettings settings = Planar(ClassSchemeKind::Count, 7);
    settings.CoordKind = 2;
    // Caps the distances at 80 % of the farthest pair.
    settings.Scheme.MaxDistance = 0.8;
    settings.Scheme.MaxDistanceIsFraction = true;
    const ClassLayout layout = ResolveClassLayout(x, y, settings, true, 2);
    ASSERT_EQ(layout.error, "");
    const DistanceClassifier classifier(2, layout.limits);
    const PreparedPositions prepared(x, y);
    // Index 0 counts pairs within the cap that are in no class, indexes 1 to n the classes, and
    // the last index pairs beyond the cap, as the checks below read them.
    std::vector<double> counts(layout.limits.ClassUpper.size() + 2, 0);
    for (std::size_t a = 0; a < x.size(); ++a) {
        for (std::size_t b = a + 1; b < x.size(); ++b) {
            const double d = GreatCircleDistance({x[a], y[a]}, {x[b], y[b]});
            const int exact = classifier.ClassOfExactDistance(d);
            // Both the two-point and the prepared-positions forms of ClassOf must agree with
            // classing the computed distance, pair by pair.
            ASSERT_EQ(classifier.ClassOf({x[a], y[a]}, {x[b], y[b]}), exact) << a << " " << b;
            ASSERT_EQ(classifier.ClassOf(prepared, a, b), exact) << a << " " << b;
            ++counts[static_cast<std::size_t>(exact)];
        }
    }
    EXPECT_EQ(counts[0], 0); // every pair within the cap is in a class
    EXPECT_EQ(std::vector<double>(counts.begin() + 1, counts.end() - 1),
              layout.limits.PairsPerClass);
    EXPECT_EQ(counts.back(), static_cast<double>(layout.limits.PairsBeyondCap));
    EXPECT_EQ(layout.limits.PairsAtZero, 1);
}

} // namespace
} // namespace tolmara
