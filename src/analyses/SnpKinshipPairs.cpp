/*
 * Turns a SnpMatrix into per-SNP coefficients and per-sample and per-pair sums, from which
 * PairSums builds each pair's kinship numerator and weight over the SNPs typed in both. The
 * constructor counts allele frequencies, splits the selected SNPs into used and monomorphic ones,
 * sets gamma, beta, alpha and weight per used SNP, lays out the used SNPs and sums each sample's
 * terms. Prepare must run before PairSums. It fills the pair products (Loiselle popcounts or
 * Ritland dot products) and, only when some call is missing, the correction rows and both-missing
 * counts. Release drops those pair-sized buffers.
 */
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
// Ritland's products are added 256 used SNPs at a time, as one dense block of n rows.
constexpr std::size_t kSnpsPerBlock = 256;
// Rows of corrections that each worker task handles in PrepareCorrections.
constexpr std::size_t kRowsPerTask = 16;
// Values of the per-sample rows of the SNPs with missing calls laid out at
// once (8 MiB): a batch of groups of SNPs is added to each sample's row of
// corrections while that row is in cache.
constexpr std::size_t kBatchValues = std::size_t{1} << 20;
constexpr std::size_t kCalled = SnpMatrix::kCalled;
constexpr std::size_t kHasAlt = SnpMatrix::kHasAlt;
constexpr std::size_t kTwoAlt = SnpMatrix::kTwoAlt;
constexpr std::size_t kPlanes = SnpMatrix::kPlanes;

// Calls visit(bit) for every set bit of `bits`, lowest first.
template <class Visit> void ForEachBit(std::uint64_t bits, Visit visit) {
    // bits &= bits - 1 clears the lowest set bit, so 0b1010 visits 1, then 3.
    for (; bits != 0; bits &= bits - 1)
        visit(static_cast<std::size_t>(__builtin_ctzll(bits)));
}

// The bits of a group that hold SNPs (rows may be padded by whole groups).
std::uint64_t ValidBits(std::size_t snps, std::size_t group) {
    // Example with 100 SNPs: group 1 keeps its low 36 bits, and group 2 and later groups return 0.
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
    // Typed samples and ALT copies (haploid: the first allele, ALT in 1/1
    // only, counted twice) of every column, from the bits.
    std::vector<std::uint32_t> typedCount(genotypes.SnpCount(), 0), altCount(typedCount);
    // The counts cover every column of genotypes, not just loci, because they are indexed directly
    // by column.
    for (std::size_t i = 0; i < n_; ++i) {
        const std::uint64_t* row = genotypes.Row(i);
        for (std::size_t g = 0; g < genotypes.GroupsPerRow(); ++g) {
            const std::uint64_t* word = row + g * kPlanes;
            // In haploid data the ALT bit of a heterozygous call is ignored, so only a 1/1 call
            // adds ALT, and it adds two copies.
            const std::uint64_t hasAlt = haploid ? word[kTwoAlt] : word[kHasAlt];
            ForEachBit(word[kCalled], [&](std::size_t b) { ++typedCount[g * 64 + b]; });
            ForEachBit(hasAlt, [&](std::size_t b) { ++altCount[g * 64 + b]; });
            // An ALT bit plus a two-ALT bit gives altCount the dosage 0, 1 or 2 of each typed
            // sample.
            ForEachBit(word[kTwoAlt], [&](std::size_t b) { ++altCount[g * 64 + b]; });
        }
    }
    for (std::size_t l : loci) {
        // The shares summed as for allele codes: REF 1 - x, ALT x.
        const double typed = typedCount[l];
        // Worked example: four typed dosages 0, 1, 2, 2 give altCount 5, altSum 2.5, refSum 1.5,
        // alt 0.625, ref 0.375 and diversity 0.46875.
        const double altSum = 0.5 * altCount[l], refSum = typed - altSum;
        const double ref = typed > 0 ? refSum / typed : 0;
        const double alt = typed > 0 ? altSum / typed : 0;
        const double diversity = 1 - (ref * ref + alt * alt);
        // Requiring both sums above zero keeps Ritland's divisions by ref and alt finite. Loiselle
        // also drops SNPs whose diversity is within rounding of zero.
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
            // Since ref + alt is 1 for a typed column, this equals -2 alt.
            beta_.push_back(-(1 - ref + alt));
            // (1 - ref)^2 + alt^2 equals 2 alt^2; the last term is the small-sample part.
            alpha_.push_back((1 - ref) * (1 - ref) + alt * alt + diversity / (copies - 1));
            weight_.push_back(diversity);
        } else {
            gamma_.push_back(1 / alt + 1 / ref);
            beta_.push_back(-1 / ref);
            alpha_.push_back(1 / ref - 1);
            weight_.push_back(1);
        }
    }
    // From here on, SNPs are addressed by their position q in used_, which is bit q of planes_.
    LayOutUsedSnps(genotypes, haploid);

    const std::size_t snps = used_.size();
    sampleNumerator_.assign(n_, 0.0);
    sampleMissingWeight_.assign(n_, 0.0);
    sampleMissing_.assign(n_, 0);
    for (std::size_t i = 0; i < n_; ++i) {
        const std::uint64_t* row = planes_->Row(i);
        for (std::size_t g = 0; g < planes_->GroupsPerRow(); ++g) {
            const std::uint64_t* word = row + g * kPlanes;
            const auto addBeta = [&](std::size_t b) {
                // Each ALT-plane bit adds half of beta, so dosage d adds beta d/2, the beta x
                // term.
                sampleNumerator_[i] += 0.5 * beta_[g * 64 + b];
            };
            ForEachBit(word[kHasAlt], addBeta);
            ForEachBit(word[kTwoAlt], addBeta);
            // ValidBits drops padding bits past the last used SNP, which would otherwise read as
            // uncalled and be counted as missing.
            const std::uint64_t missing = ~word[kCalled] & ValidBits(snps, g);
            anyMissing_ = anyMissing_ || missing != 0;
            sampleMissing_[i] += static_cast<std::uint32_t>(__builtin_popcountll(missing));
            ForEachBit(missing, [&](std::size_t b) {
                // The alpha of a missing SNP is taken off here and its weight recorded, so
                // PairSums can start from alphaSum_ and weightSum_ and subtract per sample.
                sampleNumerator_[i] -= alpha_[g * 64 + b];
                sampleMissingWeight_[i] += weight_[g * 64 + b];
            });
        }
    }
    for (std::size_t q = 0; q < snps; ++q) {
        alphaSum_ += alpha_[q];
        weightSum_ += weight_[q];
    }
}

void SnpKinshipPairs::LayOutUsedSnps(const SnpMatrix& genotypes, bool haploid) {
    // Diploid data that uses every column is read in place. planes_ then points into genotypes,
    // which must outlive this object and stay unchanged while Prepare reads it.
    if (!haploid && used_.size() == genotypes.SnpCount()) {
        planes_ = &genotypes;
        return;
    }
    // Otherwise used SNP q is copied to bit q of a new matrix, so the copy holds only the used
    // columns, in the order of used_.
    copy_ = SnpMatrix(n_, used_.size());
    for (std::size_t i = 0; i < n_; ++i) {
        const std::uint64_t* from = genotypes.Row(i);
        std::uint64_t* to = copy_.Row(i);
        for (std::size_t q = 0; q < used_.size(); ++q) {
            const std::uint64_t* word = from + (used_[q] / 64) * kPlanes;
            const unsigned shift = used_[q] % 64;
            const std::uint64_t twoAlt = (word[kTwoAlt] >> shift) & 1;
            // Haploid: the ALT plane takes the two-ALT bit, so a heterozygous call reads as REF
            // and 1/1 as dosage 2.
            const std::uint64_t hasAlt = haploid ? twoAlt : (word[kHasAlt] >> shift) & 1;
            std::uint64_t* target = to + (q / 64) * kPlanes;
            target[kCalled] |= ((word[kCalled] >> shift) & 1) << (q % 64);
            target[kHasAlt] |= hasAlt << (q % 64);
            target[kTwoAlt] |= twoAlt << (q % 64);
        }
    }
    planes_ = &copy_;
}

// Loiselle needs one 32-bit ALT product count per pair; Ritland needs one double per pair plus one
// block of n by 256 doubles. Missing calls add the n by n correction rows, one batch of laid-out
// rows and a both-missing count per pair, and for Loiselle also a weight per pair.
std::uint64_t SnpKinshipPairs::WorkingBytes() const {
    const std::uint64_t n = n_, pairs = PairCountOf(n);
    const bool loiselle = estimator_ == KinshipEstimator::Loiselle;
    std::uint64_t bytes = loiselle ? pairs * sizeof(std::uint32_t) : 0;
    if (!loiselle)
        bytes += pairs * sizeof(double) + n * kSnpsPerBlock * sizeof(double);
    if (anyMissing_) {
        bytes +=
            n * n * sizeof(double) + kBatchValues * sizeof(double) + pairs * sizeof(std::uint32_t);
        if (loiselle)
            bytes += pairs * sizeof(double);
    }
    return bytes;
}

bool SnpKinshipPairs::Prepare(PairOrder order, int threads, const std::atomic<bool>& cancel) {
    // order_ is stored first because PrepareProducts, PrepareCorrections and PairSums index pairs
    // by it.
    order_ = order;
    if (estimator_ == KinshipEstimator::Loiselle) {
        SnpPairCounts counts;
        if (!CountSnpAltProducts(*planes_, order, threads, cancel, counts))
            return false;
        altProducts_ = std::move(counts.altProducts);
    } else if (!PrepareProducts(threads, cancel)) {
        return false;
    }
    // Without any missing call the corrections are skipped, and PairSums never reads them.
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
    // 600 used SNPs, for instance, go in blocks of 256, 256 and 88.
    for (std::size_t start = 0; start < snps; start += kSnpsPerBlock) {
        const std::size_t width = std::min(snps, start + kSnpsPerBlock) - start;
        block.assign(n_ * width, 0.0);
        for (std::size_t i = 0; i < n_; ++i) {
            for (std::size_t k = 0; k < width; ++k) {
                // Entries whose dosage is not above 0 stay 0; the others are sqrt(gamma) times x =
                // d/2, so the dot product of two rows sums gamma x_i x_j.
                const int dosage = planes_->Dosage(i, start + k);
                if (dosage > 0)
                    block[i * width + k] = root[start + k] * (0.5 * dosage);
            }
        }
        if (!AddRowDotProducts(block, width, n_, order_, threads, cancel, products_))
            return false;
    }
    return true;
}

// Row j of the corrections gets, for every SNP q missing in j, the row of
// beta_q x_iq over the samples i, and -alpha_q/2 at each other sample
// missing at q; pair (j, b) with j < b the weight of each SNP missing in
// both. A batch of groups of SNPs at a time: their rows, and the samples
// missing at each, are laid out first.
bool SnpKinshipPairs::PrepareCorrections(int threads, const std::atomic<bool>& cancel) {
    const bool loiselle = estimator_ == KinshipEstimator::Loiselle;
    const std::size_t snps = used_.size(), groups = planes_->GroupsPerRow();
    missingRows_.assign(n_ * n_, 0.0);
    bothMissing_.assign(PairCountOf(n_), 0);
    if (loiselle)
        bothMissingWeight_.assign(PairCountOf(n_), 0.0);
    // Keeps the laid-out rows near kBatchValues, with at least one group per batch: with 1000
    // samples, 2^20 / 64000 gives 16 groups.
    const std::size_t groupsPerBatch =
        std::max<std::size_t>(1, kBatchValues / (64 * std::max<std::size_t>(1, n_)));
    std::vector<std::uint64_t> missing;
    std::vector<std::size_t> slotOf(groupsPerBatch * 64), columnOf;
    std::vector<std::vector<std::uint32_t>> missingOf; // [slot] samples missing there
    std::vector<double> rows;
    for (std::size_t first = 0; first < groups; first += groupsPerBatch) {
        const std::size_t last = std::min(groups, first + groupsPerBatch);
        missing.assign(last - first, 0);
        for (std::size_t i = 0; i < n_; ++i) {
            for (std::size_t g = first; g < last; ++g)
                missing[g - first] |= ~planes_->Row(i)[g * kPlanes + kCalled];
        }
        columnOf.clear();
        for (std::size_t g = first; g < last; ++g) {
            missing[g - first] &= ValidBits(snps, g);
            ForEachBit(missing[g - first], [&](std::size_t b) {
                // slotOf maps a bit of the batch to a dense slot, and columnOf maps the slot back
                // to its used SNP, so rows holds only columns with a missing call.
                slotOf[(g - first) * 64 + b] = columnOf.size();
                columnOf.push_back(g * 64 + b);
            });
        }
        const std::size_t slots = columnOf.size();
        if (slots == 0)
            continue;
        // Per group: its columns' rows and their missing samples in order.
        rows.assign(slots * n_, 0.0);
        // missingOf only grows, so its inner vectors are reused across batches; each task clears
        // its own slots before filling them.
        missingOf.resize(std::max(missingOf.size(), slots));
        // One task per group: every slot belongs to one group, so tasks write disjoint parts of
        // rows and missingOf, and each missingOf list comes out in rising sample order.
        const bool laidOut = ForEachIndex(last - first, threads, cancel, [&](std::size_t k) {
            const std::size_t g = first + k, base = k * 64;
            const std::uint64_t columns = missing[k];
            ForEachBit(columns, [&](std::size_t b) { missingOf[slotOf[base + b]].clear(); });
            for (std::size_t i = 0; i < n_; ++i) {
                const std::uint64_t* word = planes_->Row(i) + g * kPlanes;
                const auto addShare = [&](std::size_t b) {
                    const std::size_t s = slotOf[base + b];
                    rows[s * n_ + i] += 0.5 * beta_[columnOf[s]];
                };
                // Half of beta per ALT bit again gives beta x_iq for the slot's column.
                ForEachBit(word[kHasAlt] & columns, addShare);
                ForEachBit(word[kTwoAlt] & columns, addShare);
                ForEachBit(~word[kCalled] & columns, [&](std::size_t b) {
                    missingOf[slotOf[base + b]].push_back(static_cast<std::uint32_t>(i));
                });
            }
        });
        if (!laidOut)
            return false;
        // Rows j are split 16 per task. A task writes only its own rows of missingRows_ and the
        // pairs whose smaller sample is one of its j, so no two tasks share a total.
        const std::size_t tasks = (n_ + kRowsPerTask - 1) / kRowsPerTask;
        const bool done = ForEachIndex(tasks, threads, cancel, [&](std::size_t task) {
            const std::size_t end = std::min(n_, (task + 1) * kRowsPerTask);
            for (std::size_t j = task * kRowsPerTask; j < end; ++j) {
                double* out = missingRows_.data() + j * n_;
                for (std::size_t g = first; g < last; ++g) {
                    const std::size_t base = (g - first) * 64;
                    const std::uint64_t bits =
                        ~planes_->Row(j)[g * kPlanes + kCalled] & missing[g - first];
                    ForEachBit(bits, [&](std::size_t b) {
                        const std::size_t s = slotOf[base + b], q = columnOf[s];
                        const double* add = rows.data() + s * n_;
                        // Adding the whole row puts beta_q x_iq at every column i, for this SNP q
                        // missing in j.
                        for (std::size_t i = 0; i < n_; ++i)
                            out[i] += add[i];
                        for (const std::uint32_t other : missingOf[s]) {
                            if (other == j)
                                continue;
                            // j and other each get -alpha/2 in the other's row. PairSums subtracts
                            // both entries, so alpha is added back once for a SNP missing in both.
                            out[other] -= 0.5 * alpha_[q];
                            // Each both-missing pair is counted once, from its smaller sample.
                            if (other < j)
                                continue;
                            const std::size_t pair = PairIndex(order_, n_, j, other);
                            ++bothMissing_[pair];
                            if (loiselle)
                                bothMissingWeight_[pair] += weight_[q];
                        }
                    });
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
    // bothMissing_ was filled under the index of (smaller, larger), so this lookup orders the
    // pair; without missing calls it is not read.
    const std::size_t ordered =
        anyMissing_ ? PairIndex(order_, n_, std::min(i, j), std::max(i, j)) : 0;
    numerator = 0;
    weight = 0;
    // Inclusion-exclusion: the used SNPs, less those missing in i and those missing in j, plus
    // those missing in both, give the SNPs typed in both.
    const std::uint32_t both = static_cast<std::uint32_t>(used_.size()) - sampleMissing_[i] -
                               sampleMissing_[j] + (anyMissing_ ? bothMissing_[ordered] : 0);
    if (both == 0)
        return false;
    const bool loiselle = estimator_ == KinshipEstimator::Loiselle;
    // Loiselle: gamma 2 times x_i x_j = d_i d_j / 4 is half the dosage product count.
    numerator = (loiselle ? 0.5 * altProducts_[pair] : products_[pair]) + sampleNumerator_[i] +
                sampleNumerator_[j] + alphaSum_;
    if (anyMissing_)
        numerator -= missingRows_[j * n_ + i] + missingRows_[i * n_ + j];
    if (!loiselle) {
        // Ritland weights every SNP typed in both by 1.
        weight = static_cast<double>(both);
        return true;
    }
    // The same inclusion-exclusion as for the count, applied to the Loiselle weights w.
    weight = weightSum_ - sampleMissingWeight_[i] - sampleMissingWeight_[j];
    if (anyMissing_)
        weight += bothMissingWeight_[ordered];
    return true;
}

void SnpKinshipPairs::Release() {
    // Only the pair-sized buffers are freed; the per-SNP coefficients and per-sample sums from the
    // constructor stay.
    altProducts_ = {};
    products_ = {};
    missingRows_ = {};
    bothMissingWeight_ = {};
    bothMissing_ = {};
}

} // namespace tolmara
