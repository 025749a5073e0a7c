#pragma once
// What the title picture and the About window say about the program itself.

namespace tolmara::ui {

inline constexpr const char* kProgramName = "Tolmara";
inline constexpr const char* kShortName = "(TOL)";
inline constexpr const char* kProgramVersion = TOLMARA_VERSION;
inline constexpr const char* kProgramYear = "2026";
inline constexpr const char* kProgramPurpose = "Spatial structure of genetic and phenotypic data";

} // namespace tolmara::ui
