/*
 * Checks how proposed settings are derived from sample positions. ProposeSettings takes the
 * preferred CoordKind, reads whether the values fit longitude and latitude, and reports the index
 * of the first value that does not. It then proposes a class count and size from the data's own
 * distance range, while keeping the unrelated settings of the earlier settings. ClassesFit checks
 * that given classes lie within the new data's distance range, and it can take a range from a
 * proposal instead. SameClasses compares only the fields that define classes.
 */
#include "analyses/ProposedSettings.h"

#include "analyses/RunSettings.h"
#include "spatial/DistanceClasses.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tolmara {
namespace {

struct Positions {
    std::vector<double> x, y;
};

// Default settings except CoordKind, which acts as the preferred coordinate type: 0 unset, 1 X/Y,
// 2 longitude and latitude.
GeneralSettings Preferring(double coordKind) {
    GeneralSettings settings;
    settings.CoordKind = coordKind;
    return settings;
}

// Holds the expected reading and resulting CoordKind, plus the index of the first sample outside
// the geographic ranges, or none when every value fits.
struct ReadingCase {
    std::string name;
    Positions positions;
    double preferred;
    CoordinateReading reading;
    double coordKind;
    std::optional<std::size_t> firstOutside;
};

class CoordinateReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(CoordinateReadingTest, ReadsTheTypeTheValuesAllow) {
    const ReadingCase& c = GetParam();
    const SettingsProposal proposal =
        ProposeSettings(c.positions.x, c.positions.y, Preferring(c.preferred));
    EXPECT_EQ(proposal.reading, c.reading);
    EXPECT_EQ(proposal.settings.CoordKind, c.coordKind);
    EXPECT_EQ(proposal.firstOutside, c.firstOutside);
}

// The values sit exactly on ±180 and ±90, so these cases show that the range limits themselves
// count as inside.
const Positions kGeographic{{14.58, -180, 180, 0}, {48.3, 90, -90, 0}};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A preference for type 2 is kept when every value fits, and a preference for 0 or 1 gives the
// planar type while noting that the data could be geographic. Any value outside the ranges forces
// type 1 whatever the preference. firstOutside is then the sample index: 1 for an x of 181 or a
// NaN, 2 for a y of -91 with every x in range, and 0 for the metre values. No sample and one
// sample keep the type 2 preference.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinateReadingTest,
    ::testing::Values(
        ReadingCase{"WithinRangesLonLatPreferred", kGeographic, 2,
                    CoordinateReading::LongitudeLatitude, 2, std::nullopt},
        // A first file with default settings reads X/Y, as it always did.
        ReadingCase{"WithinRangesUnsetStaysPlanar", kGeographic, 0,
                    CoordinateReading::PlanarCouldBeGeographic, 1, std::nullopt},
        ReadingCase{"WithinRangesPlanarPreferred", kGeographic, 1,
                    CoordinateReading::PlanarCouldBeGeographic, 1, std::nullopt},
        ReadingCase{"XOf181",
                    {{10, 181, 12}, {40, 41, 42}},
                    2,
                    CoordinateReading::PlanarOutsideGeographic,
                    1,
                    1},
        ReadingCase{"YOfMinus91",
                    {{10, 11, 12}, {40, 41, -91}},
                    2,
                    CoordinateReading::PlanarOutsideGeographic,
                    1,
                    2},
        ReadingCase{"MetresFarOutside",
                    {{3512000, 3512500}, {5400100, 5400900}},
                    0,
                    CoordinateReading::PlanarOutsideGeographic,
                    1,
                    0},
        ReadingCase{"NotANumberIsOutside",
                    {{10, kNaN}, {40, 41}},
                    2,
                    CoordinateReading::PlanarOutsideGeographic,
                    1,
                    1},
        ReadingCase{
            "OneSample", {{10}, {40}}, 2, CoordinateReading::LongitudeLatitude, 2, std::nullopt},
        ReadingCase{"NoSample", {}, 2, CoordinateReading::LongitudeLatitude, 2, std::nullopt}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return info.param.name; });

// The earlier settings carry another data set's classes: a count, a size, given limits and a
// fractional cap. The proposal must replace all of these with the new data's own classes, a plain
// Width scheme with the Strict boundary, no limits and no cap. Permutations, alpha and the Mantel
// setting must survive unchanged.
TEST(ProposeSettings, ClassesOfTheDataThemselvesTheRestKept) {
    // The classes of another data set: 4 classes of 500 m, given limits, a cap.
    GeneralSettings earlier;
    earlier.CoordKind = 1;
    earlier.ClassCount = 4;
    earlier.ClassSize = 500;
    earlier.PermutationCount = 250;
    earlier.AlphaPct = 1;
    earlier.Scheme.Kind = ClassSchemeKind::Limits;
    earlier.Scheme.Limits = {100, 200};
    earlier.Scheme.MaxDistance = 0.5;
    earlier.Scheme.MaxDistanceIsFraction = true;
    earlier.Inference.MantelTest = true;
    // The planar distances are 50 from (0,0) to (30,40), 10 from (0,0) to (0,10), and about 42.4
    // from (30,40) to (0,10). The range is therefore 10 to 50.
    const Positions p{{0, 30, 0}, {0, 40, 10}};

    const SettingsProposal proposal = ProposeSettings(p.x, p.y, earlier);
    EXPECT_EQ(proposal.range.low, 10);
    EXPECT_EQ(proposal.range.high, 50);
    EXPECT_EQ(proposal.settings.ClassCount, kDefaultClassCount);
    EXPECT_EQ(proposal.settings.ClassSize, DefaultClassSize(50));
    // The exact comparison with 3.33 means DefaultClassSize(50) must yield precisely the double
    // 3.33.
    EXPECT_EQ(proposal.settings.ClassSize, 3.33);
    EXPECT_EQ(proposal.settings.Scheme.Kind, ClassSchemeKind::Width);
    EXPECT_EQ(proposal.settings.Scheme.Boundary, BoundaryRule::Strict);
    EXPECT_TRUE(proposal.settings.Scheme.Limits.empty());
    EXPECT_EQ(proposal.settings.Scheme.MaxDistance, 0);
    EXPECT_EQ(proposal.settings.PermutationCount, 250);
    EXPECT_EQ(proposal.settings.AlphaPct, 1);
    EXPECT_TRUE(proposal.settings.Inference.MantelTest);
}

TEST(ProposeSettings, RangeAndClassSizeFollowTheProposedType) {
    // The two points are one degree of longitude apart at latitude 50. With type 2 the range must
    // equal what DistanceRange computes for that type.
    const Positions p{{10, 11}, {50, 50}};
    const SettingsProposal geographic = ProposeSettings(p.x, p.y, Preferring(2));
    const DistanceRangeResult km = DistanceRange(p.x, p.y, 2);
    EXPECT_EQ(geographic.range.high, km.high);
    EXPECT_GT(geographic.range.high, 50); // km, not 1 degree
    EXPECT_EQ(geographic.settings.ClassSize, DefaultClassSize(km.high));
}

// With no pair, the range keeps its starting values, a low above the high. The class size stays 0
// and only the default count is set.
TEST(ProposeSettings, WithoutAPairNoClassSize) {
    for (const Positions& p : {Positions{}, Positions{{1}, {2}}}) {
        const SettingsProposal proposal = ProposeSettings(p.x, p.y, Preferring(0));
        EXPECT_EQ(proposal.range.low, 300000000);
        EXPECT_EQ(proposal.range.high, 0);
        EXPECT_EQ(proposal.settings.ClassSize, 0);
        EXPECT_EQ(proposal.settings.ClassCount, kDefaultClassCount);
    }
}

GeneralSettings Width(double coordKind, double count, double size) {
    GeneralSettings settings = Preferring(coordKind);
    settings.ClassCount = count;
    settings.ClassSize = size;
    return settings;
}

// Count 3 and size 0, so the width classes cannot fit on their own. What is tested is the scheme,
// with cap as its MaxDistance.
GeneralSettings Scheme(ClassSchemeKind kind, std::vector<double> limits, double cap = 0) {
    GeneralSettings settings = Width(1, 3, 0);
    settings.Scheme.Kind = kind;
    settings.Scheme.Limits = std::move(limits);
    settings.Scheme.MaxDistance = cap;
    return settings;
}

// Width classes fit when count times size reaches at most the largest distance: 5 × 10 = 50 fits,
// and 5 × 10.5 = 52.5 does not. A zero count or size never fits. Limits fit when the last one is
// at most 50, and a Count scheme fails once its cap is at the smallest distance, 10.
TEST(ClassesFit, WithinTheRangeOfTheNewData) {
    // Planar distances 10 to 50.
    const Positions p{{0, 30, 0}, {0, 40, 10}};
    EXPECT_TRUE(ClassesFit(Width(1, 5, 10), p.x, p.y));    // reaches 50 exactly
    EXPECT_FALSE(ClassesFit(Width(1, 5, 10.5), p.x, p.y)); // beyond the largest
    EXPECT_TRUE(ClassesFit(Width(0, 2, 3), p.x, p.y));     // unset type: X/Y
    EXPECT_FALSE(ClassesFit(Width(1, 0, 3), p.x, p.y));    // no classes
    EXPECT_FALSE(ClassesFit(Width(1, 3, 0), p.x, p.y));    // no class size
    EXPECT_TRUE(ClassesFit(Scheme(ClassSchemeKind::Limits, {20, 50}), p.x, p.y));
    EXPECT_FALSE(ClassesFit(Scheme(ClassSchemeKind::Limits, {20, 60}), p.x, p.y));
    EXPECT_TRUE(ClassesFit(Scheme(ClassSchemeKind::Count, {}), p.x, p.y));
    EXPECT_FALSE(
        ClassesFit(Scheme(ClassSchemeKind::Count, {}, 10), p.x, p.y)); // cap at the smallest
    EXPECT_TRUE(ClassesFit(Scheme(ClassSchemeKind::Count, {}, 30), p.x, p.y));
}

// Type 2 fits only when the values are valid longitudes and latitudes, so the x values of 1000
// fail. With a proposal of the same type, its range is used as given: the real planar distance of
// 100 lets 2 × 50 fit, while a range cut to 99 makes the same classes fail.
TEST(ClassesFit, LongitudeLatitudeOnlyWhereTheValuesAllowIt) {
    const Positions geographic{{10, 11}, {50, 50}};
    const Positions metres{{1000, 1100}, {50, 50}};
    EXPECT_TRUE(ClassesFit(Width(2, 2, 10), geographic.x, geographic.y));
    EXPECT_FALSE(ClassesFit(Width(2, 2, 10), metres.x, metres.y));
    EXPECT_TRUE(ClassesFit(Width(1, 2, 10), metres.x, metres.y));
    // The range of a proposal of the same type is taken as it is.
    const SettingsProposal proposal = ProposeSettings(metres.x, metres.y, Preferring(1));
    EXPECT_TRUE(ClassesFit(Width(1, 2, 50), metres.x, metres.y, &proposal));
    SettingsProposal narrower = proposal;
    narrower.range.high = 99;
    EXPECT_FALSE(ClassesFit(Width(1, 2, 50), metres.x, metres.y, &narrower));
    // One sample: no distance to form classes in.
    EXPECT_FALSE(ClassesFit(Width(1, 2, 10), {5}, {5}));
}

// CoordKind 0 and 1 count as the same type, but 2 differs. Count, size and boundary rule matter,
// while PermutationCount does not. For given limits, only the limits are compared and the size is
// ignored.
TEST(SameClasses, TypeCountSizeAndSchemeOnly) {
    GeneralSettings a = Width(1, 10, 3.5);
    GeneralSettings b = Width(0, 10, 3.5);
    b.PermutationCount = 99;
    EXPECT_TRUE(SameClasses(a, b));
    EXPECT_FALSE(SameClasses(a, Width(2, 10, 3.5)));
    EXPECT_FALSE(SameClasses(a, Width(1, 9, 3.5)));
    EXPECT_FALSE(SameClasses(a, Width(1, 10, 3.25)));
    b.Scheme.Boundary = BoundaryRule::Upper;
    EXPECT_FALSE(SameClasses(a, b));
    // Given limits do not use the count or size.
    GeneralSettings limits = Scheme(ClassSchemeKind::Limits, {5, 9});
    GeneralSettings other = Scheme(ClassSchemeKind::Limits, {5, 9});
    other.ClassSize = 7;
    EXPECT_TRUE(SameClasses(limits, other));
    other.Scheme.Limits = {5, 10};
    EXPECT_FALSE(SameClasses(limits, other));
}

} // namespace
} // namespace tolmara
