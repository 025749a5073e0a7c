/*
 * Reduces a [permutation][class] table of permutation values to per-class confidence limits and to
 * the share of permutation values below each observed value. ComputeConfidenceLimits leaves each
 * column sorted ascending in place, while ComputeSignificance only counts and does not need that
 * order.
 */
#include "permutation/ConfidenceLimits.h"

#include <algorithm>

namespace tolmara {

void ComputeConfidenceLimits(Table<double>& permStats, double alphaPct,
                             std::vector<double>& ciLower, std::vector<double>& ciUpper) {
    const std::size_t permutations = permStats.rows;
    const std::size_t classes = permStats.cols;
    ciLower.assign(classes, 0.0);
    ciUpper.assign(classes, 0.0);
    // With alphaPct = 5 and 1000 permutations, lowPct is 2.5 and highPct is 97.5. The lower limit
    // is then the 25th smallest value (index 24, pct 2.5) and the upper one the 975th (index 974).
    const double lowPct = alphaPct / 2;
    const double highPct = 100 - alphaPct / 2;
    std::vector<double> column(permutations);
    for (std::size_t k = 0; k < classes; ++k) {
        for (std::size_t p = 0; p < permutations; ++p)
            column[p] = permStats(p, k);
        std::sort(column.begin(), column.end());
        for (std::size_t p = 0; p < permutations; ++p) {
            // The sorted column is written back, so permStats leaves here sorted within each
            // class.
            permStats(p, k) = column[p];
            const double pct = static_cast<double>(p + 1) * 100 / static_cast<double>(permutations);
            if (pct <= lowPct)
                ciLower[k] = column[p];
            if (pct <= highPct)
                ciUpper[k] = column[p];
        }
    }
}

void ComputeSignificance(const Table<double>& permStats, const std::vector<double>& observed,
                         std::vector<double>& pAboveUpper, std::vector<double>& pBelowLower) {
    const std::size_t permutations = permStats.rows;
    const std::size_t classes = std::min(permStats.cols, observed.size());
    pAboveUpper.assign(classes, 0.0);
    pBelowLower.assign(classes, 0.0);
    for (std::size_t k = 0; k < classes; ++k) {
        std::size_t below = 0;
        for (std::size_t p = 0; p < permutations; ++p) {
            // The comparison is strict, so ties with the observed value count toward pBelowLower.
            if (permStats(p, k) < observed[k])
                ++below;
        }
        pAboveUpper[k] = static_cast<double>(below) / static_cast<double>(permutations);
        pBelowLower[k] = 1 - pAboveUpper[k];
    }
}

} // namespace tolmara
