#include "analyses/SnpAnalyses.h"

#include "analyses/Analyses.h"
#include "analyses/SnpDotProducts.h"
#include "analyses/SnpPairCounts.h"
#include "base/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tolmara {

namespace {

// Up to 15 significant digits with trailing zeros dropped by %g: 2 prints as "2", 0.05 as "0.05".
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The selected SNPs' genotypes: the loaded matrix itself when all are
// selected, else a copy of the selected columns.
class SelectedSnps {
  public:
    SelectedSnps(const DataSetFields& data, const std::vector<std::size_t>& loci) : loci_(loci) {
        const SnpMatrix& all = data.Snps->genotypes;
        // A selection as long as the matrix is taken as the whole matrix and used in place with no
        // copy; otherwise own_ holds the selected columns and matrix_ points at it.
        if (loci.size() == all.SnpCount()) {
            matrix_ = &all;
        } else {
            own_ = all.SelectSnps(loci);
            matrix_ = &own_;
        }
    }
    const SnpMatrix& Matrix() const { return *matrix_; }
    // Index in the loaded data set of selected SNP k.
    std::size_t LocusOf(std::size_t k) const { return loci_[k]; }

  private:
    // Maps a selected column back to its index in the loaded data, for locus numbers and names in
    // messages.
    std::vector<std::size_t> loci_;
    SnpMatrix own_;
    const SnpMatrix* matrix_ = nullptr;
};

// Gregorius distance: half the summed |d_i - d_j| over the SNPs typed in
// both, divided by their number. The per-SNP distances of the multilocus
// rule are 0, 0.5 or 1, so their double sum is exactly half the whole
// count; only the final division rounds, as it does there.
class SnpGregoriusDistogram final : public PairMeasure {
  public:
    SnpGregoriusDistogram(const DataSetFields& data, const std::vector<std::size_t>& loci)
        : snps_(data, loci), n_(static_cast<std::size_t>(data.SampleCount)) {}

    // The second value is 1 for a pair with at least one SNP typed in both and 0 otherwise, so its
    // class sum counts the pairs that have a distance.
    bool HasSecondValue() const override { return true; }
    bool RecountsPairs() const override { return true; }
    // Gregorius reads only bothCalled and dosageDiff and passes false; the measures below that
    // pass true also read eitherCalled or opposite.
    std::uint64_t WorkingBytes() const override { return SnpPairCountBytes(n_, false); }

    bool PreparePairValues(int threads, const std::atomic<bool>& cancel) override {
        return CountSnpPairs(snps_.Matrix(), Order(), false, threads, cancel, counts_);
    }
    bool PreparePairBlock(const PairBlock& rows, int threads,
                          const std::atomic<bool>& cancel) override {
        // Only the rows of the block are counted, so the block's first pair index is kept to turn
        // a global pair index into a slot of counts_.
        countsFirstPair_ = rows.firstPair;
        return CountSnpPairsOfRows(snps_.Matrix(), Order(), false, rows.rowBegin, rows.rowEnd,
                                   threads, cancel, counts_);
    }

    void PairValue(std::size_t i, std::size_t j, double& first, double& second) const override {
        // Example: a block whose first pair is 5000 stores pair 5003 in slot 3.
        const std::size_t pair = PairIndex(Order(), n_, i, j) - countsFirstPair_;
        const std::uint32_t both = counts_.bothCalled[pair];
        // Example: 10 SNPs typed in both with dosage differences summing to 6 give 0.5 · 6 / 10 =
        // 0.3; a pair with none typed gets 0 and second value 0 instead of a division by zero.
        first = both > 0 ? (0.5 * counts_.dosageDiff[pair]) / static_cast<double>(both) : 0;
        second = both > 0 ? 1 : 0;
    }

    // From here on as for multilocus genotypes: pairs without a SNP typed in
    // both are left out of the means and of the reference value.
    void InspectPairValues(PairValues& values) override {
        // The counts are released once the pair values exist, since nothing here reads them
        // afterwards.
        counts_.Release();
        leftOut_ = CountLeftOutPairs(values, kNoTypedLocusForDistance);
    }

    ClassStatistic Statistic(double pairCount, double firstSum, double secondSum,
                             bool) const override {
        // With left-out pairs the mean divides by the pairs that had a typed SNP: a class of 100
        // pairs with 4 left out divides by 96.
        return ClassMean(leftOut_ > 0 ? secondSum : pairCount, firstSum);
    }

    double ReferenceValue(const PairValues& values) const override {
        return MeanOfCountedPairs(values);
    }

    long long LeftOutPairs() const override { return leftOut_; }

    bool OffersPairBlocks() const override { return true; }
    void InspectPairBlock(const HeldBlock&) override { counts_.Release(); }
    // In the pair-block path the left-out count comes from the totals over all blocks instead of
    // from one array of pair values.
    void TakePairTotals(const PairTotals& totals) override {
        leftOut_ = LeftOutOfTotals(totals, kNoTypedLocusForDistance);
    }
    double ReferenceOfTotals(const PairTotals& totals) const override {
        return MeanOfCountedTotals(totals, leftOut_);
    }

  private:
    SelectedSnps snps_;
    std::size_t n_;
    SnpPairCounts counts_;
    std::size_t countsFirstPair_ = 0; // the pair of counts_[0]: a block's first pair
    long long leftOut_ = 0;
};

// Alleles in common. A missing call is the pair of codes -1 -1 in the
// multilocus layout, and that rule compares codes as they are: two missing
// calls share 2, a missing and a typed call 0. Typed calls share
// 2 - |d_i - d_j|; haploid, a share of 2 counts 1.
class SnpAllelesInCommon final : public PairMeasure {
  public:
    SnpAllelesInCommon(const DataSetFields& data, const std::vector<std::size_t>& loci,
                       bool haploid)
        : snps_(data, loci), n_(static_cast<std::size_t>(data.SampleCount)), haploid_(haploid),
          selectedLoci_(static_cast<double>(loci.size())) {}

    std::uint64_t WorkingBytes() const override { return SnpPairCountBytes(n_, true); }

    bool PreparePairValues(int threads, const std::atomic<bool>& cancel) override {
        return CountSnpPairs(snps_.Matrix(), Order(), true, threads, cancel, counts_);
    }
    bool PreparePairBlock(const PairBlock& rows, int threads,
                          const std::atomic<bool>& cancel) override {
        countsFirstPair_ = rows.firstPair;
        return CountSnpPairsOfRows(snps_.Matrix(), Order(), true, rows.rowBegin, rows.rowEnd,
                                   threads, cancel, counts_);
    }

    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        const std::size_t pair = PairIndex(Order(), n_, i, j) - countsFirstPair_;
        const std::int64_t both = counts_.bothCalled[pair];
        // SNPs where neither sample is called are those outside eitherCalled; the weight counts
        // them as shared, 2 each diploid and 1 haploid.
        const std::int64_t bothMissing =
            static_cast<std::int64_t>(snps_.Matrix().SnpCount()) - counts_.eitherCalled[pair];
        // Example, diploid, 10 SNPs: 8 typed in both with dosage differences summing to 3, one
        // typed in one sample only, one missing in both give 2 · 8 - 3 + 2 · 1 = 15. Haploid, each
        // SNP typed in both counts 1 unless its calls are opposite.
        const std::int64_t weight = haploid_
                                        ? both - counts_.opposite[pair] + bothMissing
                                        : 2 * both - counts_.dosageDiff[pair] + 2 * bothMissing;
        first = static_cast<double>(weight);
    }

    void InspectPairValues(PairValues&) override { counts_.Release(); }

    ClassStatistic Statistic(double pairCount, double sum, double, bool) const override {
        if (!(pairCount > 0))
            return {0, false};
        // The mean share per pair and per selected locus: the 15 above over one pair and 10 loci
        // gives 1.5.
        return {sum / (pairCount * selectedLoci_), true};
    }

    double ReferenceValue(const PairValues& values) const override {
        double sum = 0;
        for (double value : values.first)
            sum += value;
        // The reference is the same mean taken over every pair of the data set.
        return sum / (static_cast<double>(values.first.size()) * selectedLoci_);
    }

    bool OffersPairBlocks() const override { return true; }
    void InspectPairBlock(const HeldBlock&) override { counts_.Release(); }
    double ReferenceOfTotals(const PairTotals& totals) const override {
        // The pair-block form of ReferenceValue, from the summed weight and pair count of all
        // blocks.
        return totals.firstSum / (totals.pairs * selectedLoci_);
    }

  private:
    SelectedSnps snps_;
    std::size_t n_;
    bool haploid_;
    double selectedLoci_;
    SnpPairCounts counts_;
    std::size_t countsFirstPair_ = 0; // the pair of counts_[0]: a block's first pair
};

// ALT dosages of one sample's row, SNP by SNP.
void DecodeRow(const SnpMatrix& matrix, std::size_t sample, std::vector<int>& dosages) {
    dosages.resize(matrix.SnpCount());
    for (std::size_t l = 0; l < matrix.SnpCount(); ++l)
        dosages[l] = matrix.Dosage(sample, l);
}

// Moran's I and Geary's c with the two alleles of a SNP as indicator
// variables, admitted by the minimum allele frequency as in the multilocus
// rule (frequency among all 2N alleles).
class SnpAlleleShareCorrelogram final : public PairMeasure {
  public:
    SnpAlleleShareCorrelogram(const DataSetFields& data, const AnalysisOptions& options,
                              const std::vector<std::size_t>& loci, bool moran)
        : snps_(data, loci), moran_(moran), n_(static_cast<std::size_t>(data.SampleCount)) {
        // CheckAlleleCodes has to run before the frequencies are counted: it refuses any missing
        // call, so every dosage summed below is 0, 1 or 2.
        const SnpMatrix& matrix = snps_.Matrix();
        // MakeSnpAnalysis has already checked that MaxAllelesPerLocus is a whole number from 1 to
        // 100000.
        const int maxCode = static_cast<int>(options.MaxAllelesPerLocus);
        CheckAlleleCodes(data, maxCode);
        const std::size_t snpCount = matrix.SnpCount();
        std::vector<double> altCount(snpCount, 0.0);
        std::vector<int> dosages;
        for (std::size_t i = 0; i < n_; ++i) {
            DecodeRow(matrix, i, dosages);
            for (std::size_t l = 0; l < snpCount; ++l)
                altCount[l] += dosages[l];
        }
        // Frequencies are over all 2N alleles: with 50 samples and 20 ALT alleles at a SNP, ALT is
        // 0.2 and REF 0.8.
        const double alleles = 2.0 * static_cast<double>(n_);
        refFrequency_.resize(snpCount);
        altFrequency_.resize(snpCount);
        admitRef_.resize(snpCount);
        admitAlt_.resize(snpCount);
        for (std::size_t l = 0; l < snpCount; ++l) {
            const double refCount = alleles - altCount[l];
            refFrequency_[l] = refCount > 0 ? refCount / alleles : 0;
            altFrequency_[l] = altCount[l] > 0 ? altCount[l] / alleles : 0;
            admitRef_[l] = refFrequency_[l] >= options.MinAlleleFreq;
            // ALT, as allele code 2, is admitted only when the largest allowed code reaches 2; an
            // allele under the minimum frequency adds no indicator.
            admitAlt_[l] = maxCode >= 2 && altFrequency_[l] >= options.MinAlleleFreq;
        }
        // deviationSum_ is z, the summed squared deviation of every admitted allele share over all
        // individuals, the denominator of both statistics.
        deviationSum_ = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            DecodeRow(matrix, i, dosages);
            for (std::size_t l = 0; l < snpCount; ++l) {
                if (admitRef_[l]) {
                    const double deviation = RefShare(dosages[l]) - refFrequency_[l];
                    deviationSum_ += deviation * deviation;
                }
                if (admitAlt_[l]) {
                    const double deviation = AltShare(dosages[l]) - altFrequency_[l];
                    deviationSum_ += deviation * deviation;
                }
            }
        }
        // A zero z would divide every class statistic by zero, so the measure is refused at
        // construction.
        if (deviationSum_ == 0) {
            throw AnalysisRefusal(
                "The sum of squared deviations of the allele shares is 0 (no admitted allele "
                "varies among the individuals), so " +
                std::string(moran ? "Moran's I" : "Geary's c") +
                " has no value. Lower the \"Minimum allele frequency (0-1)\" or select other "
                "loci.");
        }
    }

    bool RecountsPairs() const override { return true; }
    std::uint64_t WorkingBytes() const override {
        // Moran keeps one double per pair; Geary keeps two sets of pair counts, for SNPs with one
        // and with two admitted alleles.
        return moran_ ? PairCountOf(n_) * sizeof(double) : 2 * SnpPairCountBytes(n_, true);
    }

    bool PreparePairValues(int threads, const std::atomic<bool>& cancel) override {
        return moran_ ? PrepareMoranTerms(threads, cancel) : PrepareGearyCounts(threads, cancel);
    }

    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        // This class prepares counts and terms only for all pairs, so the pair index is used
        // without a block offset.
        const std::size_t pair = PairIndex(Order(), n_, i, j);
        if (moran_) {
            first = moranTerms_[pair];
            return;
        }
        // Each admitted allele adds the squared difference of the two
        // shares, (d_i - d_j)^2 / 4: quarters, added exactly.
        const auto squares = [pair](const SnpPairCounts& counts) {
            // Summed |d_i - d_j| plus 2 per opposite pair is the summed (d_i - d_j)^2, since a
            // difference of 2 squares to 4 = 2 + 2; SNPs with both alleles admitted count twice,
            // as both shares change by the same amount.
            return static_cast<std::int64_t>(counts.dosageDiff[pair]) + 2 * counts.opposite[pair];
        };
        first = static_cast<double>(squares(oneAdmitted_) + 2 * squares(twoAdmitted_)) * 0.25;
    }

    void InspectPairValues(PairValues&) override {
        moranTerms_ = {};
        oneAdmitted_.Release();
        twoAdmitted_.Release();
    }

    ClassStatistic Statistic(double pairCount, double termSum, double,
                             bool permuted) const override {
        if (!(pairCount > 0))
            return {0, false};
        const double z = deviationSum_;
        const double n = static_cast<double>(n_);
        if (moran_)
            return {(termSum * n) / (z * pairCount), true};
        // Both Geary branches give (n - 1) · S / (2 · W · z), grouped differently for permuted and
        // observed passes, so the two can differ in the last bits.
        if (permuted)
            return {((n - 1) / (pairCount * 2)) * (termSum / z), true};
        return {(termSum * (n - 1)) / (z * pairCount * 2), true};
    }

    double ReferenceValue(const PairValues&) const override {
        // Fixed expectations: -1/(n - 1) for Moran, so 21 samples give -0.05, and 1 for Geary.
        return moran_ ? -1 / (static_cast<double>(n_) - 1) : 1;
    }
    double ReferenceOfTotals(const PairTotals&) const override { return ReferenceValue({}); }

  private:
    // A dosage counts ALT copies: 0 gives shares REF 1 and ALT 0, 1 gives 0.5 each, 2 gives REF 0
    // and ALT 1.
    static double RefShare(int dosage) { return 0.5 * (2 - dosage); }
    static double AltShare(int dosage) { return 0.5 * dosage; }

    // The multilocus rule refuses a missing allele, and an allele code above
    // the largest allowed; ALT is code 2. The SNPs with missing calls are
    // counted all at once, so that one run tells the user how many there are.
    void CheckAlleleCodes(const DataSetFields& data, int maxCode) const {
        const SnpMatrix& matrix = snps_.Matrix();
        std::vector<int> missingCalls(matrix.SnpCount(), 0);
        // Missing calls are counted per SNP over all samples before refusing, so one refusal lists
        // every untyped SNP, names the first five and counts the rest.
        for (std::size_t i = 0; i < n_; ++i) {
            for (std::size_t l = 0; l < matrix.SnpCount(); ++l)
                missingCalls[l] += matrix.Dosage(i, l) == kMissingDosage ? 1 : 0;
        }
        std::vector<int> untyped;
        std::string named;
        for (std::size_t l = 0; l < matrix.SnpCount(); ++l) {
            if (missingCalls[l] == 0)
                continue;
            const std::size_t locus = snps_.LocusOf(l);
            untyped.push_back(static_cast<int>(locus + 1));
            if (untyped.size() <= 5) {
                named += std::string(untyped.size() == 1 ? "" : ", ") + std::to_string(locus + 1) +
                         " (" + data.LocusNames[locus] + ") in " + std::to_string(missingCalls[l]) +
                         (missingCalls[l] == 1 ? " individual" : " individuals");
            }
        }
        if (!untyped.empty()) {
            const std::size_t count = untyped.size();
            const std::string problem =
                "Missing calls (-1) at " + std::to_string(count) +
                (count == 1 ? " SNP: locus " : " SNPs: loci ") + named +
                (count > 5 ? " and " + std::to_string(count - 5) + " more" : "") +
                ". The correlograms need every allele typed at the selected loci";
            // The entries are the 1-based locus numbers of all untyped SNPs, for the way out that
            // leaves them out.
            throw AnalysisRefusal(problem, WayOut::LeaveOutUntypedSnps, std::move(untyped));
        }
        // With code 2 allowed nothing more is checked; with a largest code of 1 the first nonzero
        // dosage is refused, since it holds the ALT allele code 2.
        if (maxCode >= 2)
            return;
        for (std::size_t i = 0; i < n_; ++i) {
            for (std::size_t l = 0; l < matrix.SnpCount(); ++l) {
                if (matrix.Dosage(i, l) == 0)
                    continue;
                const std::size_t locus = snps_.LocusOf(l);
                throw AnalysisRefusal(
                    "Individual " + std::to_string(i + 1) + ", locus " + std::to_string(locus + 1) +
                        " (" + data.LocusNames[locus] + "): allele code " + Number(2) +
                        " is outside the whole numbers 0 to " + std::to_string(maxCode),
                    WayOut::LeaveOutLocusOrRaiseMaxAlleles, {static_cast<int>(locus + 1)});
            }
        }
    }

    bool PrepareGearyCounts(int threads, const std::atomic<bool>& cancel) {
        std::vector<std::size_t> one, two;
        for (std::size_t l = 0; l < snps_.Matrix().SnpCount(); ++l) {
            // SNPs with no admitted allele go to neither list and add nothing to Geary's terms.
            const int admitted = (admitRef_[l] ? 1 : 0) + (admitAlt_[l] ? 1 : 0);
            if (admitted == 1)
                one.push_back(l);
            if (admitted == 2)
                two.push_back(l);
        }
        return CountSnpPairs(snps_.Matrix().SelectSnps(one), Order(), true, threads, cancel,
                             oneAdmitted_) &&
               CountSnpPairs(snps_.Matrix().SelectSnps(two), Order(), true, threads, cancel,
                             twoAdmitted_);
    }

    // The dot products of the deviations over the admitted alleles, a block
    // of SNPs at a time: the block's deviations are laid out densely per
    // sample, and every pair's partial dot product is added to its term.
    bool PrepareMoranTerms(int threads, const std::atomic<bool>& cancel) {
        const SnpMatrix& matrix = snps_.Matrix();
        const std::size_t snpCount = matrix.SnpCount();
        moranTerms_.assign(PairCountOf(n_), 0.0);
        // Deviations are laid out 256 SNPs at a time, so the dense block holds at most N · 512
        // doubles instead of the whole matrix.
        constexpr std::size_t kSnpsPerBlock = 256;
        std::vector<double> block;
        for (std::size_t start = 0; start < snpCount; start += kSnpsPerBlock) {
            const std::size_t end = std::min(snpCount, start + kSnpsPerBlock);
            std::size_t width = 0;
            for (std::size_t l = start; l < end; ++l)
                width += (admitRef_[l] ? 1 : 0) + (admitAlt_[l] ? 1 : 0);
            // A block without an admitted allele adds nothing and is skipped.
            if (width == 0)
                continue;
            block.assign(n_ * width, 0.0);
            for (std::size_t i = 0; i < n_; ++i) {
                double* row = block.data() + i * width;
                std::size_t t = 0;
                for (std::size_t l = start; l < end; ++l) {
                    const int dosage = matrix.Dosage(i, l);
                    if (admitRef_[l])
                        row[t++] = RefShare(dosage) - refFrequency_[l];
                    if (admitAlt_[l])
                        row[t++] = AltShare(dosage) - altFrequency_[l];
                }
            }
            // The terms accumulate across blocks; a false answer from the dot products stops the
            // preparation and is passed on.
            if (!AddRowDotProducts(block, width, n_, Order(), threads, cancel, moranTerms_))
                return false;
        }
        return true;
    }

    SelectedSnps snps_;
    bool moran_;
    std::size_t n_;
    std::vector<double> refFrequency_, altFrequency_;
    std::vector<bool> admitRef_, admitAlt_;
    double deviationSum_ = 0;
    std::vector<double> moranTerms_;
    SnpPairCounts oneAdmitted_, twoAdmitted_;
};

} // namespace

std::unique_ptr<PairMeasure> MakeSnpAnalysis(const DataSetFields& data,
                                             const AnalysisOptions& options) {
    // loci is the list of selected SNP indexes in the loaded data.
    const std::vector<std::size_t> loci = SelectedIndexes(data.LocusSelected, "locus");
    const double option = options.AnalysisOption;
    if (option == 1)
        return std::make_unique<SnpGregoriusDistogram>(data, loci);
    if (option == 5) {
        if (options.SkipUntypedLoci) {
            throw AnalysisRefusal("Leaving loci with a missing allele out of alleles in common "
                                  "is not available for SNP data; leave SNPs with missing calls "
                                  "out instead.");
        }
        return std::make_unique<SnpAllelesInCommon>(data, loci, options.Ploidy == 1);
    }
    if (option == 2 || option == 3) {
        if (options.FillMissingWithMean) {
            throw AnalysisRefusal("Filling missing alleles with the locus mean is not available "
                                  "for SNP data; leave SNPs with missing calls out instead.");
        }
        const double maxCode = options.MaxAllelesPerLocus;
        // The negated test also refuses NaN; 2.5 and 0 fail as not whole or below 1.
        if (!(maxCode >= 1 && maxCode <= 100000 && maxCode == std::floor(maxCode))) {
            throw AnalysisRefusal("\"Maximum  No. of alleles per locus\" must be a whole number "
                                  "from 1 to 100000; it is " +
                                  Number(maxCode) + ".");
        }
        return std::make_unique<SnpAlleleShareCorrelogram>(data, options, loci, option == 2);
    }
    // Kinship takes its sums from the planes; Smouse & Peakall's r writes the
    // genotypes as alleles for the unit of multilocus files.
    if (option == 8)
        return MakeLoiselleKinship(data, options);
    if (option == 9)
        return MakeRitlandKinship(data, options);
    if (option == 10)
        return MakeAutocorrelationCorrelogram(data, options);
    // Any other option value is refused with the way out of choosing a measure.
    throw AnalysisRefusal(kNoMeasureChosen, WayOut::ChooseMeasure);
}

} // namespace tolmara
