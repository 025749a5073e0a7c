/*
 * Keeps only the finite leave-one-out values, then either notes too few loci, returns an exact
 * zero when all kept values agree, or overwrites the kept values with pseudovalues and returns the
 * standard error of their mean.
 */
#include "inference/Jackknife.h"

#include <algorithm>
#include <cmath>

namespace tolmara {

JackknifeEstimate JackknifeOverLoci(double estimate,
                                    const std::vector<std::optional<double>>& leaveOneOut) {
    std::vector<double> defined;
    for (const std::optional<double>& value : leaveOneOut) {
        // Null and non-finite values are dropped, so they count neither toward m' nor toward the
        // minimum of three.
        if (value && std::isfinite(*value))
            defined.push_back(*value);
    }
    JackknifeEstimate result;
    result.loci = static_cast<int>(defined.size());
    if (result.loci < kJackknifeMinLoci) {
        result.note = "n/a (fewer than 3 informative loci)";
        return result;
    }
    if (std::all_of(defined.begin(), defined.end(),
                    [&](double value) { return value == defined.front(); })) {
        result.standardError = 0; // does not depend on the loci: exactly, not nearly, 0
        return result;
    }
    const double m = static_cast<double>(defined.size());
    double mean = 0;
    for (double& value : defined) {
        value = m * estimate - (m - 1) * value; // the pseudovalue
        mean += value;
    }
    mean /= m;
    double squares = 0;
    for (double pseudovalue : defined)
        squares += (pseudovalue - mean) * (pseudovalue - mean);
    // E.g. estimate 0.5 with values 0.4, 0.5, 0.6: pseudovalues 0.7, 0.5, 0.3, mean 0.5, squares
    // 0.08, error sqrt(0.08 / 6) ≈ 0.115.
    result.standardError = std::sqrt(squares / (m * (m - 1)));
    return result;
}

} // namespace tolmara
