#include "permutation/PermutationEngine.h"

#include "permutation/ShufflePositions.h"
#include "permutation/WorkerPool.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace tolmara {

namespace {

// Permutations that share one pass over the pair values: each keeps its own
// sums in pair order, and the independent sums keep the core busy while the
// values stream through the cache once.
constexpr int kBatch = 4;
// Rows between two looks at the cancel flag.
constexpr std::size_t kCancelStride = 64;

std::size_t RowStart(PairOrder order, std::size_t n, std::size_t i) {
    // Pairs before row i: upper rows hold n-1, n-2, ... pairs; lower rows 0, 1, 2, ...
    return order == PairOrder::UpperRows ? i * n - i * (i + 1) / 2 : i * (i - 1) / 2;
}

std::pair<std::size_t, std::size_t> RowRange(PairOrder order, std::size_t n, std::size_t i) {
    return order == PairOrder::UpperRows ? std::pair{i + 1, n} : std::pair{std::size_t{0}, i};
}

template <class Index> const Index* RowOf(const PositionPairClasses& classes, std::size_t a);
template <> const std::uint8_t* RowOf(const PositionPairClasses& classes, std::size_t a) {
    return classes.NarrowRow(a);
}
template <> const std::uint16_t* RowOf(const PositionPairClasses& classes, std::size_t a) {
    return classes.WideRow(a);
}

// One pass of B permutations over all pairs. Returns false when cancelled.
template <class Index, int B, bool WithSecond>
bool AccumulatePass(const PositionPairClasses& classes, const PairValues& values,
                    const std::array<const std::uint32_t*, kBatch>& orders,
                    std::array<ClassSums, kBatch>& sums, const std::atomic<bool>& cancel) {
    const std::size_t n = classes.PositionCount();
    const double* first = values.first.data();
    const double* second = WithSecond ? values.second.data() : nullptr;
    std::array<double*, B> firstSum;
    std::array<double*, B> secondSum{};
    for (int b = 0; b < B; ++b) {
        firstSum[b] = sums[b].first.data();
        if constexpr (WithSecond) secondSum[b] = sums[b].second.data();
    }
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kCancelStride == 0 && cancel.load(std::memory_order_relaxed)) return false;
        std::array<const Index*, B> row;
        for (int b = 0; b < B; ++b) row[b] = RowOf<Index>(classes, orders[b][i]);
        const auto [jBegin, jEnd] = RowRange(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            const double v1 = first[index];
            for (int b = 0; b < B; ++b) {
                const Index k = row[b][orders[b][j]];
                firstSum[b][k] += v1;
                if constexpr (WithSecond) secondSum[b][k] += second[index];
            }
        }
    }
    return true;
}

template <class Index, bool WithSecond>
bool AccumulateBatch(int count, const PositionPairClasses& classes, const PairValues& values,
                     const std::array<const std::uint32_t*, kBatch>& orders,
                     std::array<ClassSums, kBatch>& sums, const std::atomic<bool>& cancel) {
    switch (count) {
    case 1: return AccumulatePass<Index, 1, WithSecond>(classes, values, orders, sums, cancel);
    case 2: return AccumulatePass<Index, 2, WithSecond>(classes, values, orders, sums, cancel);
    case 3: return AccumulatePass<Index, 3, WithSecond>(classes, values, orders, sums, cancel);
    default: return AccumulatePass<Index, kBatch, WithSecond>(classes, values, orders, sums, cancel);
    }
}

bool Accumulate(int count, const PositionPairClasses& classes, const PairValues& values,
                const std::array<const std::uint32_t*, kBatch>& orders,
                std::array<ClassSums, kBatch>& sums, const std::atomic<bool>& cancel) {
    if (classes.Narrow()) {
        return values.HasSecond()
                   ? AccumulateBatch<std::uint8_t, true>(count, classes, values, orders, sums, cancel)
                   : AccumulateBatch<std::uint8_t, false>(count, classes, values, orders, sums, cancel);
    }
    return values.HasSecond()
               ? AccumulateBatch<std::uint16_t, true>(count, classes, values, orders, sums, cancel)
               : AccumulateBatch<std::uint16_t, false>(count, classes, values, orders, sums, cancel);
}

ClassSums ZeroSums(int classCount, bool withSecond) {
    ClassSums sums;
    sums.first.assign(static_cast<std::size_t>(classCount) + 1, 0.0);
    if (withSecond) sums.second.assign(static_cast<std::size_t>(classCount) + 1, 0.0);
    return sums;
}

} // namespace

std::size_t PairIndex(PairOrder order, std::size_t n, std::size_t i, std::size_t j) {
    return RowStart(order, n, i) + (order == PairOrder::UpperRows ? j - i - 1 : j);
}

bool ComputePairValues(PairValues& values, std::size_t n, bool withSecond, int threads,
                       const std::atomic<bool>& cancel,
                       const std::function<void(std::size_t, std::size_t, double&, double&)>& compute) {
    const std::size_t pairs = PairCountOf(n);
    values.first.assign(pairs, 0.0);
    values.second.assign(withSecond ? pairs : 0, 0.0);
    return ForEachIndex(n, threads, cancel, [&](std::size_t i) {
        const auto [jBegin, jEnd] = RowRange(values.order, n, i);
        std::size_t index = RowStart(values.order, n, i);
        double unused = 0;
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            compute(i, j, values.first[index], withSecond ? values.second[index] : unused);
        }
    });
}

ObservedPass RunObservedPass(const PositionPairClasses& classes, const PairValues& values) {
    const std::size_t n = classes.PositionCount();
    ObservedPass pass;
    pass.sums = ZeroSums(classes.ClassCount(), values.HasSecond());
    pass.pairCounts.assign(static_cast<std::size_t>(classes.ClassCount()) + 1, 0.0);
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [jBegin, jEnd] = RowRange(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            const int k = classes.ClassOf(i, j);
            pass.pairCounts[k] += 1;
            pass.sums.first[k] += values.first[index];
            if (values.HasSecond()) pass.sums.second[k] += values.second[index];
        }
    }
    return pass;
}

bool RunPermutations(const PositionPairClasses& classes, const PairValues& values,
                     const PermutationRun& run, const std::atomic<bool>& cancel) {
    const std::size_t n = classes.PositionCount();
    const int batches = (run.permutations + kBatch - 1) / kBatch;
    std::mutex progressMutex;
    int done = 0;
    return ForEachIndex(static_cast<std::size_t>(batches), run.threads, cancel, [&](std::size_t batch) {
        const int firstPermutation = static_cast<int>(batch) * kBatch;
        const int count = std::min(kBatch, run.permutations - firstPermutation);
        std::array<std::vector<std::uint32_t>, kBatch> orderStore;
        std::array<const std::uint32_t*, kBatch> orders{};
        std::array<ClassSums, kBatch> sums;
        for (int b = 0; b < count; ++b) {
            // Permutation numbers are 1-based in the streams.
            PermutationStream stream(run.seed, static_cast<std::uint64_t>(firstPermutation + b) + 1);
            ShufflePositions(orderStore[b], n, stream);
            orders[b] = orderStore[b].data();
            sums[b] = ZeroSums(classes.ClassCount(), values.HasSecond());
        }
        if (!Accumulate(count, classes, values, orders, sums, cancel)) return;
        for (int b = 0; b < count; ++b) run.reduce(firstPermutation + b, sums[b]);
        std::lock_guard lock(progressMutex);
        done += count;
        if (run.progress) run.progress(done, run.permutations);
    });
}

} // namespace tolmara
