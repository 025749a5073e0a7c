// Quantitative traits: mean block (city-block per trait) distance per class.

#include "analyses/Analyses.h"

#include <cmath>

namespace tolmara {

namespace {

class BlockDistanceDistogram final : public PairMeasure {
  public:
    BlockDistanceDistogram(const DataSetFields& data, std::vector<std::size_t> traits)
        : data_(data), traits_(std::move(traits)) {}

    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        double sum = 0;
        for (std::size_t t : traits_)
            sum += std::fabs(data_.TraitValues(i, t) - data_.TraitValues(j, t));
        first = sum / static_cast<double>(traits_.size());
    }

    ClassStatistic Statistic(double pairCount, double sum, double, bool) const override {
        return ClassMean(pairCount, sum);
    }

    double ReferenceValue(const PairValues& values) const override {
        return MeanOfAllPairs(values.first);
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
