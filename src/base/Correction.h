#pragma once
// The corrections of per-class p-values for testing many distance classes at
// once, as a word of the settings: the workspace stores the user's choice,
// the statistics apply it (inference/MultipleTesting.h).

#include <optional>
#include <string_view>

namespace tolmara {

enum class Correction { None, Bonferroni, Holm, Progressive };

// "none", "bonferroni", "holm", "progressive".
const char* CorrectionName(Correction correction);
std::optional<Correction> CorrectionByName(std::string_view name);

} // namespace tolmara
