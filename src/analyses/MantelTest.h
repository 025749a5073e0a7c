#pragma once
// The Mantel test of a run: the correlation between the analysis's pair
// values (scaled to the term whose class mean is the class value) and the
// spatial distance of the pairs, or its logarithm. The permutation engine
// adds one cross sum per permutation (pair value times the distance of the
// position pair it is dealt); everything else is fixed or comes from the
// few pairs that drop out (a pair without a value, a position pair at
// distance 0 under the logarithm, a position pair beyond the distance
// cap), so a permutation costs one multiply-add per pair more.

#include "analyses/PairMeasure.h"
#include "inference/MantelStatistic.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolmara {

class MantelTest {
  public:
    // `cap` (null without a cap) tells the position pairs beyond the cap,
    // which are not analysed; `window` (unset: none) the distances [low,
    // high] the statistic is taken over.
    // `distances` must outlive the test.
    MantelTest(const PairMeasure& measure, const PairValues& values, const PairDistances& distances,
               bool logDistance, const DistanceClassifier* cap,
               std::optional<std::pair<double, double>> window = std::nullopt);

    // False for a statistic that is not a mean of pair terms (Fst).
    bool Defined() const { return factor_.has_value(); }

    // The distances of every position pair, row a holding (a, 0..n-1); 0
    // where a pair is left out. Filled on several threads; false when
    // cancelled.
    bool BuildDistances(int threads, const std::atomic<bool>& cancel);
    const double* Distances() const { return distances_.data(); }

    // r, slopes, pairs and note of the observed arrangement, by a plain loop
    // over the pairs.
    MantelResults Observed() const;

    // r of permutation p (0-based) from the engine's cross sum of the first
    // pair values times the dealt distances.
    double PermutedR(std::uint64_t seed, int p, double cross) const;
    // The six sums of permutation p (0-based) from its cross sum.
    MantelSums PermutedSums(std::uint64_t seed, int p, double cross) const;
    // The cross sum of permutation p by a plain loop over the pairs, for a
    // pass whose engine summed other distances.
    double PermutedCross(std::uint64_t seed, int p) const;

    // Bytes the distances take for n samples.
    static std::uint64_t BytesNeeded(std::uint64_t n) { return n * n * sizeof(double); }

  private:
    bool PairHasValue(std::size_t index) const;
    double PairDistance(std::size_t a, std::size_t b) const;
    bool BeyondCap(std::size_t a, std::size_t b) const;
    bool InWindow(double d) const {
        return !window_ || (d >= window_->first && d <= window_->second);
    }

    const PairValues& values_;
    const PairDistances& pairDistances_;
    bool log_;
    const DistanceClassifier* cap_;
    std::optional<std::pair<double, double>> window_;
    std::optional<double> factor_;
    std::size_t n_;
    std::vector<double> distances_;
    // Pairs that drop out: sample pairs without a value (fixed), position
    // pairs at distance 0 under the logarithm or beyond the cap (dealt to
    // other samples).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> samplePairsWithout_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> positionPairsWithout_;
    MantelSums allPairs_;   // over sample pairs with a value, distances of all position pairs
    std::string ratioName_; // the ratio of class sums named when there is no test
};

} // namespace tolmara
