#include "analyses/SnpKinshipPairs.h"

#include "analyses/SnpDotProducts.h"
#include "analyses/SnpPairCounts.h"
#include "base/WorkerPool.h"

#include <algorithm>
#include <cmath>

namespace tolmara {

namespace {

// As for the allele codes: a locus varies for Loiselle's estimator when its
// diversity is above rounding.
constexpr double kSmallestDiversity = 1e-15;
constexpr std::size_t kSnpsPerBlock = 256;
constexpr std::size_t kRowsPerTask = 16;

// The bits of a group that hold SNPs (rows may be padded by whole groups).
std::uint64_t ValidBits(std::size_t snps, std::size_t group) {
    if (group * 64 >= snps)
        return 0;
    const std::size_t left = snps - group * 64;
    return left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
}

} // namespace

SnpKinshipPairs::SnpKinshipPairs(const SnpMatrix& genotypes, const std::vector<std::size_t>& loci,
                                 bool haploid, KinshipEstimator estimator)
    : estimator_(estimator), n_(genotypes.SampleCount()) {
    const bool loiselle = estimator == KinshipEstimator::Loiselle;
    const auto dosageOf = [&](std::size_t i, std::size_t l) {
        const int dosage = genotypes.Dosage(i, l);
        // Haploid: the first allele of the genotype, ALT only in 1/1.
        return haploid && dosage == 1 ? 0 : dosage;
    };
    for (std::size_t l : loci) {
        // The shares summed as for allele codes: REF 1 - x, ALT x.
        double typed = 0, refSum = 0, altSum = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            const int dosage = dosageOf(i, l);
            if (dosage == kMissingDosage)
                continue;
            typed += 1;
            refSum += 1 - 0.5 * dosage;
            altSum += 0.5 * dosage;
        }
        const double ref = typed > 0 ? refSum / typed : 0;
        const double alt = typed > 0 ? altSum / typed : 0;
        const double diversity = 1 - (ref * ref + alt * alt);
        const bool varies = loiselle ? refSum > 0 && altSum > 0 && diversity > kSmallestDiversity
                                     : refSum > 0 && altSum > 0;
        if (!varies) {
            monomorphic_.push_back(l);
            continue;
        }
        used_.push_back(l);
        if (loiselle) {
            // (s_i - f)(s_j - f) summed over REF and ALT, with x = ALT share.
            const double copies = typed * (haploid ? 1 : 2);
            gamma_.push_back(2);
            beta_.push_back(-(1 - ref + alt));
            alpha_.push_back((1 - ref) * (1 - ref) + alt * alt + diversity / (copies - 1));
            weight_.push_back(diversity);
        } else {
            gamma_.push_back(1 / alt + 1 / ref);
            beta_.push_back(-1 / ref);
            alpha_.push_back(1 / ref - 1);
            weight_.push_back(1);
        }
    }

    genotypes_ = SnpMatrix(n_, used_.size());
    sampleBeta_.assign(n_, 0.0);
    for (std::size_t i = 0; i < n_; ++i) {
        for (std::size_t q = 0; q < used_.size(); ++q) {
            const int dosage = dosageOf(i, used_[q]);
            genotypes_.Set(i, q, dosage);
            if (dosage == kMissingDosage)
                anyMissing_ = true;
            else
                sampleBeta_[i] += beta_[q] * (0.5 * dosage);
        }
    }
    for (std::size_t q = 0; q < used_.size(); ++q) {
        alphaSum_ += alpha_[q];
        weightSum_ += weight_[q];
    }
}

std::uint64_t SnpKinshipPairs::WorkingBytes() const {
    const std::uint64_t n = n_;
    const bool loiselle = estimator_ == KinshipEstimator::Loiselle;
    std::uint64_t bytes = SnpMatrix::BytesFor(n, used_.size()) + 2 * PairCountOf(n) * 4;
    if (!loiselle)
        bytes += PairCountOf(n) * sizeof(double) + n * kSnpsPerBlock * sizeof(double);
    if (anyMissing_)
        bytes += (loiselle ? 2 : 1) * n * n * sizeof(double);
    return bytes;
}

bool SnpKinshipPairs::Prepare(PairOrder order, int threads, const std::atomic<bool>& cancel) {
    order_ = order;
    SnpPairCounts counts;
    if (!CountSnpAltProducts(genotypes_, order, threads, cancel, counts))
        return false;
    bothCalled_ = std::move(counts.bothCalled);
    if (estimator_ == KinshipEstimator::Loiselle)
        altProducts_ = std::move(counts.altProducts);
    counts.Release();
    if (estimator_ == KinshipEstimator::Ritland && !PrepareProducts(threads, cancel))
        return false;
    return !anyMissing_ || PrepareCorrections(threads, cancel);
}

// Ritland's product term: sum of gamma x_i x_j, as dot products of the rows
// sqrt(gamma) x.
bool SnpKinshipPairs::PrepareProducts(int threads, const std::atomic<bool>& cancel) {
    const std::size_t snps = used_.size();
    products_.assign(PairCountOf(n_), 0.0);
    std::vector<double> root(snps), block;
    for (std::size_t q = 0; q < snps; ++q)
        root[q] = std::sqrt(gamma_[q]);
    for (std::size_t start = 0; start < snps; start += kSnpsPerBlock) {
        const std::size_t width = std::min(snps, start + kSnpsPerBlock) - start;
        block.assign(n_ * width, 0.0);
        for (std::size_t i = 0; i < n_; ++i) {
            for (std::size_t k = 0; k < width; ++k) {
                const int dosage = genotypes_.Dosage(i, start + k);
                if (dosage > 0)
                    block[i * width + k] = root[start + k] * (0.5 * dosage);
            }
        }
        if (!AddRowDotProducts(block, width, n_, order_, threads, cancel, products_))
            return false;
    }
    return true;
}

// For each SNP l missing in sample j, sample i's share of what the sums over
// all SNPs hold beyond the SNPs typed in both: -beta x_i - alpha and -w when
// i is typed, half of -alpha and -w when i is missing too (the other half
// comes from the row of i).
bool SnpKinshipPairs::PrepareCorrections(int threads, const std::atomic<bool>& cancel) {
    const bool loiselle = estimator_ == KinshipEstimator::Loiselle;
    const std::size_t snps = used_.size();
    numeratorCorrection_.assign(n_ * n_, 0.0);
    if (loiselle)
        weightCorrection_.assign(n_ * n_, 0.0);
    constexpr std::size_t kCalled = SnpMatrix::kCalled;
    constexpr std::size_t kPlanes = SnpMatrix::kPlanes;
    std::vector<double> numeratorRows, weightRows;
    std::vector<std::size_t> slotOf(64);
    for (std::size_t group = 0; group < genotypes_.GroupsPerRow(); ++group) {
        const std::uint64_t valid = ValidBits(snps, group);
        std::uint64_t missing = 0;
        for (std::size_t i = 0; i < n_; ++i)
            missing |= ~genotypes_.Row(i)[group * kPlanes + kCalled];
        missing &= valid;
        if (missing == 0)
            continue;
        const std::size_t slots = static_cast<std::size_t>(__builtin_popcountll(missing));
        numeratorRows.assign(slots * n_, 0.0);
        weightRows.assign(loiselle ? slots * n_ : 0, 0.0);
        std::size_t slot = 0;
        for (std::uint64_t bits = missing; bits != 0; bits &= bits - 1, ++slot) {
            const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(bits));
            const std::size_t q = group * 64 + bit;
            slotOf[bit] = slot;
            for (std::size_t i = 0; i < n_; ++i) {
                const int dosage = genotypes_.Dosage(i, q);
                const bool typed = dosage != kMissingDosage;
                numeratorRows[slot * n_ + i] =
                    typed ? -beta_[q] * (0.5 * dosage) - alpha_[q] : -0.5 * alpha_[q];
                if (loiselle)
                    weightRows[slot * n_ + i] = typed ? -weight_[q] : -0.5 * weight_[q];
            }
        }
        const std::size_t tasks = (n_ + kRowsPerTask - 1) / kRowsPerTask;
        const bool done = ForEachIndex(tasks, threads, cancel, [&](std::size_t task) {
            const std::size_t end = std::min(n_, (task + 1) * kRowsPerTask);
            for (std::size_t j = task * kRowsPerTask; j < end; ++j) {
                std::uint64_t bits = ~genotypes_.Row(j)[group * kPlanes + kCalled] & valid;
                for (; bits != 0; bits &= bits - 1) {
                    const std::size_t s = slotOf[static_cast<std::size_t>(__builtin_ctzll(bits))];
                    double* numerator = numeratorCorrection_.data() + j * n_;
                    const double* add = numeratorRows.data() + s * n_;
                    for (std::size_t i = 0; i < n_; ++i)
                        numerator[i] += add[i];
                    if (!loiselle)
                        continue;
                    double* weight = weightCorrection_.data() + j * n_;
                    const double* addWeight = weightRows.data() + s * n_;
                    for (std::size_t i = 0; i < n_; ++i)
                        weight[i] += addWeight[i];
                }
            }
        });
        if (!done)
            return false;
    }
    return true;
}

bool SnpKinshipPairs::PairSums(std::size_t i, std::size_t j, double& numerator,
                               double& weight) const {
    const std::size_t pair = PairIndex(order_, n_, i, j);
    numerator = 0;
    weight = 0;
    if (bothCalled_[pair] == 0)
        return false;
    const bool loiselle = estimator_ == KinshipEstimator::Loiselle;
    numerator = (loiselle ? 0.5 * altProducts_[pair] : products_[pair]) + sampleBeta_[i] +
                sampleBeta_[j] + alphaSum_;
    weight = loiselle ? weightSum_ : static_cast<double>(bothCalled_[pair]);
    if (anyMissing_) {
        numerator += numeratorCorrection_[j * n_ + i] + numeratorCorrection_[i * n_ + j];
        if (loiselle)
            weight += weightCorrection_[j * n_ + i] + weightCorrection_[i * n_ + j];
    }
    return true;
}

void SnpKinshipPairs::Release() {
    bothCalled_ = {};
    altProducts_ = {};
    products_ = {};
    numeratorCorrection_ = {};
    weightCorrection_ = {};
}

} // namespace tolmara
