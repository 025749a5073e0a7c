#pragma once
// The per-locus parts of the pairwise kinship coefficients of Loiselle et
// al. (1995, in Nason's form) and Ritland (1996). The reference allele
// frequencies come from the analysed sample: at each selected locus, the
// mean over the individuals with at least one defined gene copy of their
// share of the allele (the copies of the allele over the defined copies, so
// an incomplete genotype counts as a full share of its defined allele).
// Loci where nothing varies are left out of every pair.
//
// A pair's single-locus term at a locus typed in both individuals is a
// numerator and a weight:
//   Loiselle: num = sum_a (p_ia - p_a)(p_ja - p_a) + D/(n - 1), wt = D,
//             D = 1 - sum_a p_a^2, n = defined gene copies at the locus;
//   Ritland:  num = sum_a p_ia p_ja / p_a - 1, wt = alleles at the locus - 1.
// The multilocus value is sum num / sum wt over the loci typed in both; a
// pair without such a locus has no value.

#include "workspace/Workspace.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolmara {

enum class KinshipEstimator { Loiselle, Ritland };

// "Loiselle (Nason)" or "Ritland".
const char* KinshipEstimatorName(KinshipEstimator estimator);

class KinshipTerms {
  public:
    // `loci` are the selected loci (0-based); haploid data use the first
    // allele only.
    KinshipTerms(const DataSetFields& data, const std::vector<std::size_t>& loci, bool haploid,
                 KinshipEstimator estimator);

    KinshipEstimator Estimator() const { return estimator_; }
    // The loci that take part (polymorphic), and the selected loci left out,
    // as indexes of the data set.
    const std::vector<std::size_t>& UsedLoci() const { return used_; }
    const std::vector<std::size_t>& MonomorphicLoci() const { return monomorphic_; }

    // Calls visit(q, num, wt) for each used locus q (index into UsedLoci)
    // typed in both i and j, in locus order.
    template <class Visit> void ForEachLocusTerm(std::size_t i, std::size_t j, Visit visit) const {
        for (std::size_t q = 0; q < used_.size(); ++q) {
            if (!typed_[i * used_.size() + q] || !typed_[j * used_.size() + q])
                continue;
            visit(q, LocusNumerator(i, j, q), weight_[q]);
        }
    }

    // The pair's sums over the loci typed in both; false without such a locus.
    bool PairSums(std::size_t i, std::size_t j, double& numerator, double& weight) const;

    // The reference frequency, D, defined copies and small-sample term of a
    // used locus, in the order of its allele codes (for tests and reports).
    std::vector<double> Frequencies(std::size_t q) const;
    std::vector<double> AlleleCodes(std::size_t q) const;
    double Weight(std::size_t q) const { return weight_[q]; }
    double BiasTerm(std::size_t q) const { return bias_[q]; }
    // Memory the terms hold, in bytes.
    std::uint64_t Bytes() const { return rows_.size() * sizeof(double) + typed_.size(); }

  private:
    double LocusNumerator(std::size_t i, std::size_t j, std::size_t q) const;

    KinshipEstimator estimator_;
    std::vector<std::size_t> used_, monomorphic_;
    // Per used locus: where its alleles start in the term rows, its codes
    // and frequencies, weight and bias term.
    std::vector<std::size_t> begin_;
    std::vector<double> codes_, frequency_;
    std::vector<double> weight_, bias_;
    std::size_t terms_ = 0;
    // Per individual and allele term: the share (Ritland) or the share less
    // the frequency (Loiselle); per individual and used locus: typed.
    std::vector<double> rows_;
    std::vector<std::uint8_t> typed_;
};

// SNP genotypes as alleles REF = 1 and ALT = 2, as a multilocus file of
// the same data holds them (the allele-based measures of such data use it).
std::shared_ptr<const DataSetFields> SnpGenotypesAsAlleles(const DataSetFields& data);

} // namespace tolmara
