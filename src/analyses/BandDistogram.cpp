// RAPD/AFLP bands: mean band-sharing (option 1) or Tanimoto (option 2)
// distance per class. A band counts as present only when its value is 1.
// This analysis visits its pairs as i = 1..N with partners j = 1..i-1.

#include "analyses/Analyses.h"
#include "analyses/LeaveOneOutPass.h"

namespace tolmara {

namespace {

// Band sharing and the Tanimoto distance without each selected band: the
// counts of bands in both and in either are whole numbers, so taking one
// band out of them gives, bit for bit, the distance of a run without it.
class BandLeaveOneOut final : public LeaveOneOutPass {
  public:
    BandLeaveOneOut(const DataSetFields& data, const std::vector<std::size_t>& bands, bool tanimoto)
        : data_(data), bands_(bands), tanimoto_(tanimoto),
          bandsWithout_(static_cast<double>(bands.size()) - 1) {}

    std::size_t Entries() const override { return bands_.size(); }

    void PairValues(std::size_t i, std::size_t j, double* first, double* in) const override {
        double both = 0, any = 0;
        for (std::size_t e = 0; e < bands_.size(); ++e) {
            const bool inI = data_.TraitValues(i, bands_[e]) == 1;
            const bool inJ = data_.TraitValues(j, bands_[e]) == 1;
            first[e] = inI && inJ ? 1 : 0;
            in[e] = inI || inJ ? 1 : 0;
            both += first[e];
            any += in[e];
        }
        // Left out: a band in neither, in one, or in both of the two.
        const double without[3] = {Distance(both, any), Distance(both, any - 1),
                                   Distance(both - 1, any - 1)};
        for (std::size_t e = 0; e < bands_.size(); ++e)
            first[e] = without[static_cast<int>(in[e] + first[e])];
    }

    // The pass uses the second values as room for its counts; the class
    // statistic counts pairs.
    bool HasSecondValue() const override { return false; }

    ClassStatistic Statistic(std::size_t, double pairCount, double sum, double) const override {
        return ClassMean(pairCount, sum);
    }

    std::optional<double> ReferenceValue(std::size_t, double pairCount, double sum,
                                         double) const override {
        if (!(bandsWithout_ > 0))
            return std::nullopt; // no band is left
        return tanimoto_ ? sum / pairCount : 0;
    }

    double MantelFactor(std::size_t) const override { return 1; }

  private:
    // As BandDistogram::BandDistance computes it from the counts.
    double Distance(double both, double any) const {
        if (!tanimoto_)
            return 1 - both / bandsWithout_;
        if (any == 0)
            return 0;
        return 1 - both / any;
    }

    const DataSetFields& data_;
    const std::vector<std::size_t>& bands_;
    bool tanimoto_;
    double bandsWithout_;
};

class BandDistogram final : public PairMeasure {
  public:
    BandDistogram(const DataSetFields& data, std::vector<std::size_t> bands, bool tanimoto)
        : data_(data), bands_(std::move(bands)), tanimoto_(tanimoto) {}

    PairOrder Order() const override { return PairOrder::LowerRows; }
    bool RecountsPairs() const override { return true; }

    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        first = BandDistance(i, j);
    }

    ClassStatistic Statistic(double pairCount, double sum, double, bool) const override {
        return ClassMean(pairCount, sum);
    }

    // Band sharing has no reference value of its own: 0.
    double ReferenceValue(const PairValues& values) const override {
        return tanimoto_ ? MeanOfAllPairs(values.first) : 0;
    }
    double CrossingReference(const PairValues& values) const override {
        return MeanOfAllPairs(values.first);
    }

    bool OffersPairBlocks() const override { return true; }
    double ReferenceOfTotals(const PairTotals& totals) const override {
        return tanimoto_ ? totals.firstSum / totals.pairs : 0;
    }
    double CrossingReferenceOfTotals(const PairTotals& totals) const override {
        return totals.firstSum / totals.pairs;
    }

    std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const override {
        return std::make_unique<BandLeaveOneOut>(data_, bands_, tanimoto_);
    }

  private:
    double BandDistance(std::size_t i, std::size_t j) const {
        int both = 0;
        int any = 0;
        for (std::size_t b : bands_) {
            const bool inI = data_.TraitValues(i, b) == 1;
            const bool inJ = data_.TraitValues(j, b) == 1;
            both += inI && inJ;
            any += inI || inJ;
        }
        if (!tanimoto_)
            return 1 - static_cast<double>(both) / static_cast<double>(bands_.size());
        if (any == 0)
            return 0;
        return 1 - static_cast<double>(both) / static_cast<double>(any);
    }

    const DataSetFields& data_;
    std::vector<std::size_t> bands_;
    bool tanimoto_;
};

} // namespace

std::unique_ptr<PairMeasure> MakeBandSharingDistogram(const DataSetFields& data,
                                                      const AnalysisOptions& /*options*/) {
    return std::make_unique<BandDistogram>(data, SelectedIndexes(data.LocusSelected, "band"),
                                           false);
}

std::unique_ptr<PairMeasure> MakeTanimotoDistogram(const DataSetFields& data,
                                                   const AnalysisOptions& /*options*/) {
    return std::make_unique<BandDistogram>(data, SelectedIndexes(data.LocusSelected, "band"), true);
}

} // namespace tolmara
