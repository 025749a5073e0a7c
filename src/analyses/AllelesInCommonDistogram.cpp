// Multilocus genotypes, option 5: the mean number of alleles (diploid) or
// haplotypes (haploid) two individuals share per selected locus.

#include "analyses/Analyses.h"
#include "analyses/GenotypeCodes.h"
#include "analyses/GenotypeMeasures.h"
#include "analyses/LeaveOneOutPass.h"

namespace tolmara {

namespace {

// Message handed to CountLeftOutPairs and LeftOutOfTotals by the pairwise-deletion measure when it
// counts the pairs that have no locus typed in both individuals.
constexpr const char* kNoTypedLocusForAlleles =
    "No pair of individuals has a selected locus typed in both (missing alleles -1 everywhere); "
    "no alleles in common can be computed.";

// The alleles in common without each selected locus: the weights are whole
// numbers, so the total less one locus's weight is exactly the weight of a
// run without it.
class AllelesInCommonLeaveOneOut final : public LeaveOneOutPass {
  public:
    // lociWithout_ is the divisor of every leave-one-out mean: with 5 selected loci, each entry
    // averages over the 4 loci that remain.
    AllelesInCommonLeaveOneOut(const GenotypeCodes& codes, std::size_t loci, bool haploid)
        : codes_(codes), loci_(loci), haploid_(haploid),
          lociWithout_(static_cast<double>(loci) - 1) {}

    std::size_t Entries() const override { return loci_; }

    // Fills `first` with the pair's weight at each locus, sums those weights, then replaces each
    // entry with the total less that locus; `first` must hold Entries() values. Example: weights
    // {2, 1, 0} give total 3 and entries {1, 2, 3}.
    void PairValues(std::size_t i, std::size_t j, double* first, double*) const override {
        codes_.SharedWeightPerLocus(i, j, haploid_, first);
        double weight = 0;
        for (std::size_t l = 0; l < loci_; ++l)
            weight += first[l];
        for (std::size_t e = 0; e < loci_; ++e)
            first[e] = weight - first[e];
    }

    // Mean shared weight per pair per remaining locus; e.g. 10 pairs, sum 60 and 4 loci left give
    // 1.5. A class with no pairs has no value.
    ClassStatistic Statistic(std::size_t, double pairCount, double sum, double) const override {
        if (!(pairCount > 0))
            return {0, false};
        return {sum / (pairCount * lociWithout_), true};
    }

    std::optional<double> ReferenceValue(std::size_t, double pairCount, double sum,
                                         double) const override {
        // With one selected locus, lociWithout_ is 0 and no reference exists.
        if (!(lociWithout_ > 0))
            return std::nullopt; // no locus is left
        return sum / (pairCount * lociWithout_);
    }

    // Turns a pair's total over the remaining loci into its per-locus mean, the same divisor that
    // Statistic uses.
    double MantelFactor(std::size_t) const override { return 1 / lociWithout_; }

  private:
    const GenotypeCodes& codes_;
    std::size_t loci_;
    bool haploid_;
    double lociWithout_;
};

class AllelesInCommon final : public PairMeasure {
  public:
    // codes_ is built from the members data_ and loci_, not from the moved-from parameter, so the
    // declaration order (data_, loci_, haploid_, selectedLoci_, codes_) must stay as it is.
    AllelesInCommon(const DataSetFields& data, std::vector<std::size_t> loci, bool haploid)
        : data_(data), loci_(std::move(loci)), haploid_(haploid),
          selectedLoci_(static_cast<double>(loci_.size())), codes_(data_, loci_) {
        NoteMissingAlleles();
    }

    // Stored results count the missing code -1 as an allele two individuals
    // can share; that stays, but the user is told when it happens.
    std::vector<std::string> Warnings() const override { return warnings_; }

    // The weights are whole numbers, so their sums are exact and a pair's
    // total over its loci adds up exactly as locus-by-locus additions would.
    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        // Exact codes give the pair's total weight directly; otherwise each locus is counted
        // through SharedAlleleCount. In haploid runs a count of 2 is weighed as 1, while diploid
        // runs keep it as 2.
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

    // Mean per pair and per selected locus; e.g. 4 pairs with sum 12 over 3 loci give 1.0.
    ClassStatistic Statistic(double pairCount, double sum, double, bool) const override {
        if (!(pairCount > 0))
            return {0, false};
        return {sum / (pairCount * selectedLoci_), true};
    }

    bool SimilarityLike() const override { return true; }
    // Scales a pair's total weight to a per-locus mean, as Statistic does.
    std::optional<double> MantelFactor() const override { return 1 / selectedLoci_; }

    double ReferenceValue(const PairValues& values) const override {
        double sum = 0;
        for (double value : values.first)
            sum += value;
        return sum / (static_cast<double>(values.first.size()) * selectedLoci_);
    }

    bool OffersPairBlocks() const override { return true; }
    // The reference computed from block-accumulated totals instead of the full list of pair
    // values, giving the same mean.
    double ReferenceOfTotals(const PairTotals& totals) const override {
        return totals.firstSum / (totals.pairs * selectedLoci_);
    }

    std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const override {
        // The leave-one-out pass reads per-locus weights from codes_, so it is offered only when
        // those codes are exact.
        if (!codes_.Exact())
            return nullptr;
        return std::make_unique<AllelesInCommonLeaveOneOut>(codes_, loci_.size(), haploid_);
    }

  private:
    // Counts, per selected locus, the individuals with either allele missing, and gathers every
    // affected locus into one warning. Loci are numbered from 1 and named, e.g. "locus 3 (name) in
    // 2 individuals". When no allele is missing, no warning is added.
    void NoteMissingAlleles() {
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        std::string found;
        int count = 0;
        for (std::size_t l : loci_) {
            int individuals = 0;
            for (std::size_t i = 0; i < n; ++i) {
                individuals +=
                    data_.Allele1(i, l) == kMissingAllele || data_.Allele2(i, l) == kMissingAllele;
            }
            if (individuals == 0)
                continue;
            found += std::string(count == 0 ? "" : ", ") + std::to_string(l + 1) + " (" +
                     data_.LocusNames[l] + ") in " + std::to_string(individuals) +
                     (individuals == 1 ? " individual" : " individuals");
            ++count;
        }
        if (count > 0) {
            warnings_.push_back("Missing alleles (-1) at " +
                                std::string(count == 1 ? "locus " : "loci ") + found +
                                ": alleles in common compares the missing code like any allele, "
                                "so two individuals missing at a locus count as sharing it.");
        }
    }

    const DataSetFields& data_;
    std::vector<std::size_t> loci_;
    bool haploid_;
    double selectedLoci_;
    GenotypeCodes codes_;
    std::vector<std::string> warnings_;
};

// Alleles in common with pairwise deletion: a pair's value is its mean
// weight over the loci typed in both individuals (no missing allele in
// either), as the Gregorius distance is; a pair with no such locus has no
// value and is left out of its class mean and of the reference value.
class AllelesInCommonOverTypedLoci final : public PairMeasure {
  public:
    AllelesInCommonOverTypedLoci(const DataSetFields& data, std::vector<std::size_t> loci,
                                 bool haploid)
        : data_(data), loci_(std::move(loci)), haploid_(haploid) {}

    bool HasSecondValue() const override { return true; }
    bool RecountsPairs() const override { return true; }

    // Pairwise deletion: a locus is skipped when any of the four alleles is missing. `first` is
    // the mean weight over the remaining loci and `second` flags whether the pair counts. Example:
    // 3 loci, one of them skipped, weights 2 and 1 give first 1.5 and second 1.
    void PairValue(std::size_t i, std::size_t j, double& first, double& second) const override {
        double weight = 0;
        int typedLoci = 0;
        for (std::size_t l : loci_) {
            if (data_.Allele1(i, l) == kMissingAllele || data_.Allele2(i, l) == kMissingAllele ||
                data_.Allele1(j, l) == kMissingAllele || data_.Allele2(j, l) == kMissingAllele)
                continue;
            const int shared = SharedAlleleCount(data_, i, j, l);
            weight += (haploid_ && shared == 2) ? 1 : shared;
            ++typedLoci;
        }
        first = typedLoci > 0 ? weight / typedLoci : 0;
        second = typedLoci > 0 ? 1 : 0;
    }

    void InspectPairValues(PairValues& values) override {
        leftOut_ = CountLeftOutPairs(values, kNoTypedLocusForAlleles);
    }

    ClassStatistic Statistic(double pairCount, double firstSum, double secondSum,
                             bool) const override {
        // When some pairs were left out, the class mean is taken over secondSum, the number of
        // pairs that have a value, rather than over all pairs of the class.
        return ClassMean(leftOut_ > 0 ? secondSum : pairCount, firstSum);
    }

    bool SimilarityLike() const override { return true; }
    // Pair values are already per-locus means, so no further scaling is needed.
    std::optional<double> MantelFactor() const override { return 1; }

    double ReferenceValue(const PairValues& values) const override {
        return MeanOfCountedPairs(values);
    }

    long long LeftOutPairs() const override { return leftOut_; }

    bool OffersPairBlocks() const override { return true; }
    // In block-wise runs the left-out count comes from the totals, because InspectPairValues does
    // not see the pair values there.
    void TakePairTotals(const PairTotals& totals) override {
        leftOut_ = LeftOutOfTotals(totals, kNoTypedLocusForAlleles);
    }
    double ReferenceOfTotals(const PairTotals& totals) const override {
        return MeanOfCountedTotals(totals, leftOut_);
    }

  private:
    const DataSetFields& data_;
    std::vector<std::size_t> loci_;
    bool haploid_;
    long long leftOut_ = 0;
};

} // namespace

std::unique_ptr<PairMeasure> MakeAllelesInCommonDistogram(const DataSetFields& data,
                                                          const AnalysisOptions& options) {
    // A ploidy of 1 selects haploid weighting; SkipUntypedLoci selects the pairwise-deletion
    // measure.
    std::vector<std::size_t> loci = SelectedIndexes(data.LocusSelected, "locus");
    if (options.SkipUntypedLoci) {
        return std::make_unique<AllelesInCommonOverTypedLoci>(data, std::move(loci),
                                                              options.Ploidy == 1);
    }
    return std::make_unique<AllelesInCommon>(data, std::move(loci), options.Ploidy == 1);
}

} // namespace tolmara
