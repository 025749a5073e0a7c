#pragma once
// The summary of fine-scale spatial genetic structure of a kinship run: F1
// (the mean kinship of class 1), the least-squares slope b of the pairwise
// kinship on ln distance, and Sp = -b / (1 - F1) (Vekemans & Hardy 2004),
// observed and under every permutation of the run's test. The slope comes
// from the Mantel test's sums on ln distance within the regression range:
// a permutation adds one cross sum, which the engine computes when its
// cross distances are these (no Mantel test of another kind in the run),
// and a plain loop over the pairs otherwise. F1 of a permutation is the
// class-1 statistic of its class sums, so b, F1 and Sp move with the very
// permutations that test the classes.

#include "analyses/MantelTest.h"
#include "analyses/PairMeasure.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tolmara {

// Sp from b and F1: null when either is, or when 1 - F1 is not above 0.
std::optional<double> SpOf(std::optional<double> b, std::optional<double> f1);

class FsgsTest {
  public:
    // `measure`, `values` and `distances` must outlive the test; `cap` is
    // null without a distance cap; `pairCounts` are the observed pass's
    // (index 0 = no class).
    FsgsTest(const PairMeasure& measure, const PairValues& values, const PairDistances& distances,
             const DistanceClassifier* cap, std::optional<std::pair<double, double>> range,
             std::vector<double> pairCounts);

    // The ln distances of every position pair; false when cancelled.
    bool Build(int threads, const std::atomic<bool>& cancel);
    const double* Distances() const { return regression_.Distances(); }

    // The observed summary of a run whose class values are in `results`.
    FsgsResults Observed(const KinshipDescription& kinship, const Results& results,
                         const ObservedPass& observed) const;

    // b and Sp (NaN where undefined) of permutation p from its class sums
    // and its cross sum over Distances(), or, without that, a cross sum
    // taken here.
    std::pair<double, double> Permuted(std::uint64_t seed, int p, const ClassSums& sums,
                                       std::optional<double> cross) const;

  private:
    const PairMeasure& measure_;
    const PairValues& values_;
    const PairDistances& distances_;
    const DistanceClassifier* cap_;
    std::optional<std::pair<double, double>> range_;
    std::vector<double> pairCounts_;
    MantelTest regression_;
};

} // namespace tolmara
