#pragma once
// The permutation phase alone, timed several times over the same pair
// values and class index: the measurement behind the engine variants that
// were tried. Prints ns per (pair x permutation) and core for every repeat,
// and a fingerprint of every permutation's class sums, so that two builds
// of the engine can be shown to add the same numbers in the same order.
// Before that, the pair values alone, on one thread, with their cost per
// pair and a fingerprint of their bits.

#include "BenchData.h"

#include <cstdio>

namespace tolmara::bench {

// With pairBlocks, the pair-block engine over the same values cut into its
// blocks follows, timed alike.
void RunKernelTiming(std::FILE* out, const CaseShape& shape, int threads, int repeats,
                     bool pairBlocks = false);

} // namespace tolmara::bench
