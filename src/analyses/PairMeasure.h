#pragma once
// What an analysis contributes to a run on the shared engine: its pair
// values (position-independent), its class statistic from the class sums,
// and its reference value. Each analysis is one small class built from the
// loaded data set; it checks at construction that its statistic is defined
// on that data and throws AnalysisRefusal with the way out when not.

#include "analyses/AnalysisRefusal.h"
#include "permutation/PairBlockEngine.h"
#include "permutation/PermutationEngine.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolmara {

class LeaveOneOutPass;

// What the pair-block mode knows of all pairs: sums over each block's
// pairs, added in block order. The reference values and the left-out pairs
// of the analyses offered in that mode come from them.
struct PairTotals {
    double pairs = 0;
    double firstSum = 0;
    double counted = 0;         // pairs whose second value is not 0 (with second values)
    double countedFirstSum = 0; // their first values
};
PairTotals TotalsOfPairs(const PairValues& values);
// The same over the pairs (i, j) of rows rowBegin .. rowEnd - 1 of the pair
// order of `n` samples (the values hold those rows) for which
// `beyondCap(i, j)` is false: a cap leaves the rest out of every statistic.
template <class BeyondCap>
PairTotals TotalsWithinCap(const PairValues& values, std::size_t n, std::size_t rowBegin,
                           std::size_t rowEnd, const BeyondCap& beyondCap);
void AddPairTotals(PairTotals& total, const PairTotals& part);

struct ClassStatistic {
    double value = 0;
    bool defined = true; // false: no value; value is 0 then
};

// What the summary of fine-scale spatial genetic structure names about a
// kinship coefficient.
struct KinshipDescription {
    std::string estimator;
    std::string biasTerm;
    std::vector<std::string> lociUsed;
    std::vector<std::string> lociMonomorphic;
};

// What the outputs of Smouse & Peakall's r name beyond the class values:
// the distance rule, the interpolated cells, the individuals untyped
// everywhere, and whether r is given corrected by 1/(n - 1).
struct AutocorrelationDescription {
    long long interpolatedCells = 0;
    std::vector<std::string> untypedIndividuals;
    bool geneticVariation = true;
    bool corrected = false;
    double expected = 0; // E = -1/(n - 1) of r as defined
};

class PairMeasure {
  public:
    virtual ~PairMeasure() = default;

    virtual PairOrder Order() const { return PairOrder::UpperRows; }
    // Work done once before the pair values, over all pairs at once (e.g.
    // counts that are cheaper in tiles of pairs than pair by pair); false
    // when cancelled.
    virtual bool PreparePairValues(int /*threads*/, const std::atomic<bool>& /*cancel*/) {
        return true;
    }
    // Memory that work takes beyond the pair values, in bytes.
    virtual std::uint64_t WorkingBytes() const { return 0; }
    virtual bool HasSecondValue() const { return false; }
    // The pair values of samples i and j (0-based); called from several
    // threads at once.
    virtual void PairValue(std::size_t i, std::size_t j, double& first, double& second) const = 0;
    // Called once after all pair values are known: lets an analysis check
    // them (and switch to a second value) before any class is summed.
    virtual void InspectPairValues(PairValues& /*values*/) {}
    // Statistic of a class from its pair count and sums; `permuted` tells
    // the permutation passes from the observed one.
    virtual ClassStatistic Statistic(double pairCount, double firstSum, double secondSum,
                                     bool permuted) const = 0;
    // The reference value over all pairs of the run (no cap, or none
    // beyond it); ReferenceOfTotals gives it over the pairs within a cap.
    virtual double ReferenceValue(const PairValues& values) const = 0;
    // What the user should know about the data of a finished run, one text
    // each (e.g. a code the measure does not count).
    virtual std::vector<std::string> Warnings() const { return {}; }
    // The value the class values cross where spatial structure fades; the
    // reference value unless the report's reference is not that value.
    virtual double CrossingReference(const PairValues& values) const {
        return ReferenceValue(values);
    }
    // The Mantel test's pair value is this factor times the first pair value:
    // the pair term whose mean over a class is the class value. Null for a
    // statistic that is not a mean of pair terms. A measure with a second
    // value that counts the pair (0: no value) leaves such pairs out.
    virtual std::optional<double> MantelFactor() const { return 1.0; }
    // Whether the class value stays meaningful with every pair term and
    // every count of pairs multiplied by a weight of the pair (the bearing
    // weights of a directional analysis): true for a ratio of sums over the
    // pairs (a mean, Moran's I, Geary's c, a covariance ratio), false for a
    // statistic of the class as a whole.
    virtual bool TakesPairWeights() const { return true; }
    // Whether a pair value grows with likeness (the class values then start
    // above the reference and fall), rather than with distance.
    virtual bool SimilarityLike() const { return false; }
    // Pairs that have no value and were left out of every mean.
    virtual long long LeftOutPairs() const { return 0; }
    // For a kinship coefficient, what its summary (F1, b, Sp) names; null
    // for every other measure, which has no such summary.
    virtual std::optional<KinshipDescription> Kinship() const { return std::nullopt; }
    // For Smouse & Peakall's r, what its outputs name; null for every other
    // measure.
    virtual std::optional<AutocorrelationDescription> Autocorrelation() const {
        return std::nullopt;
    }
    // Genotypes whose missing alleles were filled with the locus mean; null
    // when the analysis does not fill.
    virtual std::optional<long long> FilledGenotypes() const { return std::nullopt; }
    // Whether the analysis recounts the pairs per class of the settings.
    virtual bool RecountsPairs() const { return false; }
    // The analyses without each selected entry in one pass over the pairs,
    // for the jackknife; null when the measure does not offer it (the
    // jackknife then runs the analysis once per entry left out). Valid while
    // this analysis is.
    virtual std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const;

    // The pair-block mode, where no process holds every pair value. An
    // analysis offered there checks each block's values on their own
    // (InspectPairValues is not called), learns the totals of all pairs
    // before any statistic, and takes its reference values from them.
    virtual bool OffersPairBlocks() const { return false; }
    // PreparePairValues for the rows of one block, before its pair values
    // (PreparePairValues is not called in that mode).
    virtual bool PreparePairBlock(const PairBlock& /*rows*/, int /*threads*/,
                                  const std::atomic<bool>& /*cancel*/) {
        return true;
    }
    virtual void InspectPairBlock(const HeldBlock& /*block*/) {}
    // The totals of the pairs of the analysis: all pairs, or those within
    // the cap when a cap leaves some out (then also outside that mode; the
    // second values then count the pairs when the analysis kept them).
    virtual void TakePairTotals(const PairTotals& /*totals*/) {}
    // The reference value from those totals; every analysis gives it.
    virtual double ReferenceOfTotals(const PairTotals& totals) const;
    virtual double CrossingReferenceOfTotals(const PairTotals& totals) const {
        return ReferenceOfTotals(totals);
    }
};

template <class BeyondCap>
PairTotals TotalsWithinCap(const PairValues& values, std::size_t n, std::size_t rowBegin,
                           std::size_t rowEnd, const BeyondCap& beyondCap) {
    PairTotals totals;
    std::size_t p = 0;
    for (std::size_t i = rowBegin; i < rowEnd; ++i) {
        const auto [jBegin, jEnd] = PairRowPartners(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++p) {
            if (beyondCap(i, j))
                continue;
            totals.pairs += 1;
            totals.firstSum += values.first[p];
            if (values.HasSecond() && values.second[p] != 0) {
                totals.counted += 1;
                totals.countedFirstSum += values.first[p];
            }
        }
    }
    return totals;
}

// The reference value and the crossing level of a run: over all pairs, or
// over the pairs within the cap when `cap` (may be null) leaves some out.
// Gives the analysis the totals of those pairs (TakePairTotals) then. A
// pair in a class of `classes` (built with `cap`) is within the cap; only
// the others are classified again.
struct RunReferences {
    double reference = 0;
    double crossing = 0;
};
RunReferences ReferencesWithinCap(PairMeasure& measure, const PairValues& values,
                                  const PositionPairClasses& classes,
                                  const PairDistances& distances, const DistanceClassifier* cap);

// The class values of one pass from its sums (index 0 of the sums and
// counts is the no-class slot); `noValue` (may be null) receives 1 for a
// class without a value.
void ClassStatistics(const PairMeasure& measure, const std::vector<double>& pairCounts,
                     const ClassSums& sums, bool permuted, double* values, std::uint8_t* noValue);

// Mean of the pair values of a class; 0 and undefined without pairs.
ClassStatistic ClassMean(double pairCount, double sum);

// Mean of all pair values in the pair order, divided by the pair count.
double MeanOfAllPairs(const std::vector<double>& values);

// Pairwise deletion: the second value is 1 for a pair with a value and 0 for
// a pair left out. Returns the number left out; frees the second values when
// none is (the pair count then divides) and refuses the run with
// `noPairMessage` when every pair is.
long long CountLeftOutPairs(PairValues& values, const char* noPairMessage);
inline constexpr const char* kNoTypedLocusForDistance =
    "No pair of individuals has a selected locus typed in both (missing alleles -1 everywhere); "
    "no genetic distance can be computed.";

// Mean of the first values of the pairs with a value (of all pairs once the
// second values are freed), in the pair order.
double MeanOfCountedPairs(const PairValues& values);

// The pair-block forms of CountLeftOutPairs and MeanOfCountedPairs; the
// totals of a measure without second values count every pair.
long long LeftOutOfTotals(const PairTotals& totals, const char* noPairMessage);
double MeanOfCountedTotals(const PairTotals& totals, long long leftOut);

// Indexes of the selected loci, traits or bands; refuses a data set without
// any, and an empty selection (WayOut::SelectEntry). `what` is "locus",
// "trait" or "band".
std::vector<std::size_t> SelectedIndexes(const std::vector<int>& selected, const char* what);

// "loci", "traits", "bands" for "locus", "trait", "band".
std::string EntryPlural(std::string_view what);

} // namespace tolmara
