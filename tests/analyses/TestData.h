#pragma once
// Small random data sets of every kind for the analysis tests.

#include "workspace/Workspace.h"

#include <cstdint>

namespace tolmara::testing {

struct DataShape {
    SampleDataKind kind;
    int samples;
    bool geographic; // positions as lon/lat; otherwise small whole-number X/Y, many pairs on limits
    std::uint64_t seed;
};

// A Workspace with a loaded data set and sound settings (5 classes of a size
// that puts many pairs exactly on limits, 40 permutations, 95 %).
Workspace MakeWorkspace(const DataShape& shape);

} // namespace tolmara::testing
