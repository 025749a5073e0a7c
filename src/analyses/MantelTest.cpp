/*
 * Computes the run's Mantel test over precomputed pair values. The constructor only stores
 * references and the measure's factor. BuildDistances must run before PermutedSums or
 * PermutedCross: it fills the matrix of position distances, lists the pairs that drop out and
 * fixes the sums no permutation changes. Observed works directly from the pair values and
 * PairDistances, using two-pass centred sums. For each permutation, the engine's cross sum is
 * combined with the fixed sums, and only the dropped pairs are corrected under the dealt order.
 */
#include "analyses/MantelTest.h"

#include "base/WorkerPool.h"
#include "permutation/ShufflePositions.h"
#include "spatial/SpatialDistance.h"

#include <cmath>

namespace tolmara {

namespace {

// Visits pairs in the storage order of the pair values, with index counting them from 0. For n =
// 3, UpperRows gives (0,1), (0,2), (1,2) and lower rows give (1,0), (2,0), (2,1).
template <class Visit> void ForEachPair(PairOrder order, std::size_t n, Visit visit) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t jBegin = order == PairOrder::UpperRows ? i + 1 : 0;
        const std::size_t jEnd = order == PairOrder::UpperRows ? n : i;
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index)
            visit(i, j, index);
    }
}

} // namespace

// factor_ is unset when the measure gives no Mantel factor, which makes Defined false. n_ is the
// count of positions in the distances.
MantelTest::MantelTest(const PairMeasure& measure, const PairValues& values,
                       const PairDistances& distances, bool logDistance,
                       const DistanceClassifier* cap,
                       std::optional<std::pair<double, double>> window)
    : values_(values), pairDistances_(distances), log_(logDistance), cap_(cap), window_(window),
      factor_(measure.MantelFactor()), n_(distances.size()),
      ratioName_(measure.Autocorrelation() ? "Smouse & Peakall's r" : "Fst") {}

bool MantelTest::BeyondCap(std::size_t a, std::size_t b) const {
    return cap_ && pairDistances_.ClassOf(*cap_, a, b) == cap_->BeyondCapSlot();
}

bool MantelTest::PairHasValue(std::size_t index) const {
    return !values_.HasSecond() || values_.second[index] != 0;
}

double MantelTest::PairDistance(std::size_t a, std::size_t b) const {
    return pairDistances_.Exact(a, b);
}

bool MantelTest::BuildDistances(int threads, const std::atomic<bool>& cancel) {
    if (!Defined())
        return true;
    distances_.assign(n_ * n_, 0.0);
    // A pair left out is marked NaN here, listed below and then set to 0,
    // so it adds nothing to any sum.
    const bool done = ForEachIndex(n_, threads, cancel, [&](std::size_t a) {
        // Each a writes row a right of the diagonal and the mirrored column entries, elements no
        // other a touches; the diagonal stays 0.
        for (std::size_t b = a + 1; b < n_; ++b) {
            const double d = PairDistance(a, b);
            // A pair is left out when it is beyond the cap, at a non-positive distance under the
            // logarithm, or outside the window.
            const bool leftOut = BeyondCap(a, b) || (log_ && !(d > 0)) || !InWindow(d);
            const double x = leftOut ? std::nan("") : log_ ? std::log(d) : d;
            distances_[a * n_ + b] = x;
            distances_[b * n_ + a] = x;
        }
    });
    if (!done)
        return false;
    // This serial scan records left-out pairs in row order, whatever the threads did, and zeroes
    // them.
    for (std::size_t a = 0; a < n_; ++a) {
        for (std::size_t b = a + 1; b < n_; ++b) {
            if (!std::isnan(distances_[a * n_ + b]))
                continue;
            positionPairsWithout_.emplace_back(a, b);
            distances_[a * n_ + b] = distances_[b * n_ + a] = 0;
        }
    }
    // The sums that do not change when positions are dealt out again: the
    // pair values over the pairs that have one, the distances over all
    // position pairs (those left out are 0 here).
    allPairs_ = {};
    const double factor = *factor_;
    // Distance sums run over every position pair, since each is dealt some sample pair. Value sums
    // run only over sample pairs with a value, which no permutation changes.
    ForEachPair(values_.order, n_, [&](std::size_t i, std::size_t j, std::size_t index) {
        const double x = distances_[i * n_ + j];
        allPairs_.distance += x;
        allPairs_.distanceSquares += x * x;
        if (!PairHasValue(index)) {
            // These sample pairs lack a value under every permutation, so PermutedSums removes the
            // distance they are dealt each time.
            samplePairsWithout_.emplace_back(i, j);
            return;
        }
        const double v = factor * values_.first[index];
        allPairs_.count += 1;
        allPairs_.value += v;
        allPairs_.valueSquares += v * v;
    });
    return true;
}

MantelResults MantelTest::Observed() const {
    MantelResults result;
    result.Run = true;
    result.LogDistance = log_;
    if (!Defined()) {
        result.Note =
            ratioName_ + " is a ratio of class sums, not a mean of pair values: no Mantel test.";
        return result;
    }
    const double factor = *factor_;
    // Two passes over the pairs, for the sums of deviations from the means.
    CentredMantelSumsBuilder linear;
    CentredMantelSumsBuilder logarithmic;
    long long atZero = 0;
    // The first pass feeds the means and the second the deviations from them. Both skip pairs
    // without a value and pairs beyond the cap.
    for (const bool deviations : {false, true}) {
        ForEachPair(values_.order, n_, [&](std::size_t i, std::size_t j, std::size_t index) {
            if (!PairHasValue(index) || BeyondCap(i, j))
                return;
            const double v = factor * values_.first[index];
            const double d = PairDistance(i, j);
            const bool inside = InWindow(d);
            if (!deviations) {
                if (inside)
                    linear.AddToMeans(v, d);
                // atZero counts pairs at distance 0 or less, whatever the window; it is reported
                // only under the logarithm.
                if (!(d > 0))
                    ++atZero;
                else if (inside)
                    logarithmic.AddToMeans(v, std::log(d));
                return;
            }
            if (inside)
                linear.AddDeviations(v, d);
            if (d > 0 && inside)
                logarithmic.AddDeviations(v, std::log(d));
        });
    }
    const CentredMantelSums linearSums = linear.Sums();
    const CentredMantelSums logarithmicSums = logarithmic.Sums();
    // r is taken on the chosen scale, while both slopes are reported.
    const CentredMantelSums& tested = log_ ? logarithmicSums : linearSums;
    result.R = MantelCorrelation(tested);
    result.Slope = MantelSlope(linearSums);
    result.SlopeLog = MantelSlope(logarithmicSums);
    result.Pairs = static_cast<long long>(tested.count);
    result.ZeroDistancePairs = log_ ? atZero : 0;
    if (!result.R)
        result.Note = "r is not defined: the pair values or the distances do not vary.";
    return result;
}

double MantelTest::PermutedR(std::uint64_t seed, int p, double cross) const {
    const std::optional<double> r = MantelCorrelation(PermutedSums(seed, p, cross));
    // An undefined r is passed on as NaN.
    return r ? *r : std::nan("");
}

MantelSums MantelTest::PermutedSums(std::uint64_t seed, int p, double cross) const {
    const double factor = *factor_;
    MantelSums sums = allPairs_;
    sums.cross = cross;
    // Without dropped pairs, the fixed sums plus the cross sum are already the permutation's sums.
    if (!samplePairsWithout_.empty() || !positionPairsWithout_.empty()) {
        // Sample i stands at position order[i]; the few pairs that drop out
        // are taken back out of the fixed sums.
        const std::vector<std::uint32_t> order =
            PermutationOfRun(seed, static_cast<std::uint64_t>(p) + 1, n_);
        for (const auto& [i, j] : samplePairsWithout_) {
            const double x = distances_[order[i] * n_ + order[j]];
            sums.distance -= x;
            sums.distanceSquares -= x * x;
            // The engine's cross sum covers every pair. Here a valueless pair's unscaled value
            // times its dealt distance is taken back out, and the factor is applied at the end.
            sums.cross -= values_.first[PairIndex(values_.order, n_, i, j)] * x;
        }
        if (!positionPairsWithout_.empty()) {
            // sampleAt inverts order: position a holds sample sampleAt[a].
            std::vector<std::uint32_t> sampleAt(n_);
            for (std::size_t i = 0; i < n_; ++i)
                sampleAt[order[i]] = static_cast<std::uint32_t>(i);
            for (const auto& [a, b] : positionPairsWithout_) {
                std::size_t i = sampleAt[a], j = sampleAt[b];
                // Puts i and j in storage order, i < j for UpperRows and i > j otherwise, before
                // the pair is looked up.
                if ((values_.order == PairOrder::UpperRows) != (i < j))
                    std::swap(i, j);
                const std::size_t index = PairIndex(values_.order, n_, i, j);
                // A sample pair without a value was never in the fixed count or value sums.
                if (!PairHasValue(index))
                    continue;
                const double v = factor * values_.first[index];
                // A left-out position pair has distance 0, so it added nothing to the distance or
                // cross sums. Only the value side of the sample pair dealt there is removed.
                sums.count -= 1;
                sums.value -= v;
                sums.valueSquares -= v * v;
            }
        }
    }
    // The cross sum was built from unscaled values, so it is scaled once here.
    sums.cross *= factor;
    return sums;
}

double MantelTest::PermutedCross(std::uint64_t seed, int p) const {
    // The same run number as PermutedSums, so both see the same deal of positions.
    const std::vector<std::uint32_t> order =
        PermutationOfRun(seed, static_cast<std::uint64_t>(p) + 1, n_);
    double cross = 0;
    // Sums over every pair, including those without a value, which is the cross sum PermutedSums
    // expects to correct.
    ForEachPair(values_.order, n_, [&](std::size_t i, std::size_t j, std::size_t index) {
        cross += values_.first[index] * distances_[order[i] * n_ + order[j]];
    });
    return cross;
}

} // namespace tolmara
