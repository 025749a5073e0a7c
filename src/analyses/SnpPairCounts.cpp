/*
 * Counts popcount statistics for each pair of samples over the three bit planes of a SnpMatrix.
 * These are the SNPs called in both and the dosage difference, optionally with opposite
 * homozygotes and SNPs called in either, or else the summed dosage products. Every public entry
 * point calls CountRows, which picks the tile pairs holding the requested pair rows and hands one
 * tile pair to each worker task. It walks the rows a stretch of groups at a time into per-pair
 * 64-bit tallies and writes each pair's tally once as a 32-bit count, indexed from the first pair
 * of rowBegin.
 */
#include "analyses/SnpPairCounts.h"

#include "base/WorkerPool.h"

#include <algorithm>
#include <array>

namespace tolmara {

namespace {

// A tile is kSamplesPerTile samples by kSamplesPerTile samples; its rows are
// walked kGroupsPerStretch groups of 64 SNPs at a time (3 KiB of a row), so
// the two tiles' stretches (about 200 KiB) stay in the core's cache while
// every pair of the tile is compared over them.
constexpr std::size_t kSamplesPerTile = 32;
constexpr std::size_t kGroupsPerStretch = 128;

// Per-pair sums kept in 64 bits across stretches; only the final totals are narrowed to 32 bits.
struct Tally {
    std::uint64_t bothCalled = 0;
    std::uint64_t dosageDiff = 0;
    std::uint64_t opposite = 0;
    std::uint64_t eitherCalled = 0;
    std::uint64_t altProducts = 0;
};

// What a pass counts: the distance counts, those and the sharing counts, or
// the called SNPs and the dosage products.
enum class CountKind { Distance, Sharing, Products };

constexpr std::size_t kCalled = SnpMatrix::kCalled;
constexpr std::size_t kHasAlt = SnpMatrix::kHasAlt;
constexpr std::size_t kTwoAlt = SnpMatrix::kTwoAlt;
constexpr std::size_t kPlanes = SnpMatrix::kPlanes;

// The popcount instruction where the processor has it, chosen at load time.
__attribute__((target_clones("popcnt", "default"))) void
CompareGroups(const std::uint64_t* a, const std::uint64_t* b, std::size_t groups, Tally& tally) {
    // Local sums keep the loop's additions off the tally until the stretch is done.
    std::uint64_t both = 0, diff = 0;
    for (std::size_t g = 0; g < groups * kPlanes; g += kPlanes) {
        const std::uint64_t called = a[g + kCalled] & b[g + kCalled];
        both += static_cast<std::uint64_t>(__builtin_popcountll(called));
        // With the thermometer planes, the XOR of each plane adds one per step of dosage
        // difference: 0 against 2 differs in both planes and adds 2, and 1 against 2 differs only
        // in the two-ALT plane and adds 1.
        diff += static_cast<std::uint64_t>(
            __builtin_popcountll((a[g + kHasAlt] ^ b[g + kHasAlt]) & called));
        diff += static_cast<std::uint64_t>(
            __builtin_popcountll((a[g + kTwoAlt] ^ b[g + kTwoAlt]) & called));
    }
    tally.bothCalled += both;
    tally.dosageDiff += diff;
}

__attribute__((target_clones("popcnt", "default"))) void
CompareGroupsSharing(const std::uint64_t* a, const std::uint64_t* b, std::size_t groups,
                     Tally& tally) {
    std::uint64_t both = 0, diff = 0, opposite = 0, either = 0;
    for (std::size_t g = 0; g < groups * kPlanes; g += kPlanes) {
        const std::uint64_t called = a[g + kCalled] & b[g + kCalled];
        const std::uint64_t altDiffers = (a[g + kHasAlt] ^ b[g + kHasAlt]) & called;
        const std::uint64_t twoDiffers = (a[g + kTwoAlt] ^ b[g + kTwoAlt]) & called;
        both += static_cast<std::uint64_t>(__builtin_popcountll(called));
        diff += static_cast<std::uint64_t>(__builtin_popcountll(altDiffers));
        diff += static_cast<std::uint64_t>(__builtin_popcountll(twoDiffers));
        // Among calls in both samples, both planes differ only for dosages 0 and 2, so these are
        // opposite homozygous calls.
        opposite += static_cast<std::uint64_t>(__builtin_popcountll(altDiffers & twoDiffers));
        // Counted without the both-called mask, so a SNP called in either sample counts.
        either += static_cast<std::uint64_t>(__builtin_popcountll(a[g + kCalled] | b[g + kCalled]));
    }
    tally.bothCalled += both;
    tally.dosageDiff += diff;
    tally.opposite += opposite;
    tally.eitherCalled += either;
}

// With h and t the planes of the thermometer code (t within h), d = h + t and
// d_i d_j = h_i h_j + t_i t_j + h_i t_j + t_i h_j; the two cross terms add
// up to the bits of their exclusive or plus twice t_i t_j.
__attribute__((target_clones("popcnt", "default"))) void
CompareGroupsProducts(const std::uint64_t* a, const std::uint64_t* b, std::size_t groups,
                      Tally& tally) {
    std::uint64_t products = 0;
    for (std::size_t g = 0; g < groups * kPlanes; g += kPlanes) {
        products +=
            static_cast<std::uint64_t>(__builtin_popcountll(a[g + kHasAlt] & b[g + kHasAlt]));
        products +=
            3 * static_cast<std::uint64_t>(__builtin_popcountll(a[g + kTwoAlt] & b[g + kTwoAlt]));
        products += static_cast<std::uint64_t>(__builtin_popcountll(
            (a[g + kHasAlt] & b[g + kTwoAlt]) ^ (a[g + kTwoAlt] & b[g + kHasAlt])));
    }
    tally.altProducts += products;
}

bool CountRows(const SnpMatrix& snps, PairOrder order, CountKind kind, std::size_t rowBegin,
               std::size_t rowEnd, int threads, const std::atomic<bool>& cancel,
               SnpPairCounts& counts);

} // namespace

std::uint64_t SnpPairCountBytes(std::uint64_t n, bool withSharingCounts) {
    // Two 32-bit counts per pair (both called, dosage difference), or four with the sharing
    // counts.
    return PairCountOf(n) * sizeof(std::uint32_t) * (withSharingCounts ? 4 : 2);
}

bool CountSnpPairs(const SnpMatrix& snps, PairOrder order, bool withSharingCounts, int threads,
                   const std::atomic<bool>& cancel, SnpPairCounts& counts) {
    return CountSnpPairsOfRows(snps, order, withSharingCounts, 0, snps.SampleCount(), threads,
                               cancel, counts);
}

bool CountSnpPairsOfRows(const SnpMatrix& snps, PairOrder order, bool withSharingCounts,
                         std::size_t rowBegin, std::size_t rowEnd, int threads,
                         const std::atomic<bool>& cancel, SnpPairCounts& counts) {
    return CountRows(snps, order, withSharingCounts ? CountKind::Sharing : CountKind::Distance,
                     rowBegin, rowEnd, threads, cancel, counts);
}

bool CountSnpAltProducts(const SnpMatrix& snps, PairOrder order, int threads,
                         const std::atomic<bool>& cancel, SnpPairCounts& counts) {
    return CountRows(snps, order, CountKind::Products, 0, snps.SampleCount(), threads, cancel,
                     counts);
}

namespace {

bool CountRows(const SnpMatrix& snps, PairOrder order, CountKind kind, std::size_t rowBegin,
               std::size_t rowEnd, int threads, const std::atomic<bool>& cancel,
               SnpPairCounts& counts) {
    const bool withSharingCounts = kind == CountKind::Sharing;
    const bool products = kind == CountKind::Products;
    const std::size_t n = snps.SampleCount();
    // Only the pairs of rows rowBegin up to rowEnd are kept. firstPair and pairs give the offset
    // and size of that range, and rowEnd at n runs to the last pair.
    const std::size_t firstPair = PairRowStart(order, n, rowBegin);
    const std::size_t pairs =
        (rowEnd < n ? PairRowStart(order, n, rowEnd) : PairCountOf(n)) - firstPair;
    // The vectors that a kind does not fill are emptied.
    counts.bothCalled.assign(products ? 0 : pairs, 0);
    counts.dosageDiff.assign(products ? 0 : pairs, 0);
    counts.altProducts.assign(products ? pairs : 0, 0);
    counts.opposite.assign(withSharingCounts ? pairs : 0, 0);
    counts.eitherCalled.assign(withSharingCounts ? pairs : 0, 0);

    // Samples i < j are compared; the row of the pair is i in the upper-row
    // order and j in the lower-row order.
    const bool upper = order == PairOrder::UpperRows;
    const std::size_t lowI = upper ? rowBegin : 0;
    const std::size_t highI = upper ? rowEnd : n;
    const std::size_t lowJ = upper ? 0 : rowBegin;
    const std::size_t highJ = upper ? n : rowEnd;
    const std::size_t tiles = (n + kSamplesPerTile - 1) / kSamplesPerTile;
    std::vector<std::pair<std::size_t, std::size_t>> tilePairs;
    for (std::size_t a = 0; a < tiles; ++a) {
        for (std::size_t b = a; b < tiles; ++b) {
            // Tile a covers samples 32a up to 32a + 32. With rows 100 up to 200 in upper order,
            // tiles 3 to 6 hold the i, and tile b is kept when it overlaps the j range.
            const bool rowsOfA = a * kSamplesPerTile < highI && (a + 1) * kSamplesPerTile > lowI;
            const bool rowsOfB = b * kSamplesPerTile < highJ && (b + 1) * kSamplesPerTile > lowJ;
            if (rowsOfA && rowsOfB)
                tilePairs.emplace_back(a, b);
        }
    }
    const std::size_t groups = snps.GroupsPerRow();
    return ForEachIndex(tilePairs.size(), threads, cancel, [&](std::size_t task) {
        // Clipping to the row range keeps pairs outside rowBegin..rowEnd out of the tallies.
        const std::size_t firstA = std::max(lowI, tilePairs[task].first * kSamplesPerTile);
        const std::size_t firstB = std::max(lowJ, tilePairs[task].second * kSamplesPerTile);
        const std::size_t endA =
            std::min(highI, tilePairs[task].first * kSamplesPerTile + kSamplesPerTile);
        const std::size_t endB =
            std::min(highJ, tilePairs[task].second * kSamplesPerTile + kSamplesPerTile);
        // One tally per pair of the tile, on the task's stack, indexed by the offsets of i and j
        // within their two tiles.
        std::array<Tally, kSamplesPerTile * kSamplesPerTile> tallies{};
        // The stretch loop is outermost, so every pair of the tile is compared over one stretch of
        // 128 groups while those rows are in cache, before the next stretch starts.
        for (std::size_t start = 0; start < groups; start += kGroupsPerStretch) {
            const std::size_t stretch = std::min(kGroupsPerStretch, groups - start);
            // Each group takes kPlanes words of a row, so the stretch starts kPlanes words per
            // group into each row.
            const std::size_t offset = start * kPlanes;
            for (std::size_t i = firstA; i < endA; ++i) {
                const std::uint64_t* rowI = snps.Row(i) + offset;
                // Taking j above i keeps each pair once; a tile paired with itself compares only
                // its upper triangle.
                for (std::size_t j = std::max(firstB, i + 1); j < endB; ++j) {
                    Tally& tally = tallies[(i - firstA) * kSamplesPerTile + (j - firstB)];
                    if (withSharingCounts)
                        CompareGroupsSharing(rowI, snps.Row(j) + offset, stretch, tally);
                    else if (products)
                        CompareGroupsProducts(rowI, snps.Row(j) + offset, stretch, tally);
                    else
                        CompareGroups(rowI, snps.Row(j) + offset, stretch, tally);
                }
            }
        }
        for (std::size_t i = firstA; i < endA; ++i) {
            for (std::size_t j = std::max(firstB, i + 1); j < endB; ++j) {
                const Tally& tally = tallies[(i - firstA) * kSamplesPerTile + (j - firstB)];
                const std::size_t pair =
                    (upper ? PairIndex(order, n, i, j) : PairIndex(order, n, j, i)) - firstPair;
                if (products) {
                    // Each pair falls in exactly one tile pair, so these writes never overlap
                    // between tasks.
                    counts.altProducts[pair] = static_cast<std::uint32_t>(tally.altProducts);
                    continue;
                }
                counts.bothCalled[pair] = static_cast<std::uint32_t>(tally.bothCalled);
                counts.dosageDiff[pair] = static_cast<std::uint32_t>(tally.dosageDiff);
                if (withSharingCounts) {
                    counts.opposite[pair] = static_cast<std::uint32_t>(tally.opposite);
                    counts.eitherCalled[pair] = static_cast<std::uint32_t>(tally.eitherCalled);
                }
            }
        }
    });
}

} // namespace

} // namespace tolmara
