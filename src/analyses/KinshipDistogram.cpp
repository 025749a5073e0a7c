// Multilocus genotypes, options 8 and 9: the mean pairwise kinship
// coefficient per class, by Loiselle's estimator (8) or Ritland's (9). A
// pair's value is its ratio of sums over the used loci typed in both
// individuals; a pair without such a locus has no value and is left out of
// its class mean and of the reference value (pairwise deletion, as the
// Gregorius distance does).

#include "analyses/Analyses.h"
#include "analyses/KinshipTerms.h"
#include "analyses/LeaveOneOutPass.h"
#include "analyses/SnpKinshipPairs.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tolmara {

namespace {

constexpr const char* kNoTypedLocusForKinship =
    "No pair of individuals has a polymorphic selected locus typed in both (missing alleles -1 "
    "everywhere); no kinship coefficient can be computed.";

// The kinship without each used locus: the pair's sums less that locus's
// terms, with the reference frequencies and small-sample terms of the run.
class KinshipLeaveOneOut final : public LeaveOneOutPass {
  public:
    explicit KinshipLeaveOneOut(const KinshipTerms& terms) : terms_(terms) {}

    std::size_t Entries() const override { return terms_.UsedLoci().size(); }
    bool HasSecondValue() const override { return true; }

    void PairValues(std::size_t i, std::size_t j, double* first, double* second) const override {
        const std::size_t loci = Entries();
        // first[q] holds locus q's numerator and second[q] marks it typed in
        // both until the values without each locus replace them.
        std::fill(second, second + loci, 0.0);
        double numerator = 0, weight = 0;
        int typedLoci = 0;
        terms_.ForEachLocusTerm(i, j, [&](std::size_t q, double num, double wt) {
            first[q] = num;
            second[q] = 1;
            numerator += num;
            weight += wt;
            ++typedLoci;
        });
        const double whole = typedLoci > 0 ? numerator / weight : 0;
        for (std::size_t q = 0; q < loci; ++q) {
            if (second[q] == 0) {
                first[q] = whole;
                second[q] = typedLoci > 0 ? 1 : 0;
                continue;
            }
            const bool others = typedLoci > 1;
            first[q] = others ? (numerator - first[q]) / (weight - terms_.Weight(q)) : 0;
            second[q] = others ? 1 : 0;
        }
    }

    ClassStatistic Statistic(std::size_t, double, double firstSum, double counted) const override {
        return ClassMean(counted, firstSum);
    }

    std::optional<double> ReferenceValue(std::size_t, double, double firstSum,
                                         double counted) const override {
        if (!(counted > 0))
            return std::nullopt;
        return firstSum / counted;
    }

    double MantelFactor(std::size_t) const override { return 1; }

  private:
    const KinshipTerms& terms_;
};

class KinshipDistogram final : public PairMeasure {
  public:
    // Multilocus genotypes take their terms per locus; SNP genotypes their
    // sums from the bit planes, and the terms per locus of the genotypes
    // written as alleles only for the jackknife.
    KinshipDistogram(const DataSetFields& data, const std::vector<std::size_t>& loci, bool haploid,
                     KinshipEstimator estimator)
        : data_(data), loci_(loci), haploid_(haploid), estimator_(estimator) {
        if (data.Snps) {
            snpPairs_ =
                std::make_unique<SnpKinshipPairs>(data.Snps->genotypes, loci, haploid, estimator);
        } else {
            terms_ = std::make_unique<KinshipTerms>(data, loci, haploid, estimator);
        }
        if (UsedLoci().empty()) {
            throw AnalysisRefusal("No selected locus is polymorphic in the sample (no polymorphic "
                                  "locus), so no kinship coefficient can be computed",
                                  WayOut::SelectEntry);
        }
    }

    bool HasSecondValue() const override { return true; }
    bool RecountsPairs() const override { return true; }
    std::uint64_t WorkingBytes() const override {
        return snpPairs_ ? snpPairs_->WorkingBytes() : terms_->Bytes();
    }

    bool PreparePairValues(int threads, const std::atomic<bool>& cancel) override {
        return !snpPairs_ || snpPairs_->Prepare(Order(), threads, cancel);
    }

    void PairValue(std::size_t i, std::size_t j, double& first, double& second) const override {
        double numerator = 0, weight = 0;
        const bool any = snpPairs_ ? snpPairs_->PairSums(i, j, numerator, weight)
                                   : terms_->PairSums(i, j, numerator, weight);
        first = any ? numerator / weight : 0;
        second = any ? 1 : 0;
    }

    void InspectPairValues(PairValues& values) override {
        if (snpPairs_)
            snpPairs_->Release();
        leftOut_ = CountLeftOutPairs(values, kNoTypedLocusForKinship);
    }

    ClassStatistic Statistic(double pairCount, double firstSum, double secondSum,
                             bool) const override {
        return ClassMean(leftOut_ > 0 ? secondSum : pairCount, firstSum);
    }

    double ReferenceValue(const PairValues& values) const override {
        return MeanOfCountedPairs(values);
    }

    bool SimilarityLike() const override { return true; }
    std::optional<double> MantelFactor() const override { return 1; }
    long long LeftOutPairs() const override { return leftOut_; }

    std::vector<std::string> Warnings() const override {
        const std::vector<std::size_t>& left = MonomorphicLoci();
        if (left.empty())
            return {};
        std::string names;
        for (std::size_t k = 0; k < left.size(); ++k) {
            names += std::string(k == 0 ? "" : ", ") + std::to_string(left[k] + 1) + " (" +
                     data_.LocusNames[left[k]] + ")";
        }
        return {std::string(left.size() == 1 ? "Locus " : "Loci ") + names +
                (left.size() == 1 ? " is" : " are") +
                " monomorphic in the sample: not used for the kinship coefficients."};
    }

    std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const override {
        if (!terms_) {
            alleles_ = SnpGenotypesAsAlleles(data_);
            terms_ = std::make_unique<KinshipTerms>(*alleles_, loci_, haploid_, estimator_);
        }
        return std::make_unique<KinshipLeaveOneOut>(*terms_);
    }

    std::optional<KinshipDescription> Kinship() const override {
        KinshipDescription description;
        description.estimator = KinshipEstimatorName(estimator_);
        description.biasTerm =
            estimator_ == KinshipEstimator::Loiselle ? "D_l/(n_l-1) per locus" : "none (Ritland)";
        for (std::size_t l : UsedLoci())
            description.lociUsed.push_back(data_.LocusNames[l]);
        for (std::size_t l : MonomorphicLoci())
            description.lociMonomorphic.push_back(data_.LocusNames[l]);
        return description;
    }

  private:
    const std::vector<std::size_t>& UsedLoci() const {
        return snpPairs_ ? snpPairs_->UsedLoci() : terms_->UsedLoci();
    }
    const std::vector<std::size_t>& MonomorphicLoci() const {
        return snpPairs_ ? snpPairs_->MonomorphicLoci() : terms_->MonomorphicLoci();
    }

    const DataSetFields& data_;
    std::vector<std::size_t> loci_;
    bool haploid_;
    KinshipEstimator estimator_;
    std::unique_ptr<SnpKinshipPairs> snpPairs_;
    // SNP data: made for the jackknife only, with the alleles they read.
    mutable std::shared_ptr<const DataSetFields> alleles_;
    mutable std::unique_ptr<KinshipTerms> terms_;
    long long leftOut_ = 0;
};

std::unique_ptr<PairMeasure> MakeKinship(const DataSetFields& data, const AnalysisOptions& options,
                                         KinshipEstimator estimator) {
    const std::vector<std::size_t> loci = SelectedIndexes(data.LocusSelected, "locus");
    return std::make_unique<KinshipDistogram>(data, loci, options.Ploidy == 1, estimator);
}

} // namespace

// SNP genotypes as alleles REF = 1 and ALT = 2, as a multilocus file of
// the same data holds them: the kinship terms are then those of that file.
std::shared_ptr<const DataSetFields> SnpGenotypesAsAlleles(const DataSetFields& data) {
    auto alleles = std::make_shared<DataSetFields>();
    const SnpMatrix& snps = data.Snps->genotypes;
    const std::size_t n = snps.SampleCount(), count = snps.SnpCount();
    alleles->SampleCount = data.SampleCount;
    alleles->LocusNames = data.LocusNames;
    alleles->Allele1 = Table<double>(n, count, -1.0);
    alleles->Allele2 = Table<double>(n, count, -1.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t l = 0; l < count; ++l) {
            const int dosage = snps.Dosage(i, l);
            if (dosage == kMissingDosage)
                continue;
            alleles->Allele1(i, l) = dosage == 2 ? 2 : 1;
            alleles->Allele2(i, l) = dosage == 0 ? 1 : 2;
        }
    }
    return alleles;
}

std::unique_ptr<PairMeasure> MakeLoiselleKinship(const DataSetFields& data,
                                                 const AnalysisOptions& options) {
    return MakeKinship(data, options, KinshipEstimator::Loiselle);
}

std::unique_ptr<PairMeasure> MakeRitlandKinship(const DataSetFields& data,
                                                const AnalysisOptions& options) {
    return MakeKinship(data, options, KinshipEstimator::Ritland);
}

} // namespace tolmara
