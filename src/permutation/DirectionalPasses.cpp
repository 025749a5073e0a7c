/*
 * Sums pair values weighted by direction. For a direction θ, each pair in a class is weighted by
 * cos² of the angle between its bearing and θ. That weight comes from per-class sums of v, v·cos
 * 2α and v·sin 2α, so one pass over the pairs serves every direction. PositionPairBearings::Build
 * stores each pair's doubled angle and drops pairs without a bearing from its classes, and BasisOf
 * and both passes read what it stores. RunWeightedObservedPass sums the observed arrangement once.
 * RunWeightedPermutations sums kBatch shuffled arrangements per batch across workers and hands
 * each permutation's WeightedSums to run.reduce.
 */
#include "permutation/DirectionalPasses.h"

#include "base/WorkerPool.h"
#include "permutation/ShufflePositions.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>

namespace tolmara {

namespace {

// Each pass sums this many arrangements together, and both the sums buffer and the interleaved
// position table are sized by it.
constexpr int kBatch = kPermutationsPerPass;
// Rows between two looks at the cancel flag.
constexpr std::size_t kCancelStride = 16;

// Per class slot a pass sums v, v·cos 2α and v·sin 2α, and the same of the
// second values when there are any.
constexpr std::size_t kTerms = 3;

std::size_t SlotWidth(bool withSecond) {
    return withSecond ? 2 * kTerms : kTerms;
}

// Per class: the pairs with a bearing and their sums of cos 2α and sin 2α,
// over the position pairs a < b in row order: the weights of every
// direction, the same in every permutation.
struct WeightBasis {
    // Indexed by class, with ClassCount() + 1 slots; slot 0, for no class, stays 0.
    std::vector<double> pairs;
    std::vector<double> cosine;
    std::vector<double> sine;
};

WeightBasis BasisOf(const PositionPairBearings& bearings) {
    const PositionPairClasses& classes = bearings.Classes();
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    WeightBasis basis{std::vector<double>(slots, 0.0), std::vector<double>(slots, 0.0),
                      std::vector<double>(slots, 0.0)};
    const std::size_t n = bearings.PositionCount();
    for (std::size_t a = 0; a < n; ++a) {
        const DoubledAngle* row = bearings.Row(a);
        for (std::size_t b = a + 1; b < n; ++b) {
            const auto k = static_cast<std::size_t>(classes.ClassOf(a, b));
            // After Build, class 0 holds both the pairs of no class and those without a bearing,
            // so the basis counts only pairs with a bearing.
            if (k == 0)
                continue;
            basis.pairs[k] += 1;
            basis.cosine[k] += row[b].cosine;
            basis.sine[k] += row[b].sine;
        }
    }
    return basis;
}

// Adds every pair for `count` arrangements of the positions at once, in the
// pair order; positionOf(i, b) is the position of sample i in arrangement b,
// and arrangement b's sums start at sums + b·stride. A pair of no class or
// without a bearing goes to slot 0, which no direction reads.
template <class Index, bool WithSecond, class PositionOf>
bool AccumulateAngles(const PositionPairBearings& bearings, const PairValues& values, int count,
                      const PositionOf& positionOf, double* sums, std::size_t stride,
                      const std::atomic<bool>& cancel) {
    const std::size_t n = bearings.PositionCount();
    const std::size_t width = SlotWidth(WithSecond);
    const double* first = values.first.data();
    const double* second = WithSecond ? values.second.data() : nullptr;
    // For each arrangement, these hold the class and angle rows of sample i's position, fetched
    // once per row and reused for all of its partners.
    std::array<const Index*, kBatch> classRow{};
    std::array<const DoubledAngle*, kBatch> angleRow{};
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Cancellation is polled every kCancelStride rows, so a cancelled pass stops within 16
        // rows and leaves its sums partial.
        if (i % kCancelStride == 0 && cancel.load(std::memory_order_relaxed))
            return false;
        for (int b = 0; b < count; ++b) {
            const std::size_t a = positionOf(i, b);
            classRow[static_cast<std::size_t>(b)] = bearings.Classes().Row<Index>(a);
            angleRow[static_cast<std::size_t>(b)] = bearings.Row(a);
        }
        // index walks values.first and values.second in the row order PairRowPartners gives, so
        // the pair values must be stored in that same order.
        const auto [jBegin, jEnd] = PairRowPartners(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            const double v1 = first[index];
            const double v2 = WithSecond ? second[index] : 0;
            for (int b = 0; b < count; ++b) {
                const std::size_t c = positionOf(j, b);
                const std::size_t k = classRow[static_cast<std::size_t>(b)][c];
                // c can lie on either side of a in a shuffled arrangement, and the angle table
                // covers both because Build stores each angle at [a][b] and at [b][a].
                const DoubledAngle angle = angleRow[static_cast<std::size_t>(b)][c];
                // Each arrangement's sums start at b·stride and each class's at k·width. The
                // observed pass uses stride 0 with a single arrangement.
                double* slot = sums + static_cast<std::size_t>(b) * stride + k * width;
                slot[0] += v1;
                slot[1] += v1 * angle.cosine;
                slot[2] += v1 * angle.sine;
                if constexpr (WithSecond) {
                    slot[3] += v2;
                    slot[4] += v2 * angle.cosine;
                    slot[5] += v2 * angle.sine;
                }
            }
        }
    }
    return true;
}

template <class PositionOf>
bool Accumulate(const PositionPairBearings& bearings, const PairValues& values, int count,
                const PositionOf& positionOf, double* sums, std::size_t stride,
                const std::atomic<bool>& cancel) {
    // Selects the class index type the class table was built with and whether second values are
    // summed, so the inner loop has no branch for either per pair.
    const bool narrow = bearings.Classes().Narrow();
    if (values.HasSecond()) {
        return narrow ? AccumulateAngles<std::uint8_t, true>(bearings, values, count, positionOf,
                                                             sums, stride, cancel)
                      : AccumulateAngles<std::uint16_t, true>(bearings, values, count, positionOf,
                                                              sums, stride, cancel);
    }
    return narrow ? AccumulateAngles<std::uint8_t, false>(bearings, values, count, positionOf, sums,
                                                          stride, cancel)
                  : AccumulateAngles<std::uint16_t, false>(bearings, values, count, positionOf,
                                                           sums, stride, cancel);
}

// The weighted sums of every direction from one arrangement's sums.
WeightedSums CombineDirections(const double* sums, const WeightBasis& basis,
                               const std::vector<DoubledAngle>& directions, bool withSecond) {
    const std::size_t slots = basis.pairs.size();
    const std::size_t count = directions.size();
    const std::size_t width = SlotWidth(withSecond);
    WeightedSums out;
    out.weight.assign(slots * count, 0.0);
    out.first.assign(slots * count, 0.0);
    if (withSecond)
        out.second.assign(slots * count, 0.0);
    for (std::size_t k = 1; k < slots; ++k) {
        const double* slot = sums + k * width;
        for (std::size_t d = 0; d < count; ++d) {
            const DoubledAngle& theta = directions[d];
            // Because the angles are doubled, cos 2θ·cos 2α + sin 2θ·sin 2α = cos 2(α−θ). Each
            // pair therefore adds (1 + cos 2(α−θ))/2 = cos²(α−θ): 1 for a bearing along the
            // direction, 0.5 at 45°, and 0 across it.
            const double weight =
                (basis.pairs[k] + theta.cosine * basis.cosine[k] + theta.sine * basis.sine[k]) / 2;
            // Every pair across the direction: 0 but for rounding.
            if (!(weight > kSmallestBearingWeight * basis.pairs[k]))
                continue;
            // Cells are laid out [class][direction] as k·count + d. Class 0 and skipped cells stay
            // 0 in weight and sums, and a class with no pairs is always skipped because 0 is not
            // above 0.
            const std::size_t cell = k * count + d;
            out.weight[cell] = weight;
            // Applies the same cos² weighting to the summed values, giving Σ v·cos²(α−θ).
            out.first[cell] = (slot[0] + theta.cosine * slot[1] + theta.sine * slot[2]) / 2;
            if (withSecond)
                out.second[cell] = (slot[3] + theta.cosine * slot[4] + theta.sine * slot[5]) / 2;
        }
    }
    return out;
}

} // namespace

bool BuildSectorCells(const PositionPairClasses& classes, const BearingPositions& positions,
                      int sectors, int threads, const std::atomic<bool>& cancel,
                      PositionPairClasses& cells, long long& withoutBearing) {
    const std::size_t n = classes.PositionCount();
    std::mutex countMutex;
    withoutBearing = 0;
    // The cells have ClassCount()·sectors classes. BuildByRows builds the rows, so the count of
    // pairs without a bearing is kept per row and added under countMutex.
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
                                     // With one sector, a pair keeps its class even without a
                                     // bearing, though it is still counted. With more sectors, a
                                     // pair without a bearing stays 0, and class k in sector s
                                     // becomes cell (k−1)·sectors + s + 1; for example, class 2 in
                                     // sector 3 of 4 is cell 8.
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

bool PositionPairBearings::Build(const PositionPairClasses& classes,
                                 const BearingPositions& positions, int threads,
                                 const std::atomic<bool>& cancel) {
    n_ = classes.PositionCount();
    // The table is a full n×n, so a row can be read from either position of a pair; the diagonal
    // and pairs without a bearing keep DoubledAngle{}.
    angles_.assign(n_ * n_, DoubledAngle{});
    withoutBearing_ = 0;
    std::mutex countMutex;
    const bool completed = classes_.BuildByRows(
        n_, classes.ClassCount(), threads, cancel, [&](std::size_t a, std::vector<int>& row) {
            row.assign(n_ - a - 1, 0);
            long long none = 0;
            for (std::size_t b = a + 1; b < n_; ++b) {
                const int k = classes.ClassOf(a, b);
                if (k == 0)
                    continue;
                const std::optional<double> bearing = positions.Of(a, b);
                // A pair without a bearing gets class 0 in classes_, so every later pass treats it
                // as outside every class.
                if (!bearing) {
                    ++none;
                    continue;
                }
                // Row a writes only pairs (a, b) with b > a and their mirror cells, so rows built
                // at the same time never write the same cell.
                angles_[a * n_ + b] = angles_[b * n_ + a] = DoubledAngleOf(*bearing);
                row[b - a - 1] = k;
            }
            std::lock_guard lock(countMutex);
            withoutBearing_ += none;
        });
    // A cancelled build drops the angles and sets n_ to 0, so the object reads as holding no
    // positions.
    if (!completed) {
        angles_ = {};
        n_ = 0;
    }
    return completed;
}

WeightedSums RunWeightedObservedPass(const PositionPairBearings& bearings,
                                     const std::vector<DoubledAngle>& directions,
                                     const PairValues& values, std::vector<double>& pairs) {
    const WeightBasis basis = BasisOf(bearings);
    const std::size_t slots = basis.pairs.size();
    std::vector<double> sums(slots * SlotWidth(values.HasSecond()), 0.0);
    // This pass cannot be cancelled, so Accumulate's result is ignored. Sample i keeps its own
    // position i.
    const std::atomic<bool> never{false};
    Accumulate(
        bearings, values, 1, [](std::size_t i, int) { return i; }, sums.data(), 0, never);
    // pairs receives the per-class counts of pairs with a bearing, with slot 0 included as 0.
    pairs = basis.pairs;
    return CombineDirections(sums.data(), basis, directions, values.HasSecond());
}

bool RunWeightedPermutations(const PositionPairBearings& bearings,
                             const std::vector<DoubledAngle>& directions, const PairValues& values,
                             const WeightedPermutationRun& run, const std::atomic<bool>& cancel) {
    const WeightBasis basis = BasisOf(bearings);
    const std::size_t stride = basis.pairs.size() * SlotWidth(values.HasSecond());
    const std::size_t n = bearings.PositionCount();
    // The division rounds up: if kBatch were 8, 1001 permutations would give 126 batches, the last
    // holding one permutation.
    const int batches = (run.permutations + kBatch - 1) / kBatch;
    std::mutex progressMutex;
    int done = 0;
    return ForEachIndex(
        static_cast<std::size_t>(batches), run.threads, cancel, [&](std::size_t batch) {
            const int offset = static_cast<int>(batch) * kBatch;
            const int count = std::min(kBatch, run.permutations - offset);
            std::vector<std::uint32_t> positions;
            // Arrangements are dealt from run.seed and each permutation's global index, not from
            // the worker. They are laid out sample by sample, kBatch arrangements per sample,
            // which is the layout positionOf reads.
            DealInterleavedPositions(run.seed, run.firstPermutation + offset, count, n, positions);
            std::vector<double> sums(kBatch * stride, 0.0);
            const auto positionOf = [&](std::size_t i, int b) {
                return static_cast<std::size_t>(
                    positions[i * kBatch + static_cast<std::size_t>(b)]);
            };
            // A short batch's free slots repeat its first permutation: all
            // are summed, only its own are handed on.
            if (!Accumulate(bearings, values, kBatch, positionOf, sums.data(), stride, cancel))
                return;
            // Each permutation is handed to run.reduce with its global index, from the worker that
            // ran the batch and outside progressMutex.
            for (int b = 0; b < count; ++b) {
                run.reduce(run.firstPermutation + offset + b,
                           CombineDirections(sums.data() + static_cast<std::size_t>(b) * stride,
                                             basis, directions, values.HasSecond()));
            }
            // done counts finished permutations across batches in whatever order they finish. A
            // cancelled batch returns before this point and is not counted.
            std::lock_guard lock(progressMutex);
            done += count;
            if (run.progress)
                run.progress(done, run.permutations);
        });
}

} // namespace tolmara
