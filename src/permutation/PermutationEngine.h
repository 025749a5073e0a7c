#pragma once
// The one engine every analysis runs on. An analysis reduces to one or two
// values per sample pair that do not depend on positions (a distance, a
// Moran or Geary pair term, the W and B diversities of Fst), summed per
// distance class in the analysis's pair order and turned into a class
// statistic. The engine computes the pair values once, runs the observed
// pass and the permutations over them, and hands each pass's class sums to
// the analysis.
//
// Per permutation the work is one pass over the pairs: k = class of the
// position pair (order[i], order[j]); sum[k] += value(i, j). Sums are taken
// in the pair order in double precision, so they equal, bit for bit, those
// of a loop that recomputes every distance and tests every class.

#include "permutation/PositionPairClasses.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tolmara {

// The order in which an analysis visits its pairs.
enum class PairOrder {
    UpperRows, // i = 1..N-1 outer, j = i+1..N inner
    LowerRows, // i = 1..N outer, j = 1..i-1 inner
};

// One or two values per pair, stored in the pair order.
struct PairValues {
    PairOrder order = PairOrder::UpperRows;
    std::vector<double> first;
    std::vector<double> second; // empty when the analysis sums one value
    bool HasSecond() const { return !second.empty(); }
};

// Pairs before row i of the pair order: upper rows hold n-1, n-2, ...
// pairs; lower rows 0, 1, 2, ...
inline std::size_t PairRowStart(PairOrder order, std::size_t n, std::size_t i) {
    return order == PairOrder::UpperRows ? i * n - i * (i + 1) / 2 : i * (i - 1) / 2;
}
// The partners j of row i: [first, second).
inline std::pair<std::size_t, std::size_t> PairRowPartners(PairOrder order, std::size_t n,
                                                           std::size_t i) {
    return order == PairOrder::UpperRows ? std::pair{i + 1, n} : std::pair{std::size_t{0}, i};
}

// Index of the pair (i, j) in the pair order (0-based samples).
std::size_t PairIndex(PairOrder order, std::size_t n, std::size_t i, std::size_t j);
inline std::uint64_t PairCountOf(std::uint64_t n) {
    return n < 2 ? 0 : n * (n - 1) / 2;
}

// Fills the pair values by rows on several threads. `compute(i, j, first,
// second)` must not depend on any state shared between calls. Returns false
// when cancelled.
bool ComputePairValues(
    PairValues& values, std::size_t n, bool withSecond, int threads,
    const std::atomic<bool>& cancel,
    const std::function<void(std::size_t, std::size_t, double&, double&)>& compute);

// Class sums of one pass; index 0 collects the pairs of no class.
struct ClassSums {
    std::vector<double> first;
    std::vector<double> second;
    // Sum over all pairs of the first value times the position pair's entry
    // of PermutationRun::crossDistances; 0 without them.
    double cross = 0;
};

// The observed pass: sums and pair counts per class (index 0 = no class).
struct ObservedPass {
    ClassSums sums;
    std::vector<double> pairCounts;
};
ObservedPass RunObservedPass(const PositionPairClasses& classes, const PairValues& values);

struct PermutationRun {
    std::uint64_t seed = 0;
    // Runs permutations firstPermutation .. firstPermutation + permutations
    // - 1 of the test: a shard of a run split over processes draws the same
    // streams for the same permutation numbers as one whole run.
    int firstPermutation = 0;
    int permutations = 0;
    int threads = 0; // 0 = all cores
    // Called once per permutation p (0-based) with its class sums; it writes
    // row p of the caller's table. Called from worker threads, for
    // different p at the same time.
    std::function<void(int p, const ClassSums& sums)> reduce;
    // When set, an n x n matrix (row a: position pair (a, 0..n-1)) whose
    // entries each pass also sums, weighted by the pairs' first values, into
    // ClassSums::cross: one more multiply-add per pair for a global test.
    const double* crossDistances = nullptr;
    // Permutations done and the total of this run; serialised by the engine.
    std::function<void(int done, int total)> progress;
    // Positions are held in 16 bits up to this many samples, which saves
    // loads in the pass, and in 32 bits above; the sums are the same bits.
    std::size_t sixteenBitPositionsUpTo = std::size_t{1} << 16;
};

// Runs the permutations; false when cancel was requested before all were done.
bool RunPermutations(const PositionPairClasses& classes, const PairValues& values,
                     const PermutationRun& run, const std::atomic<bool>& cancel);

} // namespace tolmara
