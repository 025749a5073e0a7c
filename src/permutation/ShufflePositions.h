#pragma once
// Dealing the observed positions out again at random: sample i is given the
// position of sample order[i]. x and y always travel together because the
// permutation moves position indexes, never single co-ordinates.

#include "permutation/RandomStreams.h"

#include <cstdint>
#include <vector>

namespace tolmara {

// Fills order with a uniformly random permutation of 0..n-1 (Fisher-Yates),
// drawn from the given stream.
void ShufflePositions(std::vector<std::uint32_t>& order, std::size_t n, PermutationStream& stream);

// Permutations that share one pass over the pair values; each keeps its own
// sums in pair order, and the independent sums keep the core busy while a
// row of values is read once for all of them.
constexpr int kPermutationsPerPass = 8;

// Deals the positions of permutations first .. first + count - 1 (0-based,
// count <= kPermutationsPerPass) into one interleaved table: entry
// i * kPermutationsPerPass + b is the position of sample i in permutation
// first + b, so a pass reads a sample's positions of all of them at once.
// The free slots of a short batch repeat its first permutation. Position is
// std::uint32_t, or std::uint16_t when n is at most 65,536.
template <class Position>
void DealInterleavedPositions(std::uint64_t runSeed, int firstPermutation, int count, std::size_t n,
                              std::vector<Position>& positions);

// The permutation number p (1-based) of a run with the given seed.
std::vector<std::uint32_t> PermutationOfRun(std::uint64_t runSeed, std::uint64_t p, std::size_t n);

} // namespace tolmara
