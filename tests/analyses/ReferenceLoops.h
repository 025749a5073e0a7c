#pragma once
// A straightforward implementation of every analysis, written as the
// analyses are described: every pass recomputes the spatial distance of
// every pair with the exact rule, tests every class, and recomputes the
// pair's value; permutations come from the same streams as the engine's.
// The engine must reproduce these numbers bit for bit.

#include "workspace/Workspace.h"

#include <cstdint>
#include <vector>

namespace tolmara::testing {

struct ReferenceResult {
    std::vector<double> observed;
    std::vector<double> pairCounts;
    double reference = 0;
    Table<double> permStats; // [permutation][class], unsorted
};

ReferenceResult ReferenceAnalysis(const Workspace& workspace, std::uint64_t seed);

} // namespace tolmara::testing
