/*
 * Adds, for every pair of samples i < j, the dot product of their two rows of a block to the
 * pair's running total. The pairs are grouped by pairs of 32-sample tiles, one tile pair per
 * worker task. Each pair lies in exactly one tile pair, so no two tasks write the same total.
 */
#include "analyses/SnpDotProducts.h"

#include "base/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace tolmara {

namespace {

constexpr std::size_t kSamplesPerTile = 32;

// Four running sums side by side, so the additions of one row overlap.
double DotProduct(const double* a, const double* b, std::size_t width) {
    // Lane k takes the products at positions t + k, and the tail past the last multiple of four
    // goes to lane 0: width 10 puts positions 8 and 9 there.
    double lanes[4] = {0, 0, 0, 0};
    std::size_t t = 0;
    for (; t + 4 <= width; t += 4) {
        for (std::size_t k = 0; k < 4; ++k)
            lanes[k] += a[t + k] * b[t + k];
    }
    for (; t < width; ++t)
        lanes[0] += a[t] * b[t];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

} // namespace

bool AddRowDotProducts(const std::vector<double>& block, std::size_t width, std::size_t n,
                       PairOrder order, int threads, const std::atomic<bool>& cancel,
                       std::vector<double>& terms) {
    const std::size_t tiles = (n + kSamplesPerTile - 1) / kSamplesPerTile;
    std::vector<std::pair<std::size_t, std::size_t>> tilePairs;
    for (std::size_t a = 0; a < tiles; ++a) {
        for (std::size_t b = a; b < tiles; ++b)
            tilePairs.emplace_back(a, b);
    }
    return ForEachIndex(tilePairs.size(), threads, cancel, [&](std::size_t task) {
        const std::size_t firstA = tilePairs[task].first * kSamplesPerTile;
        const std::size_t firstB = tilePairs[task].second * kSamplesPerTile;
        const std::size_t endA = std::min(n, firstA + kSamplesPerTile);
        const std::size_t endB = std::min(n, firstB + kSamplesPerTile);
        for (std::size_t i = firstA; i < endA; ++i) {
            const double* rowI = block.data() + i * width;
            // Starting at i + 1 keeps only the upper triangle in a tile paired with itself; in
            // other tile pairs firstB already exceeds i.
            for (std::size_t j = std::max(firstB, i + 1); j < endB; ++j)
                terms[PairIndex(order, n, i, j)] +=
                    DotProduct(rowI, block.data() + j * width, width);
        }
    });
}

} // namespace tolmara
