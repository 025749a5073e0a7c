/*
 * Turns a run seed and permutation numbers into orders of positions. ShufflePositions is a
 * Fisher-Yates shuffle over one stream. DealInterleavedPositions opens the stream of each
 * permutation in a batch, shuffles, and writes the orders interleaved for one pass.
 * PermutationOfRun rebuilds one permutation from its 1-based stream number, the same numbering the
 * dealer uses.
 */
#include "permutation/ShufflePositions.h"

#include <numeric>
#include <utility>

namespace tolmara {

void ShufflePositions(std::vector<std::uint32_t>& order, std::size_t n, PermutationStream& stream) {
    order.resize(n);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    // Step i swaps slot i - 1 with a uniform slot in 0..i-1; e.g. n = 3 draws Below(3), then
    // Below(2). n of 0 or 1 leaves the identity.
    for (std::size_t i = n; i > 1; --i) {
        const std::size_t j = stream.Below(i);
        std::swap(order[i - 1], order[j]);
    }
}

template <class Position>
void DealInterleavedPositions(std::uint64_t runSeed, int firstPermutation, int count, std::size_t n,
                              std::vector<Position>& positions) {
    constexpr std::size_t stride = kPermutationsPerPass;
    positions.resize(n * stride);
    std::vector<std::uint32_t> order;
    for (int b = 0; b < count; ++b) {
        // Permutation numbers are 1-based in the streams.
        PermutationStream stream(runSeed, static_cast<std::uint64_t>(firstPermutation + b) + 1);
        ShufflePositions(order, n, stream);
        for (std::size_t i = 0; i < n; ++i)
            positions[i * stride + static_cast<std::size_t>(b)] = static_cast<Position>(order[i]);
    }
    // Padding slots copy column 0, so the pass's spare lanes hold a valid permutation whose sums
    // the caller ignores.
    for (int b = count; b < kPermutationsPerPass; ++b) {
        for (std::size_t i = 0; i < n; ++i)
            positions[i * stride + static_cast<std::size_t>(b)] = positions[i * stride];
    }
}

template void DealInterleavedPositions(std::uint64_t, int, int, std::size_t,
                                       std::vector<std::uint32_t>&);
template void DealInterleavedPositions(std::uint64_t, int, int, std::size_t,
                                       std::vector<std::uint16_t>&);

std::vector<std::uint32_t> PermutationOfRun(std::uint64_t runSeed, std::uint64_t p, std::size_t n) {
    PermutationStream stream(runSeed, p);
    std::vector<std::uint32_t> order;
    ShufflePositions(order, n, stream);
    return order;
}

} // namespace tolmara
