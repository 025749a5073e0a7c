#include "permutation/PermutationEngine.h"

#include "base/WorkerPool.h"
#include "permutation/ShufflePositions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace tolmara {

namespace {

constexpr int kBatch = kPermutationsPerPass;
// Rows between two looks at the cancel flag.
constexpr std::size_t kCancelStride = 64;
// Sum slots per permutation when class numbers fit in 8 bits: a fixed
// stride lets every permutation's sums be addressed from one base.
constexpr std::size_t kNarrowSlots = 256;
constexpr std::size_t kCacheLine = 64;

std::size_t RowStart(PairOrder order, std::size_t n, std::size_t i) {
    return PairRowStart(order, n, i);
}

std::pair<std::size_t, std::size_t> RowRange(PairOrder order, std::size_t n, std::size_t i) {
    return PairRowPartners(order, n, i);
}

// Class sums of a batch: permutation b's slot k at b * stride + k. An
// analysis with two values per pair keeps both sums of a slot side by side
// (both[2 * slot], both[2 * slot + 1]) and adds a pair's two values with one
// two-lane addition; each lane is an ordinary double addition, so the sums
// are those of two separate additions.
struct BatchSums {
    std::size_t stride = 0;
    std::vector<double> first;
    std::vector<double> both;
    std::array<double, kBatch> cross{}; // with cross distances only
};

using TwoDoubles = double __attribute__((vector_size(2 * sizeof(double))));

inline void AddTwo(double* sums, TwoDoubles values) {
    TwoDoubles current;
    std::memcpy(&current, sums, sizeof current);
    current += values;
    std::memcpy(sums, &current, sizeof current);
}

// The position of a pair's partner in permutation b. Eight 16-bit positions
// are read as two words and taken apart in registers: a pair's lookups
// are bound by the loads the core can issue, and this saves six of them.
template <class Position>
inline std::size_t PartnerPosition(const Position* position, const std::uint64_t* words, int b) {
    if constexpr (sizeof(Position) == sizeof(std::uint16_t)) {
        return static_cast<std::uint16_t>(words[b / 4] >> (16 * (b % 4)));
    } else {
        return position[b];
    }
}

// One pass of kBatch permutations over all pairs. The batch's positions are
// interleaved: at[i * kBatch + b] is the position of sample i in
// permutation b, so a pair reads the positions of all its permutations from
// one place. Stride is the sums' stride when it is fixed at compile time
// (0: use sums.stride). The class
// rows of the next sample are fetched ahead, spread over the current row:
// they are rows of the position matrix chosen at random, which the
// hardware cannot predict. With cross distances each permutation also adds
// the first value times the distance of the position pair the pair is
// dealt, from row at[i] of the distances. Returns false when cancelled.
template <class Index, std::size_t Stride, bool WithSecond, bool WithCross, class Position>
bool AccumulatePass(const PositionPairClasses& classes, const PairValues& values,
                    const std::vector<Position>& positions, const double* crossDistances,
                    BatchSums& sums, const std::atomic<bool>& cancel) {
    const std::size_t n = classes.PositionCount();
    const std::size_t stride = Stride ? Stride : sums.stride;
    const double* first = values.first.data();
    const double* second = WithSecond ? values.second.data() : nullptr;
    double* firstSum = sums.first.data();
    double* bothSums = sums.both.data();
    const Position* at = positions.data();
    const std::size_t rowLines = (n * sizeof(Index) + kCacheLine - 1) / kCacheLine;
    std::array<const Index*, kBatch> row;
    for (int b = 0; b < kBatch; ++b)
        row[b] = classes.Row<Index>(at[b]);
    // Kept apart from the class sums, which the compiler cannot keep in
    // registers across their stores.
    std::array<double, kBatch> cross{};
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kCancelStride == 0 && cancel.load(std::memory_order_relaxed))
            return false;
        std::array<const double*, kBatch> distanceRow{};
        if constexpr (WithCross) {
            for (int b = 0; b < kBatch; ++b)
                distanceRow[b] = crossDistances + std::size_t{at[i * kBatch + b]} * n;
        }
        std::array<const char*, kBatch> next{};
        const bool fetchAhead = i + 1 < n;
        if (fetchAhead) {
            for (int b = 0; b < kBatch; ++b) {
                next[b] =
                    reinterpret_cast<const char*>(classes.Row<Index>(at[(i + 1) * kBatch + b]));
            }
        }
        const auto [jBegin, jEnd] = RowRange(values.order, n, i);
        const std::size_t chunk = std::max<std::size_t>(1, (jEnd - jBegin) / rowLines);
        std::size_t line = 0;
        for (std::size_t j = jBegin; j < jEnd;) {
            const std::size_t chunkEnd = std::min(j + chunk, jEnd);
            for (; j < chunkEnd; ++j, ++index) {
                // The values are read once per pair: the sums are doubles too,
                // so the compiler could not keep them in registers across the
                // stores.
                const double v1 = first[index];
                const TwoDoubles v12 = {v1, WithSecond ? second[index] : 0};
                const Position* position = at + j * kBatch;
                std::uint64_t words[2];
                if constexpr (sizeof(Position) == sizeof(std::uint16_t))
                    std::memcpy(words, position, sizeof words);
                for (int b = 0; b < kBatch; ++b) {
                    const std::size_t partner = PartnerPosition(position, words, b);
                    const std::size_t slot = b * stride + row[b][partner];
                    if constexpr (WithSecond) {
                        AddTwo(bothSums + 2 * slot, v12);
                    } else {
                        firstSum[slot] += v1;
                    }
                    if constexpr (WithCross)
                        cross[b] += v1 * distanceRow[b][partner];
                }
            }
            if (fetchAhead && line < rowLines) {
                for (int b = 0; b < kBatch; ++b)
                    __builtin_prefetch(next[b] + line * kCacheLine);
                ++line;
            }
        }
        if (fetchAhead) {
            for (int b = 0; b < kBatch; ++b)
                row[b] = reinterpret_cast<const Index*>(next[b]);
        }
    }
    if constexpr (WithCross)
        sums.cross = cross;
    return true;
}

template <class Index, bool WithCross, class Position>
bool AccumulateWith(const PositionPairClasses& classes, const PairValues& values,
                    const std::vector<Position>& positions, const double* crossDistances,
                    BatchSums& sums, const std::atomic<bool>& cancel) {
    constexpr std::size_t kFixed = sizeof(Index) == 1 ? kNarrowSlots : 0;
    return values.HasSecond() ? AccumulatePass<Index, kFixed, true, WithCross, Position>(
                                    classes, values, positions, crossDistances, sums, cancel)
                              : AccumulatePass<Index, kFixed, false, WithCross, Position>(
                                    classes, values, positions, crossDistances, sums, cancel);
}

// The cross sum is an instantiation of its own, so a pass without it runs
// exactly the loop it would without the option.
template <class Position>
bool Accumulate(const PositionPairClasses& classes, const PairValues& values,
                const std::vector<Position>& positions, const double* crossDistances,
                BatchSums& sums, const std::atomic<bool>& cancel) {
    if (crossDistances) {
        return classes.Narrow()
                   ? AccumulateWith<std::uint8_t, true, Position>(classes, values, positions,
                                                                  crossDistances, sums, cancel)
                   : AccumulateWith<std::uint16_t, true, Position>(classes, values, positions,
                                                                   crossDistances, sums, cancel);
    }
    return classes.Narrow()
               ? AccumulateWith<std::uint8_t, false, Position>(classes, values, positions, nullptr,
                                                               sums, cancel)
               : AccumulateWith<std::uint16_t, false, Position>(classes, values, positions, nullptr,
                                                                sums, cancel);
}

ClassSums ZeroSums(int classCount, bool withSecond) {
    ClassSums sums;
    sums.first.assign(static_cast<std::size_t>(classCount) + 1, 0.0);
    if (withSecond)
        sums.second.assign(static_cast<std::size_t>(classCount) + 1, 0.0);
    return sums;
}

} // namespace

std::size_t PairIndex(PairOrder order, std::size_t n, std::size_t i, std::size_t j) {
    return RowStart(order, n, i) + (order == PairOrder::UpperRows ? j - i - 1 : j);
}

bool ComputePairValues(
    PairValues& values, std::size_t n, bool withSecond, int threads,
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
            if (values.HasSecond())
                pass.sums.second[k] += values.second[index];
        }
    }
    return pass;
}

namespace {

template <class Position>
bool DealAndAccumulate(int firstPermutation, int count, const PositionPairClasses& classes,
                       const PairValues& values, const PermutationRun& run, BatchSums& sums,
                       const std::atomic<bool>& cancel) {
    std::vector<Position> positions;
    DealInterleavedPositions(run.seed, firstPermutation, count, classes.PositionCount(), positions);
    return Accumulate(classes, values, positions, run.crossDistances, sums, cancel);
}

// One batch of permutations, first .. first + count - 1 (count <= kBatch):
// deals out the positions, runs the pass, and hands each permutation's sums
// to the caller. A short batch fills its free slots with its first
// permutation and drops their sums.
bool RunBatch(int firstPermutation, int count, const PositionPairClasses& classes,
              const PairValues& values, const PermutationRun& run,
              const std::atomic<bool>& cancel) {
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    BatchSums sums;
    sums.stride = classes.Narrow() ? kNarrowSlots : slots;
    if (values.HasSecond()) {
        sums.both.assign(2 * kBatch * sums.stride, 0.0);
    } else {
        sums.first.assign(kBatch * sums.stride, 0.0);
    }
    const bool accumulated =
        classes.PositionCount() <= std::min(run.sixteenBitPositionsUpTo, std::size_t{1} << 16)
            ? DealAndAccumulate<std::uint16_t>(firstPermutation, count, classes, values, run, sums,
                                               cancel)
            : DealAndAccumulate<std::uint32_t>(firstPermutation, count, classes, values, run, sums,
                                               cancel);
    if (!accumulated)
        return false;
    ClassSums one;
    for (int b = 0; b < count; ++b) {
        one.cross = sums.cross[b];
        const std::size_t begin = b * sums.stride;
        if (values.HasSecond()) {
            one.first.resize(slots);
            one.second.resize(slots);
            for (std::size_t k = 0; k < slots; ++k) {
                one.first[k] = sums.both[2 * (begin + k)];
                one.second[k] = sums.both[2 * (begin + k) + 1];
            }
        } else {
            one.first.assign(sums.first.begin() + static_cast<std::ptrdiff_t>(begin),
                             sums.first.begin() + static_cast<std::ptrdiff_t>(begin + slots));
        }
        run.reduce(firstPermutation + b, one);
    }
    return true;
}

} // namespace

bool RunPermutations(const PositionPairClasses& classes, const PairValues& values,
                     const PermutationRun& run, const std::atomic<bool>& cancel) {
    const int batches = (run.permutations + kBatch - 1) / kBatch;
    std::mutex progressMutex;
    int done = 0;
    return ForEachIndex(
        static_cast<std::size_t>(batches), run.threads, cancel, [&](std::size_t batch) {
            const int offset = static_cast<int>(batch) * kBatch;
            const int count = std::min(kBatch, run.permutations - offset);
            if (!RunBatch(run.firstPermutation + offset, count, classes, values, run, cancel))
                return;
            std::lock_guard lock(progressMutex);
            done += count;
            if (run.progress)
                run.progress(done, run.permutations);
        });
}

} // namespace tolmara
