// Multilocus genotypes, option 5: the mean number of alleles (diploid) or
// haplotypes (haploid) two individuals share per selected locus.

#include "analyses/Analyses.h"
#include "analyses/GenotypeCodes.h"
#include "analyses/GenotypeMeasures.h"

namespace tolmara {

namespace {

class AllelesInCommon final : public PairMeasure {
  public:
    AllelesInCommon(const DataSetFields& data, std::vector<std::size_t> loci, bool haploid)
        : data_(data), loci_(std::move(loci)), haploid_(haploid),
          selectedLoci_(static_cast<double>(loci_.size())), codes_(data_, loci_) {}

    // The weights are whole numbers, so their sums are exact and a pair's
    // total over its loci adds up exactly as locus-by-locus additions would.
    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        if (codes_.Exact()) {
            first = codes_.SharedWeight(i, j, haploid_);
            return;
        }
        double weight = 0;
        for (std::size_t l : loci_) {
            const int shared = SharedAlleleCount(data_, i, j, l);
            weight += (haploid_ && shared == 2) ? 1 : shared;
        }
        first = weight;
    }

    ClassStatistic Statistic(double pairCount, double sum, double, bool) const override {
        if (!(pairCount > 0))
            return {0, false};
        return {sum / (pairCount * selectedLoci_), true};
    }

    double ReferenceValue(const PairValues& values) const override {
        double sum = 0;
        for (double value : values.first)
            sum += value;
        return sum / (static_cast<double>(values.first.size()) * selectedLoci_);
    }

  private:
    const DataSetFields& data_;
    std::vector<std::size_t> loci_;
    bool haploid_;
    double selectedLoci_;
    GenotypeCodes codes_;
};

} // namespace

std::unique_ptr<PairMeasure> MakeAllelesInCommonDistogram(const DataSetFields& data,
                                                          const AnalysisOptions& options) {
    return std::make_unique<AllelesInCommon>(data, SelectedIndexes(data.LocusSelected, "locus"),
                                             options.Ploidy == 1);
}

} // namespace tolmara
