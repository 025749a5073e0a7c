#pragma once
// The parts of Smouse & Peakall's (1999) multilocus autocorrelation
// coefficient r that depend on the genotypes alone: the genetic distance
// of every pair and the covariance matrix C obtained from it by double
// centring. Positions never enter here, so C is computed once per run and
// every permutation reuses it.
//
// Distance (GenAlEx's codominant rule, a squared distance): per locus
//   d_ijl = 1/2 sum_a (n_ia - n_ja)^2,   n_ia = copies of allele a in i,
// summed over the selected loci. An individual is untyped at a locus when
// any of its copies is missing (-1); a pair with an untyped side takes the
// locus mean of d over the pairs typed there (0 when fewer than 2
// individuals are typed).
//
// Covariance: c_ij = -1/2 (D_ij - m_i - m_j + g) with m_i the row mean of
// D (diagonal 0) and g the mean of the row means. Its rows sum to 0.

#include "workspace/Workspace.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolmara {

class AutocorrelationTerms {
  public:
    // `loci` are the selected loci (0-based); haploid data use the first
    // allele only.
    AutocorrelationTerms(const DataSetFields& data, const std::vector<std::size_t>& loci,
                         bool haploid);

    // The distance matrix and its row means; false when cancelled.
    bool Build(int threads, const std::atomic<bool>& cancel);

    std::size_t Individuals() const { return n_; }
    double Distance(std::size_t i, std::size_t j) const;
    // c_ij (i == j gives the diagonal).
    double Covariance(std::size_t i, std::size_t j) const;
    // Whether any pair differs: without that C is 0 and r has no value.
    bool Varies() const { return varies_; }
    // Pair-locus cells (i < j) with an untyped side, whose distance is the
    // locus mean.
    long long InterpolatedCells() const { return interpolated_; }
    // Individuals (0-based) untyped at every selected locus.
    const std::vector<std::size_t>& UntypedEverywhere() const { return untypedEverywhere_; }
    // The locus mean that stands in for an untyped pair, per selected locus.
    const std::vector<double>& LocusMeans() const { return locusMean_; }
    std::uint64_t Bytes() const;

  private:
    double PairDistance(std::size_t i, std::size_t j) const;
    std::size_t TriangleIndex(std::size_t i, std::size_t j) const;

    std::size_t n_ = 0;
    std::size_t loci_ = 0;
    std::size_t copies_ = 2;
    // Per individual and locus: the copies' codes (as small whole numbers,
    // equal codes equal), whether typed, and sum_a n_ia^2.
    std::vector<std::uint32_t> codes_;
    std::vector<std::uint8_t> typed_;
    std::vector<std::uint32_t> selfMatches_;
    std::vector<double> locusMean_;
    std::vector<double> distance_; // pairs i < j, row by row
    std::vector<double> rowMean_;
    double grandMean_ = 0;
    bool varies_ = false;
    long long interpolated_ = 0;
    std::vector<std::size_t> untypedEverywhere_;
};

} // namespace tolmara
