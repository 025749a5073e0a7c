#pragma once
// The one check of the general settings, called by the settings dialog's
// OK, by Calculate and by the batch tool before anything is computed.

#include "workspace/Workspace.h"

#include <string>

namespace tolmara {

inline constexpr int kMaxClassCount = 10000;
inline constexpr double kMaxPermutationCount = 100000000;

// Empty when the settings can be used; otherwise one message that says which
// setting is wrong, what it holds and what it must be.
std::string ValidateGeneralSettings(const GeneralSettings& settings);

} // namespace tolmara
