/*
 * Checks user class limits, the data set and the general settings. Each check returns the first
 * problem it finds as a message for the user, or an empty string when there is none.
 * ValidateGeneralSettings checks the class count, the class size, the limits, the cap and then the
 * permutation settings, in that order, and stops at the first failure.
 */
#include "workspace/SettingsValidation.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace tolmara {

namespace {

// %.15g prints up to 15 significant digits without trailing zeros, so 2.5 shows as "2.5" and 1e8
// as "100000000".
std::string Shown(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// NaN and infinity are not whole; 3.0 is, 3.5 is not.
bool IsWhole(double value) {
    return std::isfinite(value) && value == std::floor(value);
}

} // namespace

std::string CheckUserLimits(const std::vector<double>& limits) {
    if (limits.empty())
        return "Give at least one class limit.";
    for (std::size_t k = 0; k < limits.size(); ++k) {
        const double limit = limits[k];
        if (!std::isfinite(limit))
            return "Class limit " + std::to_string(k + 1) + " is not a number.";
        if (limit <= 0) {
            return "Class limit " + std::to_string(k + 1) + " (" + Shown(limit) +
                   ") must be above 0.";
        }
        // Limits must rise strictly, so equal neighbours fail: 100, 100 is reported at limit 2.
        if (k > 0 && limit <= limits[k - 1]) {
            return "Class limit " + std::to_string(k + 1) + " (" + Shown(limit) +
                   ") must be above the limit before it (" + Shown(limits[k - 1]) +
                   "): limits must increase.";
        }
    }
    return {};
}

std::string CheckDataSetForRun(const DataSetFields& data) {
    if (data.SampleCount < 2) {
        return "The data set has " + std::to_string(data.SampleCount) +
               " sample(s); the analyses need at least two, to form a pair.";
    }
    if (data.LocusSelected.empty()) {
        // Multilocus, allele-frequency and None data all fall through to "loci".
        const bool traits = data.DataKind == SampleDataKind::Kontinuierlich;
        const bool bands = data.DataKind == SampleDataKind::RAPD;
        return std::string("The data set has no ") +
               (traits  ? "traits"
                : bands ? "bands"
                        : "loci") +
               ".";
    }
    return {};
}

std::string ValidateGeneralSettings(const GeneralSettings& settings) {
    if (!IsWhole(settings.ClassCount) || settings.ClassCount < 1 ||
        settings.ClassCount > kMaxClassCount) {
        return "The number of distance classes must be a whole number from 1 to " +
               std::to_string(kMaxClassCount) + "; it is " + Shown(settings.ClassCount) + ".";
    }
    const ClassScheme& scheme = settings.Scheme;
    // The class size is checked only for the width scheme; the count and limits schemes ignore it.
    if (scheme.Kind == ClassSchemeKind::Width &&
        (!std::isfinite(settings.ClassSize) || settings.ClassSize <= 0)) {
        return "The size of distance classes must be a number above 0; it is " +
               Shown(settings.ClassSize) + ".";
    }
    if (scheme.Kind == ClassSchemeKind::Limits) {
        if (std::string problem = CheckUserLimits(scheme.Limits); !problem.empty())
            return problem;
    }
    // A cap of 0 passes, meaning no cap. As a fraction, 0.5 passes and 1.5 fails; NaN or a
    // negative value fails either way.
    if (!std::isfinite(scheme.MaxDistance) || scheme.MaxDistance < 0 ||
        (scheme.MaxDistanceIsFraction && scheme.MaxDistance > 1)) {
        return scheme.MaxDistanceIsFraction
                   ? "The maximum distance must be above 0 % and at most 100 % of the largest "
                     "distance; it is " +
                         Shown(scheme.MaxDistance * 100) + " %."
                   : "The maximum distance must be a number above 0; it is " +
                         Shown(scheme.MaxDistance) + ".";
    }
    // With the test off (NoPermutation 1), neither the permutation count nor AlphaPct is checked.
    if (settings.NoPermutation != 1) {
        if (!IsWhole(settings.PermutationCount) || settings.PermutationCount < 1 ||
            settings.PermutationCount > kMaxPermutationCount) {
            return "The number of permutations must be a whole number from 1 to " +
                   Shown(kMaxPermutationCount) + "; it is " + Shown(settings.PermutationCount) +
                   ". Tick \"No permutation test!!\" to switch the test off.";
        }
        // AlphaPct 5 gives 95 and passes. AlphaPct 100 gives 0 and fails, and AlphaPct -1 gives
        // 101 and fails.
        const double confidence = 100 - settings.AlphaPct;
        if (!std::isfinite(confidence) || confidence <= 0 || confidence > 100) {
            return "The confidence interval must be above 0 and at most 100 %; it is " +
                   Shown(confidence) + ".";
        }
    }
    return {};
}

} // namespace tolmara
