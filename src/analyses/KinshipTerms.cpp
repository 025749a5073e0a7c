/*
 * Builds the per-locus terms that Loiselle's or Ritland's kinship estimator sums over a pair of
 * individuals. For each selected locus the constructor collects the distinct allele codes, each
 * individual's share of every allele among its defined copies, and the sample frequencies. Loci
 * that do not vary are listed as monomorphic and skipped. Each used locus gets a contiguous range
 * of terms, begin_[q] to begin_[q+1], in one row per individual, so a pair's numerator at a locus
 * is a product summed over that range. PairSums adds these numerators and weights over the loci
 * reached through ForEachLocusTerm.
 */
#include "analyses/KinshipTerms.h"

#include <algorithm>
#include <cmath>

namespace tolmara {

namespace {

constexpr double kMissingCode = -1;

bool Defined(double code) {
    // A code counts as typed unless it equals the missing code -1 or is NaN.
    return code != kMissingCode && !std::isnan(code);
}

// A locus varies for Loiselle's estimator when D is above rounding.
constexpr double kSmallestDiversity = 1e-15;

} // namespace

const char* KinshipEstimatorName(KinshipEstimator estimator) {
    return estimator == KinshipEstimator::Loiselle ? "Loiselle (Nason)" : "Ritland";
}

KinshipTerms::KinshipTerms(const DataSetFields& data, const std::vector<std::size_t>& loci,
                           bool haploid, KinshipEstimator estimator)
    : estimator_(estimator) {
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    // Example: a diploid with Allele1 = 3 and Allele2 = -1 gives {3}, one copy.
    const auto copiesOf = [&](std::size_t i, std::size_t l) {
        std::vector<double> copies;
        for (double code : {data.Allele1(i, l), data.Allele2(i, l)}) {
            if (Defined(code))
                copies.push_back(code);
            // Haploid data stop after Allele1 whether or not it is defined, so Allele2 is never
            // read.
            if (haploid)
                break;
        }
        return copies;
    };
    // Shares of every individual at every used locus, kept until the rows
    // are laid out.
    std::vector<std::vector<double>> shares; // [used locus][i * alleles + a]
    std::vector<std::vector<std::uint8_t>> typedAt;
    for (std::size_t l : loci) {
        std::vector<double> codes;
        for (std::size_t i = 0; i < n; ++i) {
            for (double code : copiesOf(i, l))
                codes.push_back(code);
        }
        std::sort(codes.begin(), codes.end());
        // After sorting and removing duplicates, position a in codes identifies allele a for the
        // shares, frequencies and terms.
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        const std::size_t alleles = codes.size();
        std::vector<double> share(n * alleles, 0.0);
        std::vector<std::uint8_t> typed(n, 0);
        std::vector<double> sum(alleles, 0.0);
        double typedIndividuals = 0, definedCopies = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<double> copies = copiesOf(i, l);
            if (copies.empty())
                continue;
            typed[i] = 1;
            typedIndividuals += 1;
            definedCopies += static_cast<double>(copies.size());
            for (std::size_t a = 0; a < alleles; ++a) {
                const auto count = std::count(copies.begin(), copies.end(), codes[a]);
                // Example: copies {3, 5} with codes {3, 5, 7} give shares 0.5, 0.5 and 0.
                share[i * alleles + a] =
                    static_cast<double>(count) / static_cast<double>(copies.size());
                sum[a] += share[i * alleles + a];
            }
        }
        std::vector<double> frequency(alleles, 0.0);
        double squares = 0;
        for (std::size_t a = 0; a < alleles; ++a) {
            // The frequency is the mean share over typed individuals, so each typed individual
            // weighs the same whatever its number of defined copies.
            frequency[a] = sum[a] / typedIndividuals;
            squares += frequency[a] * frequency[a];
        }
        const double diversity = 1 - squares;
        // Loiselle needs the diversity D = 1 - sum p^2 above rounding, while Ritland needs two
        // distinct codes. A locus where every copy is one allele has D = 0 and is listed as
        // monomorphic.
        const bool varies =
            estimator == KinshipEstimator::Loiselle ? diversity > kSmallestDiversity : alleles >= 2;
        if (!varies) {
            monomorphic_.push_back(l);
            continue;
        }
        used_.push_back(l);
        begin_.push_back(codes_.size());
        codes_.insert(codes_.end(), codes.begin(), codes.end());
        frequency_.insert(frequency_.end(), frequency.begin(), frequency.end());
        if (estimator == KinshipEstimator::Loiselle) {
            weight_.push_back(diversity);
            // The small-sample term is D divided by defined copies less one. Example: D = 0.5 over
            // 11 copies gives 0.05.
            bias_.push_back(diversity / (definedCopies - 1));
        } else {
            // Ritland weighs a locus by its allele count less one.
            weight_.push_back(static_cast<double>(alleles) - 1);
            bias_.push_back(0);
        }
        shares.push_back(std::move(share));
        typedAt.push_back(std::move(typed));
    }
    // This closing entry lets begin_[q + 1] bound the last used locus.
    begin_.push_back(codes_.size());
    terms_ = codes_.size();

    const std::size_t usedCount = used_.size();
    rows_.assign(n * terms_, 0.0);
    typed_.assign(n * usedCount, 0);
    for (std::size_t q = 0; q < usedCount; ++q) {
        const std::size_t alleles = begin_[q + 1] - begin_[q];
        for (std::size_t i = 0; i < n; ++i) {
            typed_[i * usedCount + q] = typedAt[q][i];
            for (std::size_t a = 0; a < alleles; ++a) {
                const double s = shares[q][i * alleles + a];
                const std::size_t t = begin_[q] + a;
                // Loiselle rows hold deviations from the frequency, while Ritland rows hold the
                // raw shares.
                rows_[i * terms_ + t] =
                    estimator == KinshipEstimator::Loiselle ? s - frequency_[t] : s;
            }
        }
    }
}

double KinshipTerms::LocusNumerator(std::size_t i, std::size_t j, std::size_t q) const {
    const double* rowI = rows_.data() + i * terms_;
    const double* rowJ = rows_.data() + j * terms_;
    double sum = 0;
    if (estimator_ == KinshipEstimator::Loiselle) {
        for (std::size_t t = begin_[q]; t < begin_[q + 1]; ++t)
            sum += rowI[t] * rowJ[t];
        return sum + bias_[q];
    }
    for (std::size_t t = begin_[q]; t < begin_[q + 1]; ++t)
        sum += rowI[t] * rowJ[t] / frequency_[t];
    return sum - 1;
}

// Returns false, with both sums zero, when no used locus is typed in both individuals.
bool KinshipTerms::PairSums(std::size_t i, std::size_t j, double& numerator, double& weight) const {
    numerator = 0;
    weight = 0;
    bool any = false;
    ForEachLocusTerm(i, j, [&](std::size_t, double num, double wt) {
        numerator += num;
        weight += wt;
        any = true;
    });
    return any;
}

std::vector<double> KinshipTerms::Frequencies(std::size_t q) const {
    return {frequency_.begin() + static_cast<std::ptrdiff_t>(begin_[q]),
            frequency_.begin() + static_cast<std::ptrdiff_t>(begin_[q + 1])};
}

std::vector<double> KinshipTerms::AlleleCodes(std::size_t q) const {
    return {codes_.begin() + static_cast<std::ptrdiff_t>(begin_[q]),
            codes_.begin() + static_cast<std::ptrdiff_t>(begin_[q + 1])};
}

} // namespace tolmara
