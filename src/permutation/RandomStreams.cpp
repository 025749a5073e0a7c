#include "permutation/RandomStreams.h"

namespace tolmara {

namespace {

// SplitMix64 finaliser: spreads nearby (seed, permutation) pairs over
// unrelated generator states.
std::uint64_t Mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

PermutationStream::PermutationStream(std::uint64_t runSeed, std::uint64_t permutationNumber)
    : engine_(Mix(Mix(runSeed) ^ Mix(permutationNumber + 0x632be59bd9b4e019ULL))) {}

std::uint64_t PermutationStream::Below(std::uint64_t bound) {
    // Lemire's multiply-and-reject: exact uniformity, and the same numbers
    // with every standard library (unlike uniform_int_distribution).
    unsigned __int128 product = static_cast<unsigned __int128>(engine_()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    if (low < bound) {
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(engine_()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t DrawRunSeed() {
    std::random_device entropy;
    const std::uint64_t high = entropy();
    const std::uint64_t low = entropy();
    return ((high << 32) | low) & ((std::uint64_t{1} << 53) - 1);
}

} // namespace tolmara
