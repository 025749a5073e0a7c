#pragma once
// The rows every output of a run writes, and whether a class has a value:
// shared by the report, the CSV, the table of the desktop program and the
// JSON results.

#include "workspace/Workspace.h"

#include <cstddef>

namespace tolmara {

// The classes every output reads: those of the run, but never past a class
// array that holds fewer. The confidence limits and the shares may be absent
// (the permutation test was off); when present they bound the rows too.
std::size_t RowCount(const Results& r);

bool HasNoValue(const Results& r, std::size_t k);

} // namespace tolmara
