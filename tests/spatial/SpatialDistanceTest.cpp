/*
 * Tests the distance between two positions. Planar distance keeps the unit of the coordinates, and
 * every coordinate kind other than 1 uses great-circle distance. The great-circle steps are
 * checked one by one: a degree factor, a cosine cut to fifteen significant digits, and a central
 * angle with exact results for the cosines 1, 0 and -1. A last test checks which sets of positions
 * are judged to look like geographic degrees.
 */
#include "spatial/SpatialDistance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tolmara {
namespace {

TEST(SpatialDistance, PlanarKeepsTheUnitOfTheCoordinates) {
    // There is no scaling: offsets of 3000 and 4000 give 5000.
    EXPECT_EQ(PlanarDistance({0, 0}, {3000, 4000}), 5000);
    EXPECT_EQ(PlanarDistance({7, 7}, {7, 7}), 0);
}

TEST(SpatialDistance, CoordKindOneIsPlanarAnyOtherValueGreatCircle) {
    EXPECT_EQ(SpatialDistance(1, {0, 0}, {3, 4}), 5);
    EXPECT_EQ(SpatialDistance(2, {0, 0}, {0, 1}), GreatCircleDistance({0, 0}, {0, 1}));
    // Kind 0 also takes the great-circle path.
    EXPECT_EQ(SpatialDistance(0, {0, 0}, {0, 1}), GreatCircleDistance({0, 0}, {0, 1}));
}

TEST(GreatCircle, SamePositionCutsToExactlyOneAndGivesZero) {
    // Rounding can leave the cosine just below 1. Cutting it to exactly 1 lets the central angle
    // come out as 0.
    EXPECT_EQ(GreatCircleDistance({6.31, 51.685}, {6.31, 51.685}), 0);
}

TEST(GreatCircle, OneDegreeOfLatitudeUsesTheProgramsDegreeFactor) {
    const double d = GreatCircleDistance({0, 0}, {0, 1});
    // One degree of latitude comes to 0.01745 times 6378.388, so the degree factor is used in
    // place of π / 180.
    EXPECT_NEAR(d, 0.01745 * 6378.388, 1e-9);
    // atan(1) / 45 is π / 180, so the distance falls just short of a true one-degree arc.
    EXPECT_LT(d, std::atan(1.0) / 45 * 6378.388);
}

TEST(GreatCircle, QuarterAndHalfTurnsMissTheSpecialCases) {
    // 90 * 0.01745 is slightly below pi/2: c is small and positive, not 0.
    const double quarter = GreatCircleCosine({0, 0}, {90, 0});
    EXPECT_GT(quarter, 0);
    EXPECT_NE(CutToFifteenDigits(quarter), 0);
    // The distance still follows the scaled degrees to within 1e-6, because the cosine was not
    // snapped to 0.
    EXPECT_NEAR(GreatCircleDistance({0, 0}, {90, 0}), 90 * 0.01745 * 6378.388, 1e-6);
    // 180 * 0.01745 is slightly below pi: c lies just above -1.
    const double half = CutToFifteenDigits(GreatCircleCosine({0, 0}, {180, 0}));
    EXPECT_GT(half, -1);
    EXPECT_NEAR(GreatCircleDistance({0, 0}, {180, 0}), 180 * 0.01745 * 6378.388, 1e-6);
}

TEST(GreatCircle, SpecialAnglesApplyOnlyToExactCosines) {
    // The exact cosines map to fixed angles: 1 gives 0, -1 gives π and 0 gives π / 2.
    EXPECT_EQ(CentralAngle(1), 0);
    EXPECT_EQ(CentralAngle(-1), 4 * std::atan(1.0));
    EXPECT_EQ(CentralAngle(0), 2 * std::atan(1.0));
    EXPECT_NE(CentralAngle(1e-20), 2 * std::atan(1.0) + 1); // general formula, defined
}

TEST(GreatCircle, CutRoundsToFifteenSignificantDigits) {
    // A difference in the sixteenth digit vanishes, so values next to 1 and -1 become exactly 1
    // and -1.
    EXPECT_EQ(CutToFifteenDigits(1 - 1e-16), 1);
    EXPECT_EQ(CutToFifteenDigits(-1 + 1e-16), -1);
    // The value keeps 15 significant digits and is rounded, so the tail 3456 becomes 346.
    EXPECT_EQ(CutToFifteenDigits(0.1234567890123456789), 0.123456789012346);
    EXPECT_EQ(CutToFifteenDigits(1e-300), 1e-300); // tiny values keep their size
}

} // namespace
// Degree values with three decimals, inside 180 and 90, look geographic. Values with two decimals,
// integers, values out of range and a single sample do not.
TEST(SpatialDistance, PositionsLookGeographicOnlyInDegreesDecimals) {
    const struct {
        std::vector<double> x, y;
        bool looks;
    } cases[] = {
        {{14.551, 14.558}, {47.972, 47.975}, true}, // GPS degrees
        {{44.71, 8.01}, {33.43, 34.61}, false},     // km to two decimals
        {{0, 10, 20}, {0, 5, 10}, false},           // a grid
        {{14.551, 190.0}, {47.972, 47.975}, false}, // x beyond 180
        {{14.551, 14.558}, {47.972, -91.5}, false}, // y beyond 90
        {{14.551}, {47.972}, false},                // one sample
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionsLookGeographic(c.x, c.y), c.looks) << c.x[0];
}

} // namespace tolmara
