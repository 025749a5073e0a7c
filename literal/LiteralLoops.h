#pragma once
// Every analysis run as its loop is written down, with no precomputation
// beyond what that loop itself keeps. Every pass (the observed one and each
// permutation) recomputes the spatial distance of every pair with the full
// rule (the great-circle rule with its 15-digit cut through text), tests
// every class for every pair, and gets the pair's value the way the analysis
// says: Moran and Geary terms and shared-allele weights recomputed in every
// pass, Gregorius, Nei, Fst, block and band values computed once and read
// from an N x N table. The pair values are written from the definitions, not
// taken from the engine's code. Permutations come from the engine's random
// streams, so a complete run gives the engine's numbers bit for bit: the
// tests check that, and the benchmark times these loops as its baseline.

#include "workspace/Workspace.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tolmara::literal {

class LiteralAnalysis {
  public:
    // The analysis the Workspace's data kind and AnalysisOption select, with
    // the equal-size classes of its general settings.
    static std::unique_ptr<LiteralAnalysis> For(const Workspace& workspace);
    virtual ~LiteralAnalysis() = default;

    // The observed pass: class values, pairs per class and the reference value.
    virtual void Observed(std::vector<double>& values, std::vector<double>& pairCounts,
                          double& reference) = 0;
    // One permutation pass on the permuted positions: the class values.
    // Observed must have run first.
    virtual void Permuted(const std::vector<double>& x, const std::vector<double>& y,
                          double* values) = 0;

    virtual int ClassCount() const = 0;
};

// The positions of permutation p (0-based) of a run with this seed:
// sample i stands where sample order[i] stood.
void PermutedPositions(const Workspace& workspace, std::uint64_t seed, int p,
                       std::vector<double>& x, std::vector<double>& y);

struct LiteralResult {
    std::vector<double> observed;
    std::vector<double> pairCounts;
    double reference = 0;
    Table<double> permStats; // [permutation][class], in permutation order, unsorted
};

// The whole run: the observed pass and every permutation of the settings.
LiteralResult RunLiteralAnalysis(const Workspace& workspace, std::uint64_t seed);

} // namespace tolmara::literal
