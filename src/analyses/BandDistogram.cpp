// RAPD/AFLP bands: mean band-sharing (option 1) or Tanimoto (option 2)
// distance per class. A band counts as present only when its value is 1.
// This analysis visits its pairs as i = 1..N with partners j = 1..i-1.

#include "analyses/Analyses.h"

namespace tolmara {

namespace {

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
