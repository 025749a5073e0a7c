#pragma once
// The sums of the kinship coefficients of Loiselle and Ritland (see
// KinshipTerms.h) over SNPs, from the bit planes of a SnpMatrix. The shares
// of the ALT allele are x = d/2 for the ALT dosage d (haploid: 1 for a call
// of ALT, else 0), and those of REF 1 - x, so a pair's term at a SNP typed
// in both is
//   gamma x_i x_j + beta (x_i + x_j) + alpha,   weight w,
// with per-SNP numbers: Loiselle gamma = 2, beta = -2p, alpha = 2p^2 + the
// small-sample term, w = D; Ritland gamma = 1/p + 1/q, beta = -1/q,
// alpha = 1/q - 1, w = 1 (p, q the ALT and REF frequencies). A pair's sums
// over the SNPs typed in both are then
//   product term: Loiselle half the popcount sum of d_i d_j; Ritland the
//                 dot products of the rows sqrt(gamma) x, a block at a time;
//   per-sample sums of beta x and the sums of alpha and w over all SNPs;
//   corrections for the SNPs not typed in both, added per missing call as a
//   row of per-sample values (one row add per missing call and sample).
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
    bool PrepareProducts(int threads, const std::atomic<bool>& cancel);
    bool PrepareCorrections(int threads, const std::atomic<bool>& cancel);

    KinshipEstimator estimator_;
    std::size_t n_ = 0;
    std::vector<std::size_t> used_, monomorphic_;
    // The used SNPs' genotypes (haploid: dosage 1 read as REF).
    SnpMatrix genotypes_;
    bool anyMissing_ = false;
    std::vector<double> gamma_, beta_, alpha_, weight_;
    std::vector<double> sampleBeta_; // per sample: sum of beta x over its typed SNPs
    double alphaSum_ = 0, weightSum_ = 0;

    PairOrder order_ = PairOrder::UpperRows;
    std::vector<std::uint32_t> bothCalled_, altProducts_;
    std::vector<double> products_; // Ritland
    // With missing calls: row j, column i holds the sum over the SNPs
    // missing in j of sample i's correction (numerator; weight for
    // Loiselle).
    std::vector<double> numeratorCorrection_, weightCorrection_;
};

} // namespace tolmara
