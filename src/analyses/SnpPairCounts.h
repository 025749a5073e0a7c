#pragma once
// Whole numbers that compare two samples over all their SNPs, counted with
// word-wise popcounts over the bit planes of a SnpMatrix instead of a loop
// over SNPs. With d the ALT dosage (0, 1, 2), for every pair of samples:
//   bothCalled    SNPs typed in both
//   dosageDiff    sum of |d_i - d_j| over the SNPs typed in both
//   opposite      SNPs typed in both where one is 0 and the other 2
//   eitherCalled  SNPs typed in at least one of them
//   altProducts   sum of d_i * d_j over all SNPs (a missing call is 0)
// The planes store d as a thermometer code (has ALT, two ALT), so
// |d_i - d_j| is the number of planes in which the two differ.
//
// The pairs are visited in tiles of samples by stretches of SNPs, so the
// bits of a tile are read from cache many times over and from memory once;
// the counts are exact, so tiling and threads do not change them.

#include "permutation/PermutationEngine.h"
#include "workspace/SnpMatrix.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace tolmara {

struct SnpPairCounts {
    // One entry per pair, in the pair order given to CountSnpPairs.
    std::vector<std::uint32_t> bothCalled;
    std::vector<std::uint32_t> dosageDiff;
    // Filled only when asked for (allele sharing and Geary's c need them).
    std::vector<std::uint32_t> opposite;
    std::vector<std::uint32_t> eitherCalled;
    // Filled only by CountSnpAltProducts (kinship), alone.
    std::vector<std::uint32_t> altProducts;

    void Release() { *this = SnpPairCounts{}; }
};

// Bytes the counts of n samples take.
std::uint64_t SnpPairCountBytes(std::uint64_t n, bool withSharingCounts);

// Counts every pair of the matrix's samples. Returns false when cancelled.
bool CountSnpPairs(const SnpMatrix& snps, PairOrder order, bool withSharingCounts, int threads,
                   const std::atomic<bool>& cancel, SnpPairCounts& counts);

// The same for the pairs of rows rowBegin .. rowEnd - 1 of the pair order
// only, their entries from 0 on (a block of the pair-block mode).
bool CountSnpPairsOfRows(const SnpMatrix& snps, PairOrder order, bool withSharingCounts,
                         std::size_t rowBegin, std::size_t rowEnd, int threads,
                         const std::atomic<bool>& cancel, SnpPairCounts& counts);

// altProducts of every pair (nothing else). Returns false when cancelled.
bool CountSnpAltProducts(const SnpMatrix& snps, PairOrder order, int threads,
                         const std::atomic<bool>& cancel, SnpPairCounts& counts);

} // namespace tolmara
