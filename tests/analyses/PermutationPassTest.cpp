// The permutation pass against a loop that shuffles the same permutations
// and adds every pair in the pair order, bit for bit: 8- and 16-bit class
// index, one and two values per pair, both pair orders, a partial batch,
// 16- and 32-bit positions, one and two threads.

#include "permutation/PermutationEngine.h"
#include "permutation/ShufflePositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace tolmara {
namespace {

struct PassCase {
    int samples;
    int classes; // above 255: the 16-bit index
    bool twoValues;
    PairOrder order;
};

class PermutationPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(PermutationPass, EqualsTheStraightforwardLoop) {
    const PassCase c = GetParam();
    const std::size_t n = static_cast<std::size_t>(c.samples);
    std::mt19937_64 random(c.samples * 31 + c.classes);
    std::uniform_real_distribution<double> uniform(0, 100);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = uniform(random), y[i] = uniform(random);
    const double size = 150.0 / c.classes; // most pairs fall into a class, some beyond
    std::vector<double> lower, upper;
    for (int k = 0; k < c.classes; ++k)
        lower.push_back(k * size), upper.push_back((k + 1) * size);
    const DistanceClassifier classifier(1, lower, upper);
    const std::atomic<bool> cancel{false};
    PositionPairClasses classes;
    ASSERT_TRUE(classes.Build(x, y, classifier, 1, cancel));
    ASSERT_EQ(classes.Narrow(), c.classes <= 255);

    // Values of very different sizes, so that any other order of addition
    // would change the sums' last bits.
    PairValues values;
    values.order = c.order;
    const std::size_t pairs = PairCountOf(n);
    for (std::size_t p = 0; p < pairs; ++p) {
        values.first.push_back(std::ldexp(uniform(random), static_cast<int>(random() % 40)));
        if (c.twoValues)
            values.second.push_back(uniform(random) / 3);
    }

    const std::uint64_t seed = 4242;
    const int permutations = 43; // five full batches and a short one
    const std::size_t slots = static_cast<std::size_t>(c.classes) + 1;
    std::vector<ClassSums> expected(permutations);
    for (int p = 0; p < permutations; ++p) {
        const std::vector<std::uint32_t> order = PermutationOfRun(seed, p + 1, n);
        ClassSums& sums = expected[p];
        sums.first.assign(slots, 0.0);
        sums.second.assign(c.twoValues ? slots : 0, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t jBegin = c.order == PairOrder::UpperRows ? i + 1 : 0;
            const std::size_t jEnd = c.order == PairOrder::UpperRows ? n : i;
            for (std::size_t j = jBegin; j < jEnd; ++j) {
                const std::size_t index = PairIndex(c.order, n, i, j);
                const int k = classes.ClassOf(order[i], order[j]);
                sums.first[k] += values.first[index];
                if (c.twoValues)
                    sums.second[k] += values.second[index];
            }
        }
    }

    for (const auto& [threads, sixteenBitUpTo] :
         {std::pair{1, std::size_t{1} << 16}, std::pair{2, std::size_t{1} << 16},
          std::pair{1, std::size_t{0}}}) {
        std::vector<ClassSums> got(permutations);
        PermutationRun run;
        run.seed = seed;
        run.permutations = permutations;
        run.threads = threads;
        run.sixteenBitPositionsUpTo = sixteenBitUpTo;
        run.reduce = [&](int p, const ClassSums& sums) { got[p] = sums; };
        ASSERT_TRUE(RunPermutations(classes, values, run, cancel));
        for (int p = 0; p < permutations; ++p) {
            ASSERT_EQ(got[p].first.size(), slots);
            ASSERT_EQ(
                std::memcmp(got[p].first.data(), expected[p].first.data(), slots * sizeof(double)),
                0)
                << "permutation " << p << ", threads " << threads << ", 16-bit positions up to "
                << sixteenBitUpTo;
            ASSERT_EQ(got[p].second, expected[p].second) << "permutation " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PermutationPass,
                         ::testing::Values(PassCase{37, 10, false, PairOrder::UpperRows},
                                           PassCase{37, 10, true, PairOrder::UpperRows},
                                           PassCase{29, 10, false, PairOrder::LowerRows},
                                           PassCase{41, 300, false, PairOrder::UpperRows},
                                           PassCase{41, 300, true, PairOrder::LowerRows},
                                           PassCase{2, 3, false, PairOrder::UpperRows}));

} // namespace
} // namespace tolmara
