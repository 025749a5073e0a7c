#pragma once
// The settings step alone (what the settings dialog's OK and `tolmara-cli
// --pairs` do before any analysis): the distance range behind the default
// class size, and the class limits with their pair counts for equal width
// and for equal pair counts, on planar and great-circle positions, with one
// thread and with all cores. Prints a Markdown table of wall and CPU time.

#include <cstdio>
#include <vector>

namespace tolmara::bench {

void RunSettingsStepTiming(std::FILE* out, const std::vector<int>& sizes, int threads, int repeats);

} // namespace tolmara::bench
