/*
 * CountTails places each permuted value above, below or inside a band of TieTolerance around the
 * observed one. PValuesOf adds the observed arrangement to both numerator and denominator.
 */
#include "inference/PermutationPValues.h"

#include <algorithm>
#include <cmath>

namespace tolmara {

double TieTolerance(double observed) {
    // Absolute 1e-9 while |observed| <= 1, relative beyond; e.g. an observed 2000 gives 2e-6.
    return 1e-9 * std::max(1.0, std::fabs(observed));
}

TailCounts CountTails(const double* permuted, std::size_t count, std::size_t stride,
                      double observed) {
    const double tolerance = TieTolerance(observed);
    TailCounts counts;
    for (std::size_t p = 0; p < count; ++p) {
        const double value = permuted[p * stride];
        if (value > observed + tolerance)
            ++counts.above;
        else if (value < observed - tolerance)
            ++counts.below;
        else
            ++counts.tied;
    }
    return counts;
}

std::optional<PermutationPValues> PValuesOf(const TailCounts& counts) {
    const std::size_t permutations = counts.Total();
    if (permutations == 0)
        return std::nullopt;
    const double outOf = static_cast<double>(permutations + 1);
    PermutationPValues p;
    p.upper = static_cast<double>(counts.above + counts.tied + 1) / outOf;
    p.lower = static_cast<double>(counts.below + counts.tied + 1) / outOf;
    // E.g. 99 permutations, 4 above, 94 below, 1 tied: upper 6 / 100 = 0.06, lower 0.96, two-sided
    // 0.12.
    p.two = std::min(1.0, 2 * std::min(p.upper, p.lower));
    return p;
}

} // namespace tolmara
