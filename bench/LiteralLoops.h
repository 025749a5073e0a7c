#pragma once
// The baseline of the benchmark: every analysis run as its loop is written
// down, with no precomputation beyond what that loop itself keeps. Every
// pass (the observed one and each permutation) recomputes the spatial
// distance of every pair with the full rule (the great-circle rule with its
// 15-digit cut through text), tests every class for every pair, and gets
// the pair's value the way the analysis says: Moran and Geary terms and
// shared-allele weights recomputed in every pass, Gregorius, Nei, Fst,
// block and band values computed once and read from an N x N table.
// Permutations come from the engine's random streams, so a complete run
// gives the engine's numbers and can be checked against them.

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
