#pragma once
// How long a run has taken and how long it will still take, in words both
// front ends print: the desktop program's progress and status line, the
// batch tool's messages.

#include <optional>
#include <string>

namespace tolmara {

// "0.4 s", "12 s", "3 min 05 s", "2 h 07 min".
std::string DurationText(double seconds);

// The time the permutations still left will take at the pace of those done
// so far; nothing until enough are done (and time has passed) for the pace
// to mean something.
std::optional<double> RemainingSeconds(double elapsedSeconds, long long done, long long total);

// The time a run of N samples with P permutations may take on `threads`
// workers before it has started, from the permutation pass's cost per pair
// and permutation (measured well below this figure on an ordinary core: the
// estimate errs on the long side). Once permutations are done, their pace
// (RemainingSeconds) replaces it.
double EstimatedRunSeconds(long long sampleCount, long long permutations, int threads);

// One line on a run's progress: "Permutation 430 of 1000 (43 %), 12 s
// elapsed, about 16 s left"; the estimate is left out while there is none.
std::string ProgressText(double elapsedSeconds, long long done, long long total);

} // namespace tolmara
