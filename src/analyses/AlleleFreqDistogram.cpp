// Allele frequencies of populations: mean Gregorius (option 1) or Nei
// (option 2) genetic distance per class.

#include "analyses/Analyses.h"
#include "analyses/LeaveOneOutPass.h"

#include <cmath>
#include <string>

namespace tolmara {

namespace {

// Kept exactly as users' files and reports have it, misspellings included.
inline constexpr const char* kNeiUndefined =
    "NEI' s distance is not definined for two populations with 0 alleles in commen!";

// Gregorius' and Nei's distances without each selected locus, from the
// locus-by-locus parts of a pair: the Gregorius distance is a mean of
// per-locus distances, Nei's a function of three sums over the loci. A
// locus without which two populations share no allele makes Nei's distance
// undefined (NaN), and a run without that locus would refuse.
class AlleleFreqLeaveOneOut final : public LeaveOneOutPass {
  public:
    // Holds references to the data and to the loci list, so it must not outlive the distogram that
    // owns that list. lociWithout_ is the number of loci left once one is removed; with a single
    // selected locus it is 0.
    AlleleFreqLeaveOneOut(const DataSetFields& data, const std::vector<std::size_t>& loci, bool nei)
        : data_(data), loci_(loci), nei_(nei), lociWithout_(static_cast<double>(loci.size()) - 1) {}

    std::size_t Entries() const override { return loci_.size(); }

    // The value without each locus is found in two sweeps. The first sweep stores each locus's
    // parts and adds them into the totals. The second subtracts one locus's part from the totals.
    // This avoids a full recomputation per left-out locus. The buffer is thread_local and reused
    // across calls, and assign zeroes it each time.
    void PairValues(std::size_t i, std::size_t j, double* first, double*) const override {
        thread_local std::vector<double> parts;
        parts.assign(3 * loci_.size(), 0.0);
        double total[3] = {0, 0, 0};
        for (std::size_t e = 0; e < loci_.size(); ++e) {
            const std::size_t l = loci_[e];
            const double* x = data_.AlleleFreq.profile(i, l);
            const double* y = data_.AlleleFreq.profile(j, l);
            double* part = parts.data() + 3 * e;
            for (int a = 0; a < data_.AlleleCount[l]; ++a) {
                if (nei_) {
                    part[0] += x[a] * y[a];
                    part[1] += x[a] * x[a];
                    part[2] += y[a] * y[a];
                } else {
                    // Gregorius uses only part[0]. Parts 1 and 2 stay zero, so adding them into
                    // the totals below changes nothing.
                    part[0] += std::fabs(x[a] - y[a]) * 0.5;
                }
            }
            for (int k = 0; k < 3; ++k)
                total[k] += part[k];
        }
        // Example for Gregorius with three loci whose per-locus distances are 0.2, 0.4 and 0.6:
        // the total is 1.2, and without the second locus first[1] = (1.2 - 0.4) / 2 = 0.4.
        for (std::size_t e = 0; e < loci_.size(); ++e) {
            const double* part = parts.data() + 3 * e;
            if (!nei_) {
                // With one locus this is 0 / 0 and gives NaN. ReferenceValue turns that case into
                // no value.
                first[e] = (total[0] - part[0]) / lociWithout_;
                continue;
            }
            // These are Nei's three sums over the remaining loci. If the two populations share no
            // allele there, jxy is not positive and the entry is marked NaN.
            const double jxy = total[0] - part[0];
            first[e] = jxy > 0
                           ? -std::log(jxy / std::sqrt((total[1] - part[1]) * (total[2] - part[2])))
                           : std::nan("");
        }
    }

    ClassStatistic Statistic(std::size_t, double pairCount, double sum, double) const override {
        return ClassMean(pairCount, sum);
    }

    std::optional<double> ReferenceValue(std::size_t, double pairCount, double sum,
                                         double) const override {
        // A NaN from any pair carries into the class sum, so this single check on the sum catches
        // every undefined pair.
        if (!(lociWithout_ > 0) || std::isnan(sum))
            return std::nullopt; // no locus left, or Nei's distance undefined for a pair
        return sum / pairCount;
    }

    double MantelFactor(std::size_t) const override { return 1; }

  private:
    const DataSetFields& data_;
    const std::vector<std::size_t>& loci_;
    bool nei_;
    double lociWithout_;
};

// A pair measure over the selected loci. nei_ chooses Nei's distance over the Gregorius distance
// for every pair.
class AlleleFreqDistogram final : public PairMeasure {
  public:
    AlleleFreqDistogram(const DataSetFields& data, std::vector<std::size_t> loci, bool nei)
        : data_(data), loci_(std::move(loci)), nei_(nei) {}

    // Only the first value is filled; the second output is left untouched.
    void PairValue(std::size_t i, std::size_t j, double& first, double&) const override {
        first = nei_ ? NeiDistance(i, j) : GregoriusDistance(i, j);
    }

    // Only Nei's distance can be NaN, so Gregorius skips this scan. The pairs are visited with i <
    // j in row order, so the refusal names the first undefined pair in that order.
    void InspectPairValues(PairValues& values) override {
        if (!nei_)
            return;
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (!std::isnan(values.first[PairIndex(values.order, n, i, j)]))
                    continue;
                throw AnalysisRefusal(std::string(kNeiUndefined) + "\nPopulations " +
                                      std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                                      " have no allele in common at the selected loci.");
            }
        }
    }

    ClassStatistic Statistic(double pairCount, double sum, double, bool) const override {
        return ClassMean(pairCount, sum);
    }

    // The reference value is the mean of the first values over all pairs.
    double ReferenceValue(const PairValues& values) const override {
        return MeanOfAllPairs(values.first);
    }

    std::unique_ptr<LeaveOneOutPass> MakeLeaveOneOutPass() const override {
        return std::make_unique<AlleleFreqLeaveOneOut>(data_, loci_, nei_);
    }

    bool OffersPairBlocks() const override { return true; }
    // The block holds its values row by row, so index must advance once for every partner j, even
    // when no refusal is raised. The refusal names the first undefined pair within this block.
    void InspectPairBlock(const HeldBlock& block) override {
        if (!nei_)
            return;
        const std::size_t n = static_cast<std::size_t>(data_.SampleCount);
        std::size_t index = 0;
        for (std::size_t i = block.rows.rowBegin; i < block.rows.rowEnd; ++i) {
            const auto [jBegin, jEnd] = PairRowPartners(block.values.order, n, i);
            for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
                if (std::isnan(block.values.first[index]))
                    throw AnalysisRefusal(std::string(kNeiUndefined) + "\nPopulations " +
                                          std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                                          " have no allele in common at the selected loci.");
            }
        }
    }
    // This is the same mean over all pairs as ReferenceValue, built from running totals instead of
    // the full value table.
    double ReferenceOfTotals(const PairTotals& totals) const override {
        return totals.firstSum / totals.pairs;
    }

  private:
    // For each locus, take half the summed absolute frequency differences, then average over the
    // loci. For example, profiles (0.5, 0.5) and (1, 0) give 0.5 * (0.5 + 0.5) = 0.5 at that
    // locus.
    double GregoriusDistance(std::size_t i, std::size_t j) const {
        double sum = 0;
        for (std::size_t l : loci_) {
            const double* x = data_.AlleleFreq.profile(i, l);
            const double* y = data_.AlleleFreq.profile(j, l);
            double g = 0;
            for (int a = 0; a < data_.AlleleCount[l]; ++a)
                g += std::fabs(x[a] - y[a]) * 0.5;
            sum += g;
        }
        return sum / static_cast<double>(loci_.size());
    }

    // The sums run over every selected locus and allele before the logarithm is taken. Identical
    // profiles make jxy = jx = jy, so the distance is -ln(1) = 0.
    double NeiDistance(std::size_t i, std::size_t j) const {
        double jxy = 0, jx = 0, jy = 0;
        for (std::size_t l : loci_) {
            const double* x = data_.AlleleFreq.profile(i, l);
            const double* y = data_.AlleleFreq.profile(j, l);
            for (int a = 0; a < data_.AlleleCount[l]; ++a) {
                jxy += x[a] * y[a];
                jx += x[a] * x[a];
                jy += y[a] * y[a];
            }
        }
        // Undefined: marked here and reported for the first such pair in
        // pair order once all values are known.
        if (jxy == 0)
            return std::nan("");
        const double product = jx * jy;
        const double root = std::sqrt(product);
        return -std::log(jxy / root);
    }

    const DataSetFields& data_;
    std::vector<std::size_t> loci_;
    bool nei_;
};

} // namespace

// The options are ignored. The loci are the ones marked in LocusSelected, and false selects the
// Gregorius distance.
std::unique_ptr<PairMeasure> MakeGregoriusFrequencyDistogram(const DataSetFields& data,
                                                             const AnalysisOptions& /*options*/) {
    return std::make_unique<AlleleFreqDistogram>(data, SelectedIndexes(data.LocusSelected, "locus"),
                                                 false);
}

// This factory differs from the Gregorius one only in passing true, which selects Nei's distance
// and its refusal for undefined pairs.
std::unique_ptr<PairMeasure> MakeNeiDistogram(const DataSetFields& data,
                                              const AnalysisOptions& /*options*/) {
    return std::make_unique<AlleleFreqDistogram>(data, SelectedIndexes(data.LocusSelected, "locus"),
                                                 true);
}

} // namespace tolmara
