#include "spatial/DistanceClasses.h"

#include "spatial/PairDistances.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

namespace tolmara {

DistanceRangeResult DistanceRange(const std::vector<double>& posX, const std::vector<double>& posY,
                                  double coordKind, double cap, int threads) {
    return DistanceRange(PairDistances(posX, posY, coordKind), cap, threads);
}

namespace {

// The smallest and largest of v[0..count) into low and high, which they
// start from; NaNs are passed over. Four of each in turn, so the
// comparisons need not wait for each other.
void ExtendMinMax(const double* v, std::size_t count, double& low, double& high) {
    double lows[4] = {low, low, low, low}, highs[4] = {high, high, high, high};
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            lows[k] = v[j + k] < lows[k] ? v[j + k] : lows[k];
            highs[k] = v[j + k] > highs[k] ? v[j + k] : highs[k];
        }
    }
    for (; j < count; ++j) {
        lows[0] = v[j] < lows[0] ? v[j] : lows[0];
        highs[0] = v[j] > highs[0] ? v[j] : highs[0];
    }
    for (std::size_t k = 0; k < 4; ++k) {
        low = lows[k] < low ? lows[k] : low;
        high = highs[k] > high ? highs[k] : high;
    }
}

// DistanceRange on positions without a cap. Planar: the square root of the
// smallest and largest squared distance, which are the smallest and largest
// distances since the square root keeps the order. Great-circle: the
// exact rule for the pairs whose guide cosine lies within kCosineMargin of
// the extremes found so far, passing over whole stretches of a row that
// hold none.
DistanceRangeResult RangeOfPositions(const PairDistances& distances, int threads) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct BlockRange {
        DistanceRangeResult range;
        double lowKey = kInfinity; // planar: squared distances; else minus the guide cosine
        double highKey = -kInfinity;
    };
    std::vector<BlockRange> blocks(kPairBlocks);
    const PreparedPositions& p = distances.Positions();
    const std::size_t n = p.size();
    const bool planar = distances.Planar();
    const std::atomic<bool> never{false};
    ForEachRowInBlocks(n, threads, never, [&](std::size_t block, std::size_t a) {
        constexpr std::size_t kChunk = 256;
        double key[kChunk];
        BlockRange& mine = blocks[block];
        for (std::size_t from = a + 1; from < n; from += kChunk) {
            const std::size_t m = std::min(kChunk, n - from);
            if (planar) {
                SquaredPlanarDistancesOfRow(p, a, from, m, key);
                ExtendMinMax(key, m, mine.lowKey, mine.highKey);
                continue;
            }
            // Minus GuideCosine.
            GuideCosinesOfRow(p, a, from, m, key);
            for (std::size_t j = 0; j < m; ++j)
                key[j] = -key[j];
            double low = kInfinity, high = -kInfinity;
            ExtendMinMax(key, m, low, high);
            if (!(high >= mine.highKey - kCosineMargin) && !(low <= mine.lowKey + kCosineMargin))
                continue;
            for (std::size_t j = 0; j < m; ++j) {
                if (!(key[j] <= mine.lowKey + kCosineMargin) &&
                    !(key[j] >= mine.highKey - kCosineMargin))
                    continue;
                const double d = distances.Exact(a, from + j);
                mine.lowKey = std::min(mine.lowKey, key[j]);
                mine.highKey = std::max(mine.highKey, key[j]);
                mine.range.low = std::min(mine.range.low, d);
                mine.range.high = std::max(mine.range.high, d);
            }
        }
    });
    DistanceRangeResult range;
    for (const BlockRange& block : blocks) {
        if (planar) {
            if (block.lowKey <= block.highKey) { // some pair that is a number
                range.low = std::min(range.low, std::sqrt(block.lowKey));
                range.high = std::max(range.high, std::sqrt(block.highKey));
            }
        } else {
            range.low = std::min(range.low, block.range.low);
            range.high = std::max(range.high, block.range.high);
        }
    }
    return range;
}

} // namespace

DistanceRangeResult DistanceRange(const PairDistances& distances, double cap, int threads) {
    if (!distances.FromMatrix() && !(cap > 0))
        return RangeOfPositions(distances, threads);
    const bool keysAreDistances = distances.KeysAreDistances();
    const double capThreshold =
        cap > 0 ? cap * (1 + kLimitTolerance) : std::numeric_limits<double>::infinity();
    // A key that orders pairs as their distances do, or nearly (see
    // PairDistances::Key). The exact rule decides wherever a pair may be the
    // smallest or the largest, or may lie on the cap.
    const double margin = keysAreDistances ? 0 : kCosineMargin;
    const double capKey = keysAreDistances              ? capThreshold
                          : std::isfinite(capThreshold) ? -CosineOfDistance(capThreshold)
                                                        : std::numeric_limits<double>::infinity();
    struct BlockRange {
        DistanceRangeResult range;
        double lowKey = std::numeric_limits<double>::infinity();
        double highKey = -std::numeric_limits<double>::infinity();
    };
    std::vector<BlockRange> blocks(kPairBlocks);
    const std::atomic<bool> never{false};
    ForEachPairInBlocks(distances.size(), threads, never,
                        [&](std::size_t block, std::size_t i, std::size_t j) {
                            BlockRange& mine = blocks[block];
                            const double key = distances.Key(i, j);
                            if (key > capKey + margin)
                                return;
                            const bool lowCandidate = key <= mine.lowKey + margin;
                            const bool highCandidate = key >= mine.highKey - margin;
                            const bool capCandidate = key >= capKey - margin;
                            if (!lowCandidate && !highCandidate && !capCandidate)
                                return;
                            const double d = keysAreDistances ? key : distances.Exact(i, j);
                            if (d > capThreshold)
                                return;
                            mine.lowKey = std::min(mine.lowKey, key);
                            mine.highKey = std::max(mine.highKey, key);
                            mine.range.low = std::min(mine.range.low, d);
                            mine.range.high = std::max(mine.range.high, d);
                        });
    DistanceRangeResult range;
    for (const BlockRange& block : blocks) {
        range.low = std::min(range.low, block.range.low);
        range.high = std::max(range.high, block.range.high);
    }
    return range;
}

double DefaultClassSize(double maxDistance) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", maxDistance / 15);
    return std::strtod(text, nullptr);
}

} // namespace tolmara
