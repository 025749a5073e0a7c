#include "permutation/PermutationEngine.h"

#include "permutation/ShufflePositions.h"
#include "permutation/WorkerPool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace tolmara {

namespace {

// Permutations that share one pass over the pair values. Each keeps its own
// sums in pair order; the independent sums keep the core busy while a row of
// values is read once for all of them.
constexpr int kBatch = 8;
// Batches that go through one tile of rows together (see TiledPass).
constexpr int kBatchesPerTile = 4;
// Pair values per tile: small enough to stay in the second-level cache of
// one core next to the class rows and positions of the batches; at large N
// a tile is one row.
constexpr std::size_t kTileBytes = 64 * 1024;
// Rows between two looks at the cancel flag.
constexpr std::size_t kCancelStride = 64;
// Sum slots per permutation when class numbers fit in 8 bits: a fixed
// stride lets every permutation's sums be addressed from one base.
constexpr std::size_t kNarrowSlots = 256;
constexpr std::size_t kCacheLine = 64;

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

// Class sums of a batch: permutation b's slot k at b * stride + k. An
// analysis with two values per pair keeps both sums of a slot side by side
// (both[2 * slot], both[2 * slot + 1]) and adds a pair's two values with one
// two-lane addition; each lane is an ordinary double addition, so the sums
// are those of two separate additions.
struct BatchSums {
    std::size_t stride = 0;
    std::vector<double> first;
    std::vector<double> both;
};

using TwoDoubles = double __attribute__((vector_size(2 * sizeof(double))));

inline void AddTwo(double* sums, TwoDoubles values) {
    TwoDoubles current;
    std::memcpy(&current, sums, sizeof current);
    current += values;
    std::memcpy(sums, &current, sizeof current);
}

// Rows iBegin .. iEnd - 1 of one pass of kBatch permutations. The batch's
// positions are interleaved: at[i * kBatch + b] is the position of sample i
// in permutation b, so a pair reads the positions of all its permutations
// from one place. Stride is the sums' stride when it is fixed at compile
// time (0: use sums.stride). The class rows a row needs are fetched ahead,
// spread over the row before: they are rows of the position matrix chosen
// at random, which the hardware cannot predict. The rows after the last
// come from `nextAt` (the positions of whatever sample is passed next, in
// this batch or another; null: none). Every per-permutation sum is added
// here, pair by pair in the pair order. Returns false when cancelled.
template <class Index, std::size_t Stride, bool WithSecond>
bool AccumulateRows(const PositionPairClasses& classes, const PairValues& values,
                    const std::uint32_t* at, BatchSums& sums, std::size_t iBegin, std::size_t iEnd,
                    const std::uint32_t* nextAt, const std::atomic<bool>& cancel) {
    const std::size_t n = classes.PositionCount();
    const std::size_t stride = Stride ? Stride : sums.stride;
    const double* first = values.first.data();
    const double* second = WithSecond ? values.second.data() : nullptr;
    double* firstSum = sums.first.data();
    double* bothSums = sums.both.data();
    const std::size_t rowLines = (n * sizeof(Index) + kCacheLine - 1) / kCacheLine;
    std::array<const Index*, kBatch> row;
    for (int b = 0; b < kBatch; ++b)
        row[b] = RowOf<Index>(classes, at[iBegin * kBatch + b]);
    std::size_t index = RowStart(values.order, n, iBegin);
    for (std::size_t i = iBegin; i < iEnd; ++i) {
        if ((i - iBegin) % kCancelStride == 0 && cancel.load(std::memory_order_relaxed))
            return false;
        const std::uint32_t* following = i + 1 < iEnd ? at + (i + 1) * kBatch : nextAt;
        std::array<const char*, kBatch> next{};
        if (following) {
            for (int b = 0; b < kBatch; ++b)
                next[b] = reinterpret_cast<const char*>(RowOf<Index>(classes, following[b]));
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
                const std::uint32_t* position = at + j * kBatch;
                for (int b = 0; b < kBatch; ++b) {
                    const std::size_t slot = b * stride + row[b][position[b]];
                    if constexpr (WithSecond) {
                        AddTwo(bothSums + 2 * slot, v12);
                    } else {
                        firstSum[slot] += v1;
                    }
                }
            }
            if (following && line < rowLines) {
                for (int b = 0; b < kBatch; ++b)
                    __builtin_prefetch(next[b] + line * kCacheLine);
                ++line;
            }
        }
        if (i + 1 < iEnd) {
            for (int b = 0; b < kBatch; ++b)
                row[b] = reinterpret_cast<const Index*>(next[b]);
        }
    }
    return true;
}

// One batch of up to kBatch permutations in a tiled pass: its interleaved
// positions and its sums.
struct Batch {
    int firstPermutation = 0;
    int count = 0;
    std::vector<std::uint32_t> positions;
    BatchSums sums;
};

// Rows of the pair order that make up the tiles of a pass: each tile holds
// at most `tileBytes` of pair values (at least one row).
std::vector<std::size_t> TileStarts(const PairValues& values, std::size_t n,
                                    std::size_t tileBytes) {
    const std::size_t bytesPerPair = sizeof(double) * (values.HasSecond() ? 2 : 1);
    const std::size_t pairsPerTile = std::max<std::size_t>(1, tileBytes / bytesPerPair);
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < n; ++i) {
        if (RowStart(values.order, n, i + 1) - RowStart(values.order, n, starts.back()) >
                pairsPerTile &&
            i > starts.back()) {
            starts.push_back(i);
        }
    }
    starts.push_back(n);
    return starts;
}

// The tiled pass: every batch goes through one tile of rows before any
// goes on to the next, so a tile's pair values come from memory once and
// from the cache for the other batches. Each permutation still adds its
// pairs in the pair order, tile after tile.
template <class Index, std::size_t Stride, bool WithSecond>
bool TiledPass(const PositionPairClasses& classes, const PairValues& values,
               std::vector<Batch>& batches, const std::vector<std::size_t>& tileStarts,
               const std::atomic<bool>& cancel) {
    for (std::size_t t = 0; t + 1 < tileStarts.size(); ++t) {
        const std::size_t iBegin = tileStarts[t], iEnd = tileStarts[t + 1];
        for (std::size_t g = 0; g < batches.size(); ++g) {
            const std::uint32_t* nextAt = nullptr;
            if (g + 1 < batches.size()) {
                nextAt = batches[g + 1].positions.data() + iBegin * kBatch;
            } else if (iEnd < classes.PositionCount()) {
                nextAt = batches[0].positions.data() + iEnd * kBatch;
            }
            if (!AccumulateRows<Index, Stride, WithSecond>(
                    classes, values, batches[g].positions.data(), batches[g].sums, iBegin, iEnd,
                    nextAt, cancel)) {
                return false;
            }
        }
    }
    return true;
}

template <class Index>
bool AccumulateWith(const PositionPairClasses& classes, const PairValues& values,
                    std::vector<Batch>& batches, const std::vector<std::size_t>& tileStarts,
                    const std::atomic<bool>& cancel) {
    constexpr std::size_t kFixed = sizeof(Index) == 1 ? kNarrowSlots : 0;
    return values.HasSecond()
               ? TiledPass<Index, kFixed, true>(classes, values, batches, tileStarts, cancel)
               : TiledPass<Index, kFixed, false>(classes, values, batches, tileStarts, cancel);
}

bool Accumulate(const PositionPairClasses& classes, const PairValues& values,
                std::vector<Batch>& batches, const std::vector<std::size_t>& tileStarts,
                const std::atomic<bool>& cancel) {
    return classes.Narrow()
               ? AccumulateWith<std::uint8_t>(classes, values, batches, tileStarts, cancel)
               : AccumulateWith<std::uint16_t>(classes, values, batches, tileStarts, cancel);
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

// Deals out the positions of permutations first .. first + count - 1
// (count <= kBatch) and clears their sums. A short batch fills its free
// slots with its first permutation and drops their sums.
void PrepareBatch(Batch& batch, int firstPermutation, int count, const PositionPairClasses& classes,
                  bool withSecond, std::uint64_t seed) {
    const std::size_t n = classes.PositionCount();
    batch.firstPermutation = firstPermutation;
    batch.count = count;
    batch.positions.resize(n * kBatch);
    std::vector<std::uint32_t> order;
    for (int b = 0; b < count; ++b) {
        // Permutation numbers are 1-based in the streams.
        PermutationStream stream(seed, static_cast<std::uint64_t>(firstPermutation + b) + 1);
        ShufflePositions(order, n, stream);
        for (std::size_t i = 0; i < n; ++i)
            batch.positions[i * kBatch + b] = order[i];
    }
    for (int b = count; b < kBatch; ++b) {
        for (std::size_t i = 0; i < n; ++i)
            batch.positions[i * kBatch + b] = batch.positions[i * kBatch];
    }
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    batch.sums.stride = classes.Narrow() ? kNarrowSlots : slots;
    batch.sums.first.assign(withSecond ? 0 : kBatch * batch.sums.stride, 0.0);
    batch.sums.both.assign(withSecond ? 2 * kBatch * batch.sums.stride : 0, 0.0);
}

// Hands each permutation's sums of a finished batch to the caller.
void ReduceBatch(const Batch& batch, const PositionPairClasses& classes, bool withSecond,
                 const PermutationRun& run) {
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    const BatchSums& sums = batch.sums;
    ClassSums one;
    for (int b = 0; b < batch.count; ++b) {
        const std::size_t begin = b * sums.stride;
        if (withSecond) {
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
        run.reduce(batch.firstPermutation + b, one);
    }
}

} // namespace

bool RunPermutations(const PositionPairClasses& classes, const PairValues& values,
                     const PermutationRun& run, const std::atomic<bool>& cancel) {
    const int batchCount = (run.permutations + kBatch - 1) / kBatch;
    // Fewer batches per tile when there are too few to keep every worker busy.
    const int workers = WorkerCount(run.threads);
    const int batchesPerTile = std::clamp(batchCount / std::max(1, workers), 1, kBatchesPerTile);
    const int groups = (batchCount + batchesPerTile - 1) / batchesPerTile;
    const std::vector<std::size_t> tileStarts =
        TileStarts(values, classes.PositionCount(), run.tileBytes ? run.tileBytes : kTileBytes);
    std::mutex progressMutex;
    int done = 0;
    return ForEachIndex(
        static_cast<std::size_t>(groups), run.threads, cancel, [&](std::size_t group) {
            const int firstBatch = static_cast<int>(group) * batchesPerTile;
            std::vector<Batch> batches(
                static_cast<std::size_t>(std::min(batchesPerTile, batchCount - firstBatch)));
            int count = 0;
            for (std::size_t g = 0; g < batches.size(); ++g) {
                const int first = (firstBatch + static_cast<int>(g)) * kBatch;
                PrepareBatch(batches[g], first, std::min(kBatch, run.permutations - first), classes,
                             values.HasSecond(), run.seed);
                count += batches[g].count;
            }
            if (!Accumulate(classes, values, batches, tileStarts, cancel))
                return;
            for (const Batch& batch : batches)
                ReduceBatch(batch, classes, values.HasSecond(), run);
            std::lock_guard lock(progressMutex);
            done += count;
            if (run.progress)
                run.progress(done, run.permutations);
        });
}

} // namespace tolmara
