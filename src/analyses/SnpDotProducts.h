#pragma once
// Sums of real-valued terms over SNPs for every pair of samples, a block of
// SNPs at a time: the caller lays out each sample's terms of the block as a
// dense row, and every pair's dot product of its two rows is added to the
// pair's running total. The pairs are visited in tiles of samples so that
// the rows of a tile are read from cache; each pair's total is added in
// the same order whatever the number of threads.

#include "permutation/PermutationEngine.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace tolmara {

// Adds the dot product of rows i and j of `block` (n rows of `width`
// values) to terms[PairIndex(order, n, i, j)] for every pair i < j. Returns
// false when cancelled.
bool AddRowDotProducts(const std::vector<double>& block, std::size_t width, std::size_t n,
                       PairOrder order, int threads, const std::atomic<bool>& cancel,
                       std::vector<double>& terms);

} // namespace tolmara
