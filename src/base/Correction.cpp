/*
 * Maps each Correction to its settings word and back through one shared table, so both directions
 * always use the same spelling.
 */
#include "base/Correction.h"

#include <utility>

namespace tolmara {

namespace {

constexpr std::pair<Correction, const char*> kNames[] = {
    {Correction::None, "none"},
    {Correction::Bonferroni, "bonferroni"},
    {Correction::Holm, "holm"},
    {Correction::Progressive, "progressive"},
};

} // namespace

const char* CorrectionName(Correction correction) {
    for (const auto& [value, name] : kNames) {
        if (value == correction)
            return name;
    }
    // Reached only for a value missing from the table, which falls back to the word for
    // Correction::None.
    return "none";
}

std::optional<Correction> CorrectionByName(std::string_view name) {
    for (const auto& [value, text] : kNames) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

} // namespace tolmara
