#pragma once
// The sums of the kinship coefficients of Loiselle and Ritland (see
// KinshipTerms.h) over SNPs, from the bit planes of a SnpMatrix. The shares
// of the ALT allele are x = d/2 for the ALT dosage d (haploid: 1 for a call
// of ALT, else 0), and those of REF 1 - x, so a pair's term at a SNP typed
// in both is
//   gamma x_i x_j + beta (x_i + x_j) + alpha,   weight w,
// with per-SNP numbers: Loiselle gamma = 2, beta = -2p, alpha = 2p^2 + the
// small-sample term, w = D; Ritland gamma = 1/p + 1/q, beta = -1/q,
// alpha = 1/q - 1, w = 1 (p, q the ALT and REF frequencies). Over the SNPs
// typed in both (m_i: the SNPs missing in i):
//   sum gamma x_i x_j     Loiselle: half the popcount sum of d_i d_j;
//                         Ritland: dot products of the rows sqrt(gamma) x;
//   sum beta x_i          the sample's sum over its typed SNPs, less the sum
//                         over m_j (one row add per missing call);
//   sum alpha, sum w      the sums over all SNPs less those over m_i and
//                         m_j, plus those over the SNPs missing in both.
// The numbers equal those of the same genotypes as alleles REF 1 and ALT 2
// to rounding.

#include "analyses/KinshipTerms.h"
#include "permutation/PermutationEngine.h"
#include "workspace/SnpMatrix.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolmara {

class SnpKinshipPairs {
  public:
    // `loci` are the selected SNPs (columns of `genotypes`, 0-based).
    SnpKinshipPairs(const SnpMatrix& genotypes, const std::vector<std::size_t>& loci, bool haploid,
                    KinshipEstimator estimator);

    // The polymorphic selected SNPs and the others, as columns.
    const std::vector<std::size_t>& UsedLoci() const { return used_; }
    const std::vector<std::size_t>& MonomorphicLoci() const { return monomorphic_; }

    // Memory Prepare takes, in bytes.
    std::uint64_t WorkingBytes() const;
    // Counts and sums every pair; false when cancelled.
    bool Prepare(PairOrder order, int threads, const std::atomic<bool>& cancel);
    // The pair's numerator and weight over the SNPs typed in both; false
    // without such a SNP. After Prepare.
    bool PairSums(std::size_t i, std::size_t j, double& numerator, double& weight) const;
    // Frees what Prepare made.
    void Release();

  private:
    void LayOutUsedSnps(const SnpMatrix& genotypes, bool haploid);
    bool PrepareProducts(int threads, const std::atomic<bool>& cancel);
    bool PrepareCorrections(int threads, const std::atomic<bool>& cancel);

    KinshipEstimator estimator_;
    std::size_t n_ = 0;
    std::vector<std::size_t> used_, monomorphic_;
    // The used SNPs' genotypes (haploid: dosage 1 read as REF): the loaded
    // matrix itself when it holds just those, else a copy.
    SnpMatrix copy_;
    const SnpMatrix* planes_ = nullptr;
    bool anyMissing_ = false;
    std::vector<double> gamma_, beta_, alpha_, weight_;
    // Per sample: the sum of beta x over its typed SNPs less the sum of
    // alpha over its missing ones, and the sum of w over its missing ones.
    std::vector<double> sampleNumerator_, sampleMissingWeight_;
    std::vector<std::uint32_t> sampleMissing_; // SNPs missing per sample
    double alphaSum_ = 0, weightSum_ = 0;

    PairOrder order_ = PairOrder::UpperRows;
    std::vector<std::uint32_t> altProducts_; // Loiselle
    std::vector<double> products_;           // Ritland
    // With missing calls: row j, column i holds the sum over m_j of beta x_i
    // less half the sum of alpha over the SNPs missing in both; per pair, the
    // SNPs missing in both and (Loiselle) the sum of their w.
    std::vector<double> missingRows_, bothMissingWeight_;
    std::vector<std::uint32_t> bothMissing_;
};

} // namespace tolmara
