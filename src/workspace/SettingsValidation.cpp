#include "workspace/SettingsValidation.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace tolmara {

namespace {

std::string Shown(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

bool IsWhole(double value) {
    return std::isfinite(value) && value == std::floor(value);
}

} // namespace

std::string ValidateGeneralSettings(const GeneralSettings& settings) {
    if (!IsWhole(settings.ClassCount) || settings.ClassCount < 1 ||
        settings.ClassCount > kMaxClassCount) {
        return "The number of distance classes must be a whole number from 1 to " +
               std::to_string(kMaxClassCount) + "; it is " + Shown(settings.ClassCount) + ".";
    }
    if (!std::isfinite(settings.ClassSize) || settings.ClassSize <= 0) {
        return "The size of distance classes must be a number above 0; it is " +
               Shown(settings.ClassSize) + ".";
    }
    if (settings.NoPermutation != 1) {
        if (!IsWhole(settings.PermutationCount) || settings.PermutationCount < 1 ||
            settings.PermutationCount > kMaxPermutationCount) {
            return "The number of permutations must be a whole number from 1 to " +
                   Shown(kMaxPermutationCount) + "; it is " + Shown(settings.PermutationCount) +
                   ". Tick \"No permutation test!!\" to switch the test off.";
        }
        const double confidence = 100 - settings.AlphaPct;
        if (!std::isfinite(confidence) || confidence <= 0 || confidence > 100) {
            return "The confidence interval must be above 0 and at most 100 %; it is " +
                   Shown(confidence) + ".";
        }
    }
    return {};
}

} // namespace tolmara
