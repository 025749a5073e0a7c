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

// The permutation number p (1-based) of a run with the given seed.
std::vector<std::uint32_t> PermutationOfRun(std::uint64_t runSeed, std::uint64_t p, std::size_t n);

} // namespace tolmara
