#pragma once
// The Mantel statistic: Pearson's correlation r between the pair values of
// an analysis and the spatial distance (or its logarithm) of the pairs, and
// the least-squares slope of the pair values on that distance, from the six
// sums over the analysed pairs. The permutation test adds only the cross
// sum per permutation; the other sums do not change when positions are
// permuted unless pairs drop out.

#include <optional>

namespace tolmara {

struct MantelSums {
    double count = 0;
    double value = 0;        // sum v
    double valueSquares = 0; // sum v^2
    double distance = 0;     // sum x
    double distanceSquares = 0;
    double cross = 0; // sum v x

    void Add(double v, double x) {
        count += 1;
        value += v;
        valueSquares += v * v;
        distance += x;
        distanceSquares += x * x;
        cross += v * x;
    }
};

// Null with fewer than two pairs or when either side does not vary.
std::optional<double> MantelCorrelation(const MantelSums& sums);
// Slope of v on x; null with fewer than two pairs or constant x.
std::optional<double> MantelSlope(const MantelSums& sums);

} // namespace tolmara
