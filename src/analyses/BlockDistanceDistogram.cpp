// Quantitative traits: mean block (city-block per trait) distance per class.

#include "analyses/Analyses.h"
#include "analyses/LeaveOneOutPass.h"

#include <cmath>

namespace tolmara {

namespace {

// The block distance without each selected trait: the pair's sum of
// absolute differences less that trait's, divided by the one trait fewer
// in the class and reference values (as a sum, not pair by pair).
class BlockDistanceLeaveOneOut final : public LeaveOneOutPass {
  public:
    // traitsWithout_ is the trait count less one, so with a single selected trait it is 0 and
    // ReferenceValue gives no value.
    BlockDistanceLeaveOneOut(const DataSetFields& data, const std::vector<std::size_t>& traits)
        : data_(data), traits_(traits), traitsWithout_(static_cast<double>(traits.size()) - 1) {}

    std::size_t Entries() const override { return traits_.size(); }

    // Each entry ends as the pair's sum of absolute differences over every trait but entry e. For
    // example, differences 1, 2 and 3 give 5, 4 and 3. Division by traitsWithout_ is left to
    // Statistic and ReferenceValue, once on the class sum.
    void PairValues(std::size_t i, std::size_t j, double* first, double*) const override {
        double sum = 0;
        for (std::size_t e = 0; e < traits_.size(); ++e) {
            const std::size_t t = traits_[e];
            first[e] = std::fabs(data_.TraitValues(i, t) - data_.TraitValues(j, t));
            sum += first[e];
        }
        for (std::size_t e = 0; e < traits_.size(); ++e)
            first[e] = sum - first[e];
    }

    // A single division of the class sum by traitsWithout_ turns the summed differences into the
    // mean per-trait block distance without the trait.
    ClassStatistic Statistic(std::size_t, double pairCount, double sum, double) const override {
        return ClassMean(pairCount, sum / traitsWithout_);
    }

    std::optional<double> ReferenceValue(std::size_t, double pairCount, double sum,
                                         double) const override {
        if (!(traitsWithout_ > 0))
            return std::nullopt; // no trait is left
        return sum / traitsWithout_ / pairCount;
    }

    // Scales the undivided pair values to the per-trait distance, as Statistic does with its sum.
    double MantelFactor(std::size_t) const override { return 1 / traitsWithout_; }

  private:
    const DataSetFields& data_;
    const std::vector<std::size_t>& traits_;
    double traitsWithout_;
};

class BlockDistanceDistogram final : public PairMeasure {
  public:
    BlockDistanceDistogram(const DataSetFields& data, std::vector<std::size_t> traits)
        : data_(data), traits_(std::move(traits)) {}

    // The pair value is the mean absolute difference per selected trait, so traits of any count
    // give values on one scale.
    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        double sum = 0;
        for (std::size_t t : traits_)
            sum += std::fabs(data_.TraitValues(i, t) - data_.TraitValues(j, t));
        first = sum / static_cast<double>(traits_.size());
    }

    ClassStatistic Statistic(double pairCount, double sum, double, bool) const override {
        return ClassMean(pairCount, sum);
    }

    // The reference is the mean pair value over all pairs, whichever class they fall in.
    double ReferenceValue(const PairValues& values) const override {
        return MeanOfAllPairs(values.first);
    }

    bool OffersPairBlocks() const override { return true; }
    // Gives the same mean as ReferenceValue, taken from the block totals rather than from the
    // stored pair values.
    double ReferenceOfTotals(const PairTotals& totals) const override {
        return totals.firstSum / totals.pairs;
    }

    std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const override {
        return std::make_unique<BlockDistanceLeaveOneOut>(data_, traits_);
    }

  private:
    const DataSetFields& data_;
    std::vector<std::size_t> traits_;
};

} // namespace

std::unique_ptr<PairMeasure> MakeBlockDistanceDistogram(const DataSetFields& data,
                                                        const AnalysisOptions& /*options*/) {
    return std::make_unique<BlockDistanceDistogram>(data,
                                                    SelectedIndexes(data.LocusSelected, "trait"));
}

} // namespace tolmara
