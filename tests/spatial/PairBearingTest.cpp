/*
 * Tests the direction of a pair of positions. Planar bearings are measured from the x axis and
 * reduced into a half turn, so a pair gives the same value in either order. On the sphere the
 * pair's bearing is taken at the midpoint and must also be symmetric, unlike the initial bearing
 * from each end. Further cases cover pairs with no bearing, the sector a bearing falls in, the
 * cos² weights on doubled angles that share a pair among directions, and the turn to compass
 * convention.
 */
#include "spatial/PairBearing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tolmara {
namespace {

// The five individuals of the worked example of the directional analyses.
constexpr std::array<Position, 5> kPlanarExample{{{0, 0}, {1, 0}, {1, 1}, {3, 0}, {3, 2}}};

struct PlanarPairCase {
    int i, j; // 1-based
    double bearing;
    int sectorOfFour;
};

TEST(PairBearing, WorkedExamplePlanarBearingsAndSectors) {
    const PlanarPairCase cases[] = {
        {1, 2, 0, 0}, {1, 3, 45, 1}, {1, 4, 0, 0},          {1, 5, 33.690068, 1}, {2, 3, 90, 2},
        {2, 4, 0, 0}, {2, 5, 45, 1}, {3, 4, 153.434949, 3}, {3, 5, 26.565051, 1}, {4, 5, 90, 2},
    };
    for (const PlanarPairCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + "-" + std::to_string(c.j));
        const Position a = kPlanarExample[c.i - 1];
        const Position b = kPlanarExample[c.j - 1];
        // Bearings run counterclockwise from the x axis. For example, (1, 1) to (3, 0) points at
        // -26.565 degrees, which the half-turn reduction turns into 153.434949.
        const std::optional<double> forward = PairBearing(1, a, b);
        const std::optional<double> backward = PairBearing(1, b, a);
        ASSERT_TRUE(forward && backward);
        EXPECT_NEAR(*forward, c.bearing, 1e-6);
        EXPECT_EQ(*forward, *backward); // the pair is unordered
        // Four sectors are 45 degrees wide and centred on 0, 45, 90 and 135, so 33.69 and 26.57
        // both fall in sector 1.
        EXPECT_EQ(SectorOfBearing(*forward, 4), c.sectorOfFour);
        // With a single sector, every bearing here falls in sector 0.
        EXPECT_EQ(SectorOfBearing(*forward, 1), 0);
    }
}

TEST(PairBearing, WorkedExampleMidpointAndInitialBearings) {
    // Two points near Brussels, Paris, Berlin.
    const std::array<Position, 4> points{
        {{4.35, 50.85}, {4.40, 50.90}, {2.35, 48.86}, {13.40, 52.52}}};
    struct Case {
        int i, j;
        double midpoint, initialFromFirst, initialFromSecond;
    };
    const Case cases[] = {
        {1, 2, 57.7475, 57.7669, 57.7281}, {1, 3, 57.0756, 56.2897, 57.8188},
        {1, 4, 16.6279, 20.0954, 12.9882}, {2, 3, 57.0932, 56.2868, 57.8548},
        {2, 4, 16.2491, 19.7011, 12.6309}, {3, 4, 27.7483, 31.8073, 23.2426},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + "-" + std::to_string(c.j));
        const Position a = points[c.i - 1];
        const Position b = points[c.j - 1];
        const std::optional<double> forward = PairBearing(2, a, b);
        const std::optional<double> backward = PairBearing(2, b, a);
        ASSERT_TRUE(forward && backward);
        // The midpoint value is the same in both orders, while each initial bearing depends on
        // which end it starts from.
        EXPECT_NEAR(*forward, c.midpoint, 5e-5);
        EXPECT_EQ(*forward, *backward);
        EXPECT_NEAR(InitialBearing(a, b), c.initialFromFirst, 5e-5);
        EXPECT_NEAR(InitialBearing(b, a), c.initialFromSecond, 5e-5);
    }
}

TEST(PairBearing, PairsWithoutABearing) {
    // Identical positions give no bearing in either geometry.
    EXPECT_FALSE(PlanarBearing({2, 3}, {2, 3}));
    EXPECT_FALSE(MidpointBearing({6.31, 51.685}, {6.31, 51.685}));
    EXPECT_FALSE(MidpointBearing({0, 0}, {180, 0}));        // antipodal
    EXPECT_FALSE(MidpointBearing({10, 20}, {-170, -20}));   // antipodal off the equator
    EXPECT_FALSE(MidpointBearing({0, 89.95}, {90, 89.95})); // midpoint beyond 89.9°
    EXPECT_TRUE(MidpointBearing({0, 89.8}, {0, 89.9}));     // midpoint at 89.85°
    EXPECT_TRUE(MidpointBearing({0, 0}, {179, 0}));         // nearly, not quite, antipodal
}

TEST(PairBearing, ReductionAndSectorEdges) {
    // 180 folds to 0, -45 gains a half turn to become 135, and 225 loses one to become 45.
    EXPECT_EQ(ReduceToHalfTurn(180), 0);
    EXPECT_EQ(ReduceToHalfTurn(-1e-300), 0); // -0 + 180 rounds to 180
    EXPECT_EQ(ReduceToHalfTurn(-45), 135);
    EXPECT_EQ(ReduceToHalfTurn(225), 45);
    struct Case {
        double bearing;
        int sectors, sector;
    };
    // Sectors of width 180 / k are centred on multiples of that width and include their lower
    // edge. With four sectors, sector 1 spans 22.5 up to 67.5, and from 157.5 on a bearing wraps
    // back into sector 0. With 36 sectors, 2.5 starts sector 1 and 177.4 is still in sector 35.
    const Case cases[] = {{179, 4, 0},    {22.4, 4, 0},  {22.5, 4, 1}, {67.5, 4, 2},
                          {157.5, 4, 0},  {157.4, 4, 3}, {0, 2, 0},    {45, 2, 1},
                          {134.9, 2, 1},  {135, 2, 0},   {2.5, 36, 1}, {177.5, 36, 0},
                          {177.4, 36, 35}};
    for (const Case& c : cases)
        EXPECT_EQ(SectorOfBearing(c.bearing, c.sectors), c.sector) << c.bearing << " " << c.sectors;
}

TEST(PairBearing, WeightsAreCosineSquaredAndSumToHalfTheDirections) {
    // The pair (1, 1) to (3, 0) has bearing 153.43. Its difference of 26.57 from 0 gives a cos² of
    // 0.8, and its difference of 108.43 from 45 gives 0.1.
    const DoubledAngle along = DoubledAngleOf(*PlanarBearing({1, 1}, {3, 0}));
    EXPECT_NEAR(BearingWeight(along, DoubledAngleOf(0)), 0.8, 1e-9);
    EXPECT_NEAR(BearingWeight(along, DoubledAngleOf(45)), 0.1, 1e-9);
    // Perpendicular directions are exactly 0, parallel ones 1 within rounding.
    EXPECT_EQ(BearingWeight(DoubledAngleOf(0), DoubledAngleOf(90)), 0);
    EXPECT_EQ(BearingWeight(DoubledAngleOf(45), DoubledAngleOf(135)), 0);
    EXPECT_NEAR(BearingWeight(DoubledAngleOf(45), DoubledAngleOf(45)), 1, 1e-15);
    // cos² θ equals (1 + cos 2θ) / 2. The cosines of evenly spread doubled centres cancel in the
    // sum, which leaves k / 2 for any bearing.
    for (const int k : {2, 4, 7, 36}) {
        double sum = 0;
        for (int s = 0; s < k; ++s)
            sum += BearingWeight(DoubledAngleOf(33.69), DoubledAngleOf(DirectionCentre(s, k)));
        EXPECT_NEAR(sum, k / 2.0, 1e-12) << k;
    }
}

TEST(PairBearing, CompassTurnsTheConvention) {
    // All four cases fit 90 minus the bearing, brought into the half turn. For example, 90 - 153.5
    // is -63.5, and adding 180 gives 116.5.
    EXPECT_EQ(CompassBearing(0), 90);
    EXPECT_EQ(CompassBearing(90), 0);
    EXPECT_EQ(CompassBearing(45), 45);
    EXPECT_EQ(CompassBearing(153.5), 116.5);
}

} // namespace
} // namespace tolmara
