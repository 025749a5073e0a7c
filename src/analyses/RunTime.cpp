#include "analyses/RunTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolmara {

std::string DurationText(double seconds) {
    if (!(seconds > 0))
        seconds = 0;
    char text[48];
    if (seconds < 10) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
        return text;
    }
    const long long whole = std::llround(seconds);
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%lld s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    } else {
        const long long minutes = (whole + 30) / 60;
        std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
    }
    return text;
}

std::optional<double> RemainingSeconds(double elapsedSeconds, long long done, long long total) {
    // The first permutations also pay for setting the run up: a pace taken
    // from them alone would promise far too much or too little.
    constexpr double kMinimumElapsed = 0.5;
    if (total <= 0 || done <= 0 || done > total || elapsedSeconds < kMinimumElapsed)
        return std::nullopt;
    return elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done);
}

double EstimatedRunSeconds(long long sampleCount, long long permutations, int threads) {
    // Nanoseconds per pair and permutation on one worker: the engine
    // measures 0.5-0.7 on the class index, the pair-block mode more.
    constexpr double kSecondsPerPairAndPermutation = 2e-9;
    const double n = static_cast<double>(std::max(sampleCount, 0LL));
    const double pairs = n * (n - 1) / 2;
    const double passes = static_cast<double>(std::max(permutations, 0LL)) + 1;
    return pairs * passes * kSecondsPerPairAndPermutation / std::max(threads, 1);
}

std::string ProgressText(double elapsedSeconds, long long done, long long total) {
    const int percent =
        total > 0 ? static_cast<int>(100 * static_cast<double>(done) / static_cast<double>(total))
                  : 0;
    std::string text = "Permutation " + std::to_string(done) + " of " + std::to_string(total) +
                       " (" + std::to_string(percent) + " %), " + DurationText(elapsedSeconds) +
                       " elapsed";
    if (const std::optional<double> remaining = RemainingSeconds(elapsedSeconds, done, total))
        text += ", about " + DurationText(*remaining) + " left";
    return text;
}

} // namespace tolmara
