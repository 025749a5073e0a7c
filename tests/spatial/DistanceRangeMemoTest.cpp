#include "spatial/DistanceRangeMemo.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolmara {
namespace {

TEST(DistanceRangeMemo, ComputesOnceAndTellsDataAndTypesApart) {
    const std::vector<double> x{0, 3, 1, 10}, y{0, 4, 1, 5};
    DistanceRangeMemo memo;
    const DistanceRangeResult planar = DistanceRange(x, y, 1);
    const DistanceRangeResult geographic = DistanceRange(x, y, 2);
    ASSERT_NE(planar.high, geographic.high);

    const DistanceRangeResult first = memo.RangeOf(x, y, 1);
    EXPECT_EQ(first.low, planar.low);
    EXPECT_EQ(first.high, planar.high);
    EXPECT_EQ(memo.RangeOf(x, y, 2).high, geographic.high);

    // A range recorded from elsewhere is what comes back for the same
    // positions and type: nothing is computed again.
    memo.Remember(x, y, 1, {1.5, 99});
    EXPECT_EQ(memo.RangeOf(x, y, 1).high, 99);
    EXPECT_EQ(memo.RangeOf(x, y, 2).high, geographic.high);

    // Other positions (one value moved, or the x and y swapped) are computed
    // afresh and replace the entry of their type.
    std::vector<double> moved = x;
    moved[3] = 11;
    EXPECT_EQ(memo.RangeOf(moved, y, 1).high, DistanceRange(moved, y, 1).high);
    EXPECT_EQ(memo.RangeOf(y, x, 1).high, DistanceRange(y, x, 1).high);
    EXPECT_EQ(memo.RangeOf(x, y, 1).high, planar.high);
}

} // namespace
} // namespace tolmara
