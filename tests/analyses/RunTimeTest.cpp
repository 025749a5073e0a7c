// The elapsed and remaining times that the front ends print.

#include "analyses/RunTime.h"

#include <gtest/gtest.h>

namespace tolmara::testing {
namespace {

TEST(RunTime, DurationTextTakesTheUnitOfItsSize) {
    const std::pair<double, const char*> cases[] = {
        {-1.0, "0.0 s"},        {0.04, "0.0 s"},        {0.44, "0.4 s"},
        {9.94, "9.9 s"},        {12.4, "12 s"},         {59.4, "59 s"},
        {59.6, "1 min 00 s"},   {185.0, "3 min 05 s"},  {3599.4, "59 min 59 s"},
        {3600.0, "1 h 00 min"}, {7620.0, "2 h 07 min"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DurationText(seconds), text) << seconds;
}

TEST(RunTime, RemainingFollowsThePaceSoFar) {
    EXPECT_DOUBLE_EQ(*RemainingSeconds(2.0, 100, 1000), 18.0);
    EXPECT_DOUBLE_EQ(*RemainingSeconds(5.0, 1000, 1000), 0.0);
    // Nothing to go on yet, or nonsense counts.
    EXPECT_FALSE(RemainingSeconds(0.1, 100, 1000));
    EXPECT_FALSE(RemainingSeconds(2.0, 0, 1000));
    EXPECT_FALSE(RemainingSeconds(2.0, 10, 0));
    EXPECT_FALSE(RemainingSeconds(2.0, 20, 10));
}

TEST(RunTime, ProgressTextGivesTheEstimateOnceThereIsOne) {
    EXPECT_EQ(ProgressText(0.2, 10, 1000), "Permutation 10 of 1000 (1 %), 0.2 s elapsed");
    EXPECT_EQ(ProgressText(12.0, 430, 1000),
              "Permutation 430 of 1000 (43 %), 12 s elapsed, about 16 s left");
    EXPECT_EQ(ProgressText(100.0, 1000, 1000),
              "Permutation 1000 of 1000 (100 %), 1 min 40 s elapsed, about 0.0 s left");
}

} // namespace
} // namespace tolmara::testing
