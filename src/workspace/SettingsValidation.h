#pragma once
// The one check of the general settings, called by the settings dialog's
// OK, by Calculate and by the batch tool before anything is computed, and
// the check that the data set has a pair to analyse.

#include "workspace/Workspace.h"

#include <string>
#include <vector>

namespace tolmara {

inline constexpr int kMaxClassCount = 10000;
inline constexpr double kMaxPermutationCount = 100000000;

// Empty when the data set has the two samples every analysis needs to form
// a pair and a locus, trait or band to compare them by; otherwise the
// message. Checked before the settings, whose default class size is 0
// without a pair.
std::string CheckDataSetForRun(const DataSetFields& data);

// Empty when the settings can be used; otherwise one message that says which
// setting is wrong, what it holds and what it must be.
std::string ValidateGeneralSettings(const GeneralSettings& settings);

// The first problem of user class limits (not a number, not above 0, not
// above the limit before it), or empty.
std::string CheckUserLimits(const std::vector<double>& limits);

} // namespace tolmara
