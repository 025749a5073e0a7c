#pragma once
// Random streams of the permutation test. Every permutation draws from its
// own stream, derived from the run's seed and the permutation's number, so a
// permutation is the same whichever thread computes it and in whatever
// order: a run is reproducible from its seed whatever the number of threads.

#include <cstdint>
#include <random>

namespace tolmara {

class PermutationStream {
  public:
    PermutationStream(std::uint64_t runSeed, std::uint64_t permutationNumber);

    // A whole number uniformly drawn from 0..bound-1 (bound >= 1), without the
    // bias of a plain modulo or of rounding a real number.
    std::uint64_t Below(std::uint64_t bound);

  private:
    std::mt19937_64 engine_;
};

// A seed from the system's entropy source, in 0..2^53-1.
std::uint64_t DrawRunSeed();

} // namespace tolmara
