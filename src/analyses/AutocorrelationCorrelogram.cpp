// Multilocus genotypes, option 10: Smouse & Peakall's (1999) multilocus
// autocorrelation coefficient r per class,
//   r_k = 2 sum c_ij / sum (c_ii + c_jj)   over the pairs of class k,
// with C the double-centred genetic distance matrix (AutocorrelationTerms).
// The two sums are the class sums of two fixed pair values, so the engine
// tests r like every other measure by permuting positions among
// individuals. The reference is E = -1/(n - 1), the r of one class holding
// every pair.

#include "analyses/Analyses.h"
#include "analyses/AutocorrelationTerms.h"
#include "analyses/KinshipTerms.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tolmara {

namespace {

// A class denominator at or below this is taken as 0: r has no value.
constexpr double kSmallestDenominator = 1e-300;

class AutocorrelationCorrelogram final : public PairMeasure {
  public:
    AutocorrelationCorrelogram(std::shared_ptr<const DataSetFields> owned,
                               const DataSetFields& data, const std::vector<std::size_t>& loci,
                               bool haploid, bool corrected, int bootstraps)
        : owned_(std::move(owned)), data_(data), terms_(data, loci, haploid), corrected_(corrected),
          bootstraps_(bootstraps) {
        const double n = data.SampleCount;
        expected_ = -1 / (n - 1);
        shift_ = corrected ? 1 / (n - 1) : 0;
    }

    bool PreparePairValues(int threads, const std::atomic<bool>& cancel) override {
        return terms_.Build(threads, cancel);
    }
    std::uint64_t WorkingBytes() const override {
        const std::uint64_t alleles =
            owned_ ? (owned_->Allele1.cells.size() + owned_->Allele2.cells.size()) * sizeof(double)
                   : 0;
        // The bootstrap keeps both values of every pair in a class.
        const std::uint64_t n = terms_.Individuals();
        const std::uint64_t bootstrap = bootstraps_ > 0 ? n * (n - 1) / 2 * 2 * sizeof(double) : 0;
        return terms_.Bytes() + alleles + bootstrap;
    }
    bool HasSecondValue() const override { return true; }

    void PairValue(std::size_t i, std::size_t j, double& first, double& second) const override {
        first = 2 * terms_.Covariance(i, j);
        second = terms_.Covariance(i, i) + terms_.Covariance(j, j);
    }

    ClassStatistic Statistic(double pairCount, double firstSum, double secondSum,
                             bool) const override {
        if (!(pairCount > 0) || !(std::fabs(secondSum) > kSmallestDenominator))
            return {0, false};
        return {firstSum / secondSum + shift_, true};
    }

    double ReferenceValue(const PairValues&) const override { return expected_ + shift_; }
    double ReferenceOfTotals(const PairTotals&) const override { return expected_ + shift_; }

    // r is a ratio of sums, not a mean of pair terms.
    std::optional<double> MantelFactor() const override { return std::nullopt; }
    bool SimilarityLike() const override { return true; }

    std::vector<std::string> Warnings() const override {
        std::vector<std::string> warnings;
        if (!terms_.Varies()) {
            warnings.push_back("No genetic variation: all individuals have the same genotypes at "
                               "the selected loci, so r has no value in any class.");
        }
        if (terms_.InterpolatedCells() > 0) {
            warnings.push_back("Missing loci interpolated with the locus mean (as GenAlEx): " +
                               std::to_string(terms_.InterpolatedCells()) + " pair-locus cell(s).");
        }
        const std::vector<std::string> untyped = UntypedIndividuals();
        if (!untyped.empty()) {
            std::string names;
            for (const std::string& name : untyped)
                names += (names.empty() ? "" : ", ") + name;
            warnings.push_back(std::string(untyped.size() == 1 ? "Individual " : "Individuals ") +
                               names + (untyped.size() == 1 ? " is" : " are") +
                               " untyped at every selected locus: the locus means stand in "
                               "everywhere, near the centroid.");
        }
        return warnings;
    }

    std::optional<AutocorrelationDescription> Autocorrelation() const override {
        AutocorrelationDescription description;
        description.interpolatedCells = terms_.InterpolatedCells();
        description.untypedIndividuals = UntypedIndividuals();
        description.geneticVariation = terms_.Varies();
        description.corrected = corrected_;
        description.expected = expected_;
        return description;
    }

  private:
    // 1-based numbers, with the file's names where the data have them.
    std::vector<std::string> UntypedIndividuals() const {
        const std::vector<std::string>& names = data_.Origin.SampleNames;
        std::vector<std::string> untyped;
        for (std::size_t i : terms_.UntypedEverywhere()) {
            std::string text = std::to_string(i + 1);
            if (i < names.size() && !names[i].empty())
                text += " (" + names[i] + ")";
            untyped.push_back(std::move(text));
        }
        return untyped;
    }

    std::shared_ptr<const DataSetFields> owned_;
    const DataSetFields& data_;
    AutocorrelationTerms terms_;
    bool corrected_;
    int bootstraps_;
    double expected_ = 0;
    double shift_ = 0;
};

} // namespace

std::unique_ptr<PairMeasure> MakeAutocorrelationCorrelogram(const DataSetFields& data,
                                                            const AnalysisOptions& options) {
    if (data.SampleCount < 3) {
        throw AnalysisRefusal("Smouse & Peakall's r: at least 3 individuals needed (with 2 the "
                              "one pair gives r = -1 = E, and nothing can be tested).");
    }
    const std::vector<std::size_t> loci = SelectedIndexes(data.LocusSelected, "locus");
    std::shared_ptr<const DataSetFields> owned;
    if (data.Snps)
        owned = SnpGenotypesAsAlleles(data);
    return std::make_unique<AutocorrelationCorrelogram>(owned, owned ? *owned : data, loci,
                                                        options.Ploidy == 1, options.CorrectedR,
                                                        options.Bootstraps);
}

} // namespace tolmara
