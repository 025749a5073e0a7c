/*
 * Runs a literal analysis, times its observed pass and its permutations, and fingerprints the
 * results. RunLiteralLoop times one permutation first and uses it to decide whether to run them
 * all or stop at a sample. Only a complete run is sorted and hashed, with ObservedFingerprint's
 * value as the starting hash of FullFingerprint.
 */
#include "LiteralTiming.h"

#include "literal/LiteralLoops.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace tolmara::bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each call continues from the hash passed in, so chained calls hash the concatenated bytes, and
// the order of the sections changes the result.
std::uint64_t Fnv1a(std::uint64_t hash, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t b = 0; b < size; ++b)
        hash = (hash ^ p[b]) * 0x100000001b3ULL;
    return hash;
}

} // namespace

std::uint64_t ObservedFingerprint(const std::vector<double>& observed,
                                  const std::vector<double>& pairCounts, double reference) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    hash = Fnv1a(hash, observed.data(), observed.size() * sizeof(double));
    hash = Fnv1a(hash, pairCounts.data(), pairCounts.size() * sizeof(double));
    return Fnv1a(hash, &reference, sizeof reference);
}

std::uint64_t FullFingerprint(std::uint64_t observedHash, const Table<double>& sortedPermStats) {
    return Fnv1a(observedHash, sortedPermStats.cells.data(),
                 sortedPermStats.cells.size() * sizeof(double));
}

LiteralTiming RunLiteralLoop(const Workspace& ws, std::uint64_t seed, double fullRunCapSeconds,
                             double sampleSeconds) {
    const std::unique_ptr<literal::LiteralAnalysis> analysis = literal::LiteralAnalysis::For(ws);
    const int classes = analysis->ClassCount();
    // With NoPermutation at 1, no permutation runs and target stays 0. The run then counts as
    // complete, and fullHash hashes zero table cells, leaving it equal to observedHash.
    const int permutations = ws.Settings.NoPermutation == 1 ? 0 : int(ws.Settings.PermutationCount);
    LiteralTiming timing;

    std::vector<double> observed, pairCounts;
    double reference = 0;
    auto start = Clock::now();
    analysis->Observed(observed, pairCounts, reference);
    timing.observedSeconds = SecondsSince(start);
    timing.observedHash = ObservedFingerprint(observed, pairCounts, reference);

    Table<double> permStats(permutations, classes, 0.0);
    std::vector<double> permX, permY;
    int target = permutations;
    start = Clock::now();
    for (int p = 0; p < target; ++p) {
        literal::PermutedPositions(ws, seed, p, permX, permY);
        analysis->Permuted(permX, permY, &permStats(p, 0));
        // The estimate rests on the first permutation alone. With observed 2 s plus 0.5 s x 1000
        // permutations against a 60 s cap and sampleSeconds of 10, the loop stops after 20. The
        // clamp keeps at least the one already run and at most all of them.
        if (p == 0) {
            const double first = SecondsSince(start);
            if (timing.observedSeconds + first * permutations > fullRunCapSeconds) {
                target = std::clamp(int(sampleSeconds / std::max(first, 1e-9)), 1, permutations);
            }
        }
    }
    timing.permutationSeconds = SecondsSince(start);
    timing.permutationsRun = target;
    timing.complete = target == permutations;
    if (timing.complete) {
        // Every class column is sorted ascending before hashing. The full hash then depends on
        // each class's set of permutation values, not on which permutation produced which.
        for (int k = 0; k < classes; ++k) {
            std::vector<double> column(permutations);
            for (int p = 0; p < permutations; ++p)
                column[p] = permStats(p, k);
            std::sort(column.begin(), column.end());
            for (int p = 0; p < permutations; ++p)
                permStats(p, k) = column[p];
        }
        timing.fullHash = FullFingerprint(timing.observedHash, permStats);
    }
    return timing;
}

} // namespace tolmara::bench
