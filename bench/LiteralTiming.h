#pragma once
// The baseline of the benchmark: the straightforward loops of every
// analysis (literal/LiteralLoops.h) timed, with fingerprints of their
// numbers so that a complete run can be checked against the engine's.

#include "workspace/Workspace.h"

#include <cstdint>

namespace tolmara::bench {

struct LiteralTiming {
    double observedSeconds = 0; // observed pass, pair recount and reference value
    int permutationsRun = 0;
    double permutationSeconds = 0; // for permutationsRun permutations
    bool complete = false;         // all permutations of the settings ran
    std::uint64_t observedHash = 0;
    std::uint64_t fullHash = 0; // with the sorted permutation values; complete runs only
};

// Runs the observed pass, then all permutations when their estimated time
// stays within fullRunCapSeconds, otherwise as many as fit in sampleSeconds
// (at least one).
LiteralTiming RunLiteralLoop(const Workspace& workspace, std::uint64_t seed,
                             double fullRunCapSeconds, double sampleSeconds);

// Fingerprints of results, bit for bit: class values, pair counts and
// reference value; and the same with the permutation table ([p][k], every
// class column sorted ascending).
std::uint64_t ObservedFingerprint(const std::vector<double>& observed,
                                  const std::vector<double>& pairCounts, double reference);
std::uint64_t FullFingerprint(std::uint64_t observedHash, const Table<double>& sortedPermStats);

} // namespace tolmara::bench
