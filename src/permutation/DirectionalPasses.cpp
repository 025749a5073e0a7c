#include "permutation/DirectionalPasses.h"

#include "base/WorkerPool.h"
#include "permutation/ShufflePositions.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace tolmara {

namespace {

constexpr int kBatch = kPermutationsPerPass;
// Rows between two looks at the cancel flag.
constexpr std::size_t kCancelStride = 16;

WeightedSums ZeroWeightedSums(std::size_t slots, bool withSecond) {
    WeightedSums sums;
    sums.weight.assign(slots, 0.0);
    sums.first.assign(slots, 0.0);
    if (withSecond)
        sums.second.assign(slots, 0.0);
    return sums;
}

// Adds every pair for `count` arrangements of the positions at once, in the
// pair order; positionOf(i, b) is the position of sample i in arrangement b.
// `pairs` (may be null) counts the pairs with a bearing per class slot.
template <class PositionOf>
bool AccumulateWeighted(const PositionPairClasses& classes, const PositionPairBearings& bearings,
                        const std::vector<DoubledAngle>& directions, const PairValues& values,
                        int count, const PositionOf& positionOf, std::vector<WeightedSums>& sums,
                        std::vector<double>* pairs, const std::atomic<bool>& cancel) {
    const std::size_t n = classes.PositionCount();
    const std::size_t directionCount = directions.size();
    const bool withSecond = values.HasSecond();
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kCancelStride == 0 && cancel.load(std::memory_order_relaxed))
            return false;
        const auto [jBegin, jEnd] = PairRowPartners(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            const double first = values.first[index];
            const double second = withSecond ? values.second[index] : 0;
            for (int b = 0; b < count; ++b) {
                const std::size_t a = positionOf(i, b);
                const std::size_t c = positionOf(j, b);
                const int k = classes.ClassOf(a, c);
                if (k == 0)
                    continue;
                const DoubledAngle angle = bearings.Row(a)[c];
                if (!PositionPairBearings::Has(angle))
                    continue;
                if (pairs != nullptr)
                    (*pairs)[static_cast<std::size_t>(k)] += 1;
                WeightedSums& s = sums[static_cast<std::size_t>(b)];
                const std::size_t base = static_cast<std::size_t>(k) * directionCount;
                for (std::size_t d = 0; d < directionCount; ++d) {
                    const double w = BearingWeight(angle, directions[d]);
                    s.weight[base + d] += w;
                    s.first[base + d] += w * first;
                    if (withSecond)
                        s.second[base + d] += w * second;
                }
            }
        }
    }
    return true;
}

} // namespace

bool BuildSectorCells(const PositionPairClasses& classes, const BearingPositions& positions,
                      int sectors, int threads, const std::atomic<bool>& cancel,
                      PositionPairClasses& cells, long long& withoutBearing) {
    const std::size_t n = classes.PositionCount();
    std::mutex countMutex;
    withoutBearing = 0;
    return cells.BuildByRows(n, classes.ClassCount() * sectors, threads, cancel,
                             [&](std::size_t a, std::vector<int>& row) {
                                 row.assign(n - a - 1, 0);
                                 long long none = 0;
                                 for (std::size_t b = a + 1; b < n; ++b) {
                                     const int k = classes.ClassOf(a, b);
                                     if (k == 0)
                                         continue;
                                     const std::optional<double> bearing = positions.Of(a, b);
                                     if (!bearing)
                                         ++none;
                                     if (sectors == 1)
                                         row[b - a - 1] = k;
                                     else if (bearing)
                                         row[b - a - 1] = (k - 1) * sectors +
                                                          SectorOfBearing(*bearing, sectors) + 1;
                                 }
                                 std::lock_guard lock(countMutex);
                                 withoutBearing += none;
                             });
}

bool PositionPairBearings::Build(const BearingPositions& positions, int threads,
                                 const std::atomic<bool>& cancel) {
    n_ = positions.posX.size();
    angles_.assign(n_ * n_, DoubledAngle{std::numeric_limits<double>::quiet_NaN(), 0});
    const bool completed = ForEachIndex(n_, threads, cancel, [&](std::size_t a) {
        for (std::size_t b = a + 1; b < n_; ++b) {
            if (const std::optional<double> bearing = positions.Of(a, b))
                angles_[a * n_ + b] = angles_[b * n_ + a] = DoubledAngleOf(*bearing);
        }
    });
    if (!completed) {
        angles_ = {};
        n_ = 0;
    }
    return completed;
}

long long PairsWithoutBearing(const PositionPairClasses& classes,
                              const PositionPairBearings& bearings) {
    long long none = 0;
    const std::size_t n = classes.PositionCount();
    for (std::size_t a = 0; a < n; ++a) {
        const DoubledAngle* row = bearings.Row(a);
        for (std::size_t b = a + 1; b < n; ++b) {
            if (classes.ClassOf(a, b) != 0 && !PositionPairBearings::Has(row[b]))
                ++none;
        }
    }
    return none;
}

WeightedSums RunWeightedObservedPass(const PositionPairClasses& classes,
                                     const PositionPairBearings& bearings,
                                     const std::vector<DoubledAngle>& directions,
                                     const PairValues& values, std::vector<double>& pairs) {
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    std::vector<WeightedSums> sums{ZeroWeightedSums(slots * directions.size(), values.HasSecond())};
    pairs.assign(slots, 0.0);
    const std::atomic<bool> never{false};
    AccumulateWeighted(
        classes, bearings, directions, values, 1, [](std::size_t i, int) { return i; }, sums,
        &pairs, never);
    return std::move(sums[0]);
}

bool RunWeightedPermutations(const PositionPairClasses& classes,
                             const PositionPairBearings& bearings,
                             const std::vector<DoubledAngle>& directions, const PairValues& values,
                             const WeightedPermutationRun& run, const std::atomic<bool>& cancel) {
    const std::size_t slots =
        (static_cast<std::size_t>(classes.ClassCount()) + 1) * directions.size();
    const std::size_t n = classes.PositionCount();
    const int batches = (run.permutations + kBatch - 1) / kBatch;
    std::mutex progressMutex;
    int done = 0;
    return ForEachIndex(
        static_cast<std::size_t>(batches), run.threads, cancel, [&](std::size_t batch) {
            const int offset = static_cast<int>(batch) * kBatch;
            const int count = std::min(kBatch, run.permutations - offset);
            std::vector<std::uint32_t> positions;
            DealInterleavedPositions(run.seed, run.firstPermutation + offset, count, n, positions);
            std::vector<WeightedSums> sums(static_cast<std::size_t>(count),
                                           ZeroWeightedSums(slots, values.HasSecond()));
            const auto positionOf = [&](std::size_t i, int b) {
                return static_cast<std::size_t>(
                    positions[i * kBatch + static_cast<std::size_t>(b)]);
            };
            if (!AccumulateWeighted(classes, bearings, directions, values, count, positionOf, sums,
                                    nullptr, cancel)) {
                return;
            }
            for (int b = 0; b < count; ++b)
                run.reduce(run.firstPermutation + offset + b, sums[static_cast<std::size_t>(b)]);
            std::lock_guard lock(progressMutex);
            done += count;
            if (run.progress)
                run.progress(done, run.permutations);
        });
}

} // namespace tolmara
