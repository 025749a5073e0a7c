// Multilocus genotypes: the Gregorius distogram (option 1) and the Moran
// (option 2) and Geary (option 3) correlograms over allele shares.

#include "analyses/Analyses.h"
#include "analyses/GenotypeCodes.h"
#include "analyses/GenotypeMeasures.h"
#include "analyses/LeaveOneOutPass.h"

#include <cmath>
#include <string>

namespace tolmara {

namespace {

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The Gregorius distance without each selected locus: the shared alleles
// and typed loci of a pair are whole numbers, so taking one locus out of
// their totals gives, bit for bit, the distance of a run without it.
class GregoriusLeaveOneOut final : public LeaveOneOutPass {
  public:
    GregoriusLeaveOneOut(const GenotypeCodes& codes, std::size_t loci)
        : codes_(codes), loci_(loci) {}

    std::size_t Entries() const override { return loci_; }
    bool HasSecondValue() const override { return true; }

    void PairValues(std::size_t i, std::size_t j, double* first, double* second) const override {
        codes_.SharedOverTypedPerLocus(i, j, first, second);
        double shared = 0, typedLoci = 0;
        for (std::size_t l = 0; l < loci_; ++l) {
            shared += first[l];
            typedLoci += second[l];
        }
        // A locus not typed in both leaves the distance as it is; one typed
        // in both takes one locus and its 0, 1 or 2 shared alleles out.
        const double whole = Distance(shared, typedLoci);
        const double fewer = typedLoci - 1;
        const double without[3] = {Distance(shared, fewer), Distance(shared - 1, fewer),
                                   Distance(shared - 2, fewer)};
        for (std::size_t e = 0; e < loci_; ++e) {
            const bool typed = second[e] != 0;
            first[e] = typed ? without[static_cast<int>(first[e])] : whole;
            second[e] = (typed ? fewer : typedLoci) > 0 ? 1 : 0;
        }
    }

    ClassStatistic Statistic(std::size_t, double, double firstSum, double counted) const override {
        return ClassMean(counted, firstSum);
    }

    std::optional<double> ReferenceValue(std::size_t, double, double firstSum,
                                         double counted) const override {
        if (!(counted > 0))
            return std::nullopt; // no pair has a locus typed in both
        return firstSum / counted;
    }

    double MantelFactor(std::size_t) const override { return 1; }

  private:
    // As GenotypeCodes::Distance computes it from the whole-number totals.
    static double Distance(double shared, double typedLoci) {
        return typedLoci > 0 ? ((2 * typedLoci - shared) * 0.5) / typedLoci : 0;
    }

    const GenotypeCodes& codes_;
    std::size_t loci_;
};

// Mean Gregorius distance per class. A pair with no locus typed in both
// individuals has no distance: it is left out of its class mean and of the
// reference value (then a second value counts the pairs that have one).
class GregoriusGenotypeDistogram final : public PairMeasure {
  public:
    GregoriusGenotypeDistogram(const DataSetFields& data, std::vector<std::size_t> loci)
        : data_(data), loci_(std::move(loci)), codes_(data_, loci_) {}

    bool HasSecondValue() const override { return true; }
    bool RecountsPairs() const override { return true; }

    void PairValue(std::size_t i, std::size_t j, double& first, double& second) const override {
        int usable = 0;
        first = codes_.Exact() ? codes_.Distance(i, j, usable)
                               : GenotypeDistance(data_, loci_, i, j, usable);
        second = usable > 0 ? 1 : 0;
    }

    void InspectPairValues(PairValues& values) override {
        leftOut_ = CountLeftOutPairs(values, kNoTypedLocusForDistance);
    }

    ClassStatistic Statistic(double pairCount, double firstSum, double secondSum,
                             bool) const override {
        return ClassMean(leftOut_ > 0 ? secondSum : pairCount, firstSum);
    }

    double ReferenceValue(const PairValues& values) const override {
        return MeanOfCountedPairs(values);
    }

    long long LeftOutPairs() const override { return leftOut_; }

    bool OffersPairBlocks() const override { return true; }
    void TakePairTotals(const PairTotals& totals) override {
        leftOut_ = LeftOutOfTotals(totals, kNoTypedLocusForDistance);
    }
    double ReferenceOfTotals(const PairTotals& totals) const override {
        return MeanOfCountedTotals(totals, leftOut_);
    }

    std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const override {
        if (!codes_.Exact())
            return nullptr;
        return std::make_unique<GregoriusLeaveOneOut>(codes_, loci_.size());
    }

  private:
    const DataSetFields& data_;
    std::vector<std::size_t> loci_;
    GenotypeCodes codes_;
    long long leftOut_ = 0;
};

// One admitted allele code at one selected locus, with its frequency.
struct AdmittedAllele {
    std::size_t locus;
    double code;
    double frequency;
};

// Moran's I and Geary's c over allele shares. The pair terms are sums over
// the selected loci and admitted codes, in that order.
class AlleleShareCorrelogram final : public PairMeasure {
  public:
    AlleleShareCorrelogram(const DataSetFields& data, const AnalysisOptions& options,
                           std::vector<std::size_t> loci, bool moran)
        : data_(data), moran_(moran), fill_(options.FillMissingWithMean),
          n_(static_cast<double>(data.SampleCount)), loci_(loci) {
        const int maxCode = static_cast<int>(options.MaxAllelesPerLocus);
        CheckAlleleCodes(loci, maxCode);
        NoteCodeZero(loci);
        const Table<double> table = fill_ ? MeanShares(maxCode) : BuildAlleleTable(data, maxCode);
        for (std::size_t l : loci) {
            for (int a = 1; a <= maxCode; ++a) {
                if (table(l, a) >= options.MinAlleleFreq)
                    admitted_.push_back({l, double(a), table(l, a)});
            }
        }
        // Deviations of every individual from the frequencies, in term order.
        const std::size_t n = static_cast<std::size_t>(data.SampleCount);
        shares_ = Table<double>(n, admitted_.size());
        deviations_ = Table<double>(n, admitted_.size());
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t t = 0; t < admitted_.size(); ++t) {
                const AdmittedAllele& allele = admitted_[t];
                shares_(i, t) = fill_ ? FilledShare(i, allele)
                                      : AlleleShare(data, i, allele.locus, allele.code);
                deviations_(i, t) = shares_(i, t) - allele.frequency;
            }
        }
        deviationSum_ = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t t = 0; t < admitted_.size(); ++t) {
                deviationSum_ += deviations_(i, t) * deviations_(i, t);
            }
        }
        if (deviationSum_ == 0) {
            throw AnalysisRefusal(
                "The sum of squared deviations of the allele shares is 0 (no admitted allele "
                "varies among the individuals), so " +
                    std::string(moran ? "Moran's I" : "Geary's c") + " has no value",
                WayOut::LowerMinAlleleFreqOrOtherLoci);
        }
    }

    bool RecountsPairs() const override { return true; }

    std::vector<std::string> Warnings() const override { return warnings_; }
    std::optional<long long> FilledGenotypes() const override {
        return fill_ ? std::optional<long long>(filled_) : std::nullopt;
    }

    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        const double* rowI = moran_ ? deviations_.row(i) : shares_.row(i);
        const double* rowJ = moran_ ? deviations_.row(j) : shares_.row(j);
        double term = 0;
        if (moran_) {
            for (std::size_t t = 0; t < admitted_.size(); ++t)
                term += rowI[t] * rowJ[t];
        } else {
            for (std::size_t t = 0; t < admitted_.size(); ++t) {
                const double difference = rowI[t] - rowJ[t];
                term += difference * difference;
            }
        }
        first = term;
    }

    ClassStatistic Statistic(double pairCount, double termSum, double,
                             bool permuted) const override {
        if (!(pairCount > 0))
            return {0, false};
        const double z = deviationSum_;
        if (moran_)
            return {(termSum * n_) / (z * pairCount), true};
        // The observed and the permuted Geary statistic group their factors
        // differently; both are kept so every value is reproduced exactly.
        if (permuted)
            return {((n_ - 1) / (pairCount * 2)) * (termSum / z), true};
        return {(termSum * (n_ - 1)) / (z * pairCount * 2), true};
    }

    double ReferenceValue(const PairValues&) const override { return moran_ ? -1 / (n_ - 1) : 1; }
    bool OffersPairBlocks() const override { return true; }
    double ReferenceOfTotals(const PairTotals&) const override { return ReferenceValue({}); }
    bool SimilarityLike() const override { return moran_; }
    std::optional<double> MantelFactor() const override {
        return moran_ ? n_ / deviationSum_ : (n_ - 1) / (2 * deviationSum_);
    }

    std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const override;

  private:
    int TypedCopies(std::size_t i, std::size_t l) const {
        return (data_.Allele1(i, l) != kMissingAllele ? 1 : 0) +
               (data_.Allele2(i, l) != kMissingAllele ? 1 : 0);
    }

    // The share of `allele` in individual i: of its two copies, of its one
    // typed copy, or the locus mean share (the allele's frequency over the
    // typed individuals) when it has none.
    double FilledShare(std::size_t i, const AdmittedAllele& allele) const {
        const double a1 = data_.Allele1(i, allele.locus);
        const double a2 = data_.Allele2(i, allele.locus);
        switch (TypedCopies(i, allele.locus)) {
        case 2:
            return AlleleShare(data_, i, allele.locus, allele.code);
        case 1:
            return (a1 != kMissingAllele ? a1 : a2) == allele.code ? 1 : 0;
        default:
            return allele.frequency;
        }
    }

    // The mean share of every code at each selected locus over the
    // individuals with a typed copy there ([locus][code]); counts the
    // genotypes to fill. A locus typed in no individual is refused.
    Table<double> MeanShares(int maxCode) {
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        Table<double> table(static_cast<std::size_t>(data_.LocusCount),
                            static_cast<std::size_t>(maxCode) + 1, 0.0);
        std::vector<int> untyped;
        for (std::size_t l : loci_) {
            double typed = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const int copies = TypedCopies(i, l);
                filled_ += copies < 2 ? 1 : 0;
                if (copies == 0)
                    continue;
                typed += 1;
                for (double allele : {data_.Allele1(i, l), data_.Allele2(i, l)}) {
                    if (allele != kMissingAllele)
                        table(l, static_cast<std::size_t>(allele)) += copies == 2 ? 0.5 : 1;
                }
            }
            if (typed == 0) {
                untyped.push_back(static_cast<int>(l + 1));
                continue;
            }
            for (int a = 1; a <= maxCode; ++a) {
                if (table(l, a) > 0)
                    table(l, a) = table(l, a) / typed;
            }
        }
        if (!untyped.empty()) {
            throw AnalysisRefusal(std::string(untyped.size() == 1 ? "Locus " : "Loci ") +
                                      NumberList(untyped) +
                                      (untyped.size() == 1 ? " has" : " have") +
                                      " no typed allele in any individual, so no mean share "
                                      "can fill the missing ones",
                                  WayOut::LeaveOutLoci, std::move(untyped));
        }
        return table;
    }

    static std::string NumberList(const std::vector<int>& numbers) {
        std::string text;
        for (std::size_t k = 0; k < numbers.size(); ++k)
            text += (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
        return text;
    }

    // Every selected locus with missing alleles is named at once, so that
    // one run tells the user all the loci to leave out.
    void CheckTypedEverywhere(const std::vector<std::size_t>& loci) const {
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        std::string found;
        std::vector<int> untyped;
        for (std::size_t l : loci) {
            int individuals = 0;
            for (std::size_t i = 0; i < n; ++i) {
                individuals +=
                    data_.Allele1(i, l) == kMissingAllele || data_.Allele2(i, l) == kMissingAllele;
            }
            if (individuals == 0)
                continue;
            found += std::string(untyped.empty() ? "" : ", ") + std::to_string(l + 1) + " (" +
                     data_.LocusNames[l] + ") in " + std::to_string(individuals) +
                     (individuals == 1 ? " individual" : " individuals");
            untyped.push_back(static_cast<int>(l + 1));
        }
        if (!untyped.empty()) {
            const std::string what = untyped.size() == 1 ? "locus " : "loci ";
            throw AnalysisRefusal("Missing alleles (-1) at " + what + found +
                                      ". The correlograms need every allele typed at the "
                                      "selected loci",
                                  WayOut::LeaveOutLociOrFillMean, std::move(untyped));
        }
    }

    // The shares run over the codes from 1: code 0 passes the check of the
    // codes but is never counted, which a user would not guess.
    void NoteCodeZero(const std::vector<std::size_t>& loci) {
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        std::string found;
        int count = 0;
        for (std::size_t l : loci) {
            bool zero = false;
            for (std::size_t i = 0; i < n && !zero; ++i)
                zero = data_.Allele1(i, l) == 0 || data_.Allele2(i, l) == 0;
            if (!zero)
                continue;
            found += std::string(count == 0 ? "" : ", ") + std::to_string(l + 1) + " (" +
                     data_.LocusNames[l] + ")";
            ++count;
        }
        if (count > 0) {
            warnings_.push_back(std::string(count == 1 ? "Locus " : "Loci ") + found +
                                (count == 1 ? " holds" : " hold") +
                                " allele code 0: code 0 is not counted by this measure; "
                                "recode alleles from 1.");
        }
    }

    void CheckAlleleCodes(const std::vector<std::size_t>& loci, int maxCode) const {
        if (!fill_)
            CheckTypedEverywhere(loci);
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t l : loci) {
                for (double allele : {data_.Allele1(i, l), data_.Allele2(i, l)}) {
                    if (allele >= 0 && allele <= maxCode && allele == std::floor(allele))
                        continue;
                    if (fill_ && allele == kMissingAllele)
                        continue;
                    const std::string locus =
                        std::to_string(l + 1) + " (" + data_.LocusNames[l] + ")";
                    const std::string where =
                        "Individual " + std::to_string(i + 1) + ", locus " + locus;
                    throw AnalysisRefusal(
                        where + ": allele code " + Number(allele) +
                            " is outside the whole numbers 0 to " + std::to_string(maxCode),
                        WayOut::LeaveOutLocusOrRaiseMaxAlleles, {static_cast<int>(l + 1)});
                }
            }
        }
    }

    friend class AlleleShareLeaveOneOut;

    const DataSetFields& data_;
    bool moran_;
    bool fill_;
    double n_;
    std::vector<std::size_t> loci_;
    long long filled_ = 0; // genotypes with a missing allele, when filling
    std::vector<AdmittedAllele> admitted_;
    Table<double> shares_;
    Table<double> deviations_;
    double deviationSum_ = 0;
    std::vector<std::string> warnings_;
};

// Moran's I and Geary's c without each selected locus: a pair term is a sum
// over the admitted alleles, locus by locus, so the term without a locus is
// the total less that locus's part, and the sum of squared deviations loses
// that locus's terms (added again without them, in the order a run without
// the locus adds them).
class AlleleShareLeaveOneOut final : public LeaveOneOutPass {
  public:
    explicit AlleleShareLeaveOneOut(const AlleleShareCorrelogram& c) : c_(c) {
        const std::size_t n = static_cast<std::size_t>(c.data_.SampleCount);
        const std::size_t terms = c.admitted_.size();
        for (const std::size_t locus : c.loci_) {
            std::size_t begin = 0;
            while (begin < terms && c.admitted_[begin].locus != locus)
                ++begin;
            std::size_t end = begin;
            while (end < terms && c.admitted_[end].locus == locus)
                ++end;
            groups_.emplace_back(begin, end);
            double z = 0;
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t t = 0; t < terms; ++t) {
                    if (t >= begin && t < end)
                        continue;
                    z += c.deviations_(i, t) * c.deviations_(i, t);
                }
            }
            deviationSums_.push_back(z);
        }
    }

    std::size_t Entries() const override { return groups_.size(); }

    void PairValues(std::size_t i, std::size_t j, double* first, double*) const override {
        const double* rowI = c_.moran_ ? c_.deviations_.row(i) : c_.shares_.row(i);
        const double* rowJ = c_.moran_ ? c_.deviations_.row(j) : c_.shares_.row(j);
        // Every term at once (a loop the compiler vectorises), then the
        // terms of each locus added up.
        thread_local std::vector<double> terms;
        const std::size_t count = c_.admitted_.size();
        terms.resize(count);
        if (c_.moran_) {
            for (std::size_t t = 0; t < count; ++t)
                terms[t] = rowI[t] * rowJ[t];
        } else {
            for (std::size_t t = 0; t < count; ++t)
                terms[t] = (rowI[t] - rowJ[t]) * (rowI[t] - rowJ[t]);
        }
        double total = 0;
        for (std::size_t e = 0; e < groups_.size(); ++e) {
            double part = 0;
            for (std::size_t t = groups_[e].first; t < groups_[e].second; ++t)
                part += terms[t];
            first[e] = part;
            total += part;
        }
        for (std::size_t e = 0; e < groups_.size(); ++e)
            first[e] = total - first[e];
    }

    ClassStatistic Statistic(std::size_t e, double pairCount, double termSum,
                             double) const override {
        if (!(pairCount > 0))
            return {0, false};
        const double z = deviationSums_[e];
        if (c_.moran_)
            return {(termSum * c_.n_) / (z * pairCount), true};
        return {(termSum * (c_.n_ - 1)) / (z * pairCount * 2), true};
    }

    std::optional<double> ReferenceValue(std::size_t e, double, double, double) const override {
        if (deviationSums_[e] == 0)
            return std::nullopt; // no admitted allele varies without this locus
        return c_.moran_ ? -1 / (c_.n_ - 1) : 1;
    }

    double MantelFactor(std::size_t e) const override {
        const double z = deviationSums_[e];
        return c_.moran_ ? c_.n_ / z : (c_.n_ - 1) / (2 * z);
    }

  private:
    const AlleleShareCorrelogram& c_;
    std::vector<std::pair<std::size_t, std::size_t>> groups_; // admitted alleles of each locus
    std::vector<double> deviationSums_;                       // without each locus
};

std::unique_ptr<LeaveOneOutPass> AlleleShareCorrelogram::MakeLeaveOneOutPass() const {
    return std::make_unique<AlleleShareLeaveOneOut>(*this);
}

} // namespace

std::unique_ptr<PairMeasure> MakeGregoriusGenotypeDistogram(const DataSetFields& data,
                                                            const AnalysisOptions& /*options*/) {
    return std::make_unique<GregoriusGenotypeDistogram>(
        data, SelectedIndexes(data.LocusSelected, "locus"));
}

namespace {

std::unique_ptr<PairMeasure>
MakeAlleleShareCorrelogram(const DataSetFields& data, const AnalysisOptions& options, bool moran) {
    std::vector<std::size_t> loci = SelectedIndexes(data.LocusSelected, "locus");
    const double maxCode = options.MaxAllelesPerLocus;
    if (!(maxCode >= 1 && maxCode <= 100000 && maxCode == std::floor(maxCode))) {
        throw AnalysisRefusal("\"Maximum  No. of alleles per locus\" must be a whole number "
                              "from 1 to 100000; it is " +
                              Number(maxCode) + ".");
    }
    return std::make_unique<AlleleShareCorrelogram>(data, options, std::move(loci), moran);
}

} // namespace

std::unique_ptr<PairMeasure> MakeMoranCorrelogram(const DataSetFields& data,
                                                  const AnalysisOptions& options) {
    return MakeAlleleShareCorrelogram(data, options, true);
}

std::unique_ptr<PairMeasure> MakeGearyCorrelogram(const DataSetFields& data,
                                                  const AnalysisOptions& options) {
    return MakeAlleleShareCorrelogram(data, options, false);
}

} // namespace tolmara
