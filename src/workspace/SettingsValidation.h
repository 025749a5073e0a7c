#pragma once
// The one check of the general settings, called by the settings dialog's
// OK, by Calculate and by the batch tool before anything is computed.

#include "workspace/Workspace.h"

#include <string>
#include <vector>

namespace tolmara {

inline constexpr int kMaxClassCount = 10000;
inline constexpr double kMaxPermutationCount = 100000000;

// Empty when the settings can be used; otherwise one message that says which
// setting is wrong, what it holds and what it must be.
std::string ValidateGeneralSettings(const GeneralSettings& settings);

// The first problem of user class limits (not a number, not above 0, not
// above the limit before it), or empty.
std::string CheckUserLimits(const std::vector<double>& limits);

} // namespace tolmara
