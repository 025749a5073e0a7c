// Allele frequencies of populations: Fst per class as 1 - W/B from the
// summed within (W) and between (B) population gene diversities of the
// pairs in the class, and the Fst of the whole data set as reference.

#include "analyses/Analyses.h"

namespace tolmara {

namespace {

class FstDistogram final : public PairMeasure {
  public:
    FstDistogram(const DataSetFields& data, std::vector<std::size_t> loci)
        : data_(data), loci_(std::move(loci)) {
        const std::size_t n = static_cast<std::size_t>(data.SampleCount);
        withinSum_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (std::size_t l : loci_)
                sum += WithinDiversity(i, l);
            withinSum_[i] = sum;
        }
    }

    bool HasSecondValue() const override { return true; }

    void PairValue(std::size_t i, std::size_t j, double& within, double& between) const override {
        within = (withinSum_[i] + withinSum_[j]) / 2;
        double sum = 0;
        for (std::size_t l : loci_)
            sum += BetweenDiversity(i, j, l);
        between = sum;
    }

    void InspectPairValues(PairValues& values) override { reference_ = DataSetFst(values); }

    ClassStatistic Statistic(double pairCount, double withinSum, double betweenSum,
                             bool) const override {
        if (!(pairCount > 0) || betweenSum == 0)
            return {0, false};
        return {1 - withinSum / betweenSum, true};
    }

    double ReferenceValue(const PairValues&) const override { return reference_; }
    // The Fst of the whole data set, whatever pairs a cap leaves out.
    double ReferenceOfTotals(const PairTotals&) const override { return reference_; }
    // Fst is a ratio of class sums, not a mean of pair terms.
    std::optional<double> MantelFactor() const override { return std::nullopt; }
    bool TakesPairWeights() const override { return false; }

  private:
    double WithinDiversity(std::size_t i, std::size_t l) const {
        const double* x = data_.AlleleFreq.profile(i, l);
        double sum = 0;
        for (int a = 0; a < data_.AlleleCount[l]; ++a)
            sum += x[a] * x[a];
        return 1 - sum;
    }

    double BetweenDiversity(std::size_t i, std::size_t j, std::size_t l) const {
        const double* x = data_.AlleleFreq.profile(i, l);
        const double* y = data_.AlleleFreq.profile(j, l);
        double sum = 0;
        for (int a = 0; a < data_.AlleleCount[l]; ++a)
            sum += x[a] * y[a];
        return 1 - sum;
    }

    // 1 - Hw/Hb: Hw the mean within diversity per locus of the populations,
    // Hb the mean between diversity per locus of all pairs, visited as
    // i = 1..N with partners j = 1..i-1.
    double DataSetFst(const PairValues& values) const {
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        const double selected = static_cast<double>(loci_.size());
        double within = 0;
        for (std::size_t i = 0; i < n; ++i)
            within += withinSum_[i] / selected;
        const double hw = within / static_cast<double>(n);
        double between = 0;
        double pairs = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                // B is symmetric bit for bit: x*y and y*x are the same product.
                between += values.second[PairIndex(values.order, n, j, i)] / selected;
                pairs += 1;
            }
        }
        const double hb = between / pairs;
        if (hb == 0) {
            throw AnalysisRefusal(
                "The between-population gene diversity of the whole data set is 0 "
                "(every population fixed for the same alleles at the selected "
                "loci), so Fst has no value.");
        }
        return 1 - hw / hb;
    }

    const DataSetFields& data_;
    std::vector<std::size_t> loci_;
    std::vector<double> withinSum_; // sum over selected loci of h_i(l)
    double reference_ = 0;
};

} // namespace

std::unique_ptr<PairMeasure> MakeFstDistogram(const DataSetFields& data,
                                              const AnalysisOptions& /*options*/) {
    return std::make_unique<FstDistogram>(data, SelectedIndexes(data.LocusSelected, "locus"));
}

} // namespace tolmara
