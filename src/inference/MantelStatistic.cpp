#include "inference/MantelStatistic.h"

#include <cmath>

namespace tolmara {

namespace {

double CrossDeviation(const MantelSums& s) {
    return s.cross - s.value * s.distance / s.count;
}
double ValueDeviation(const MantelSums& s) {
    return s.valueSquares - s.value * s.value / s.count;
}
double DistanceDeviation(const MantelSums& s) {
    return s.distanceSquares - s.distance * s.distance / s.count;
}

} // namespace

std::optional<double> MantelCorrelation(const MantelSums& sums) {
    if (sums.count < 2)
        return std::nullopt;
    const double vv = ValueDeviation(sums);
    const double xx = DistanceDeviation(sums);
    if (!(vv > 0) || !(xx > 0))
        return std::nullopt;
    return CrossDeviation(sums) / std::sqrt(vv * xx);
}

std::optional<double> MantelSlope(const MantelSums& sums) {
    if (sums.count < 2)
        return std::nullopt;
    const double xx = DistanceDeviation(sums);
    if (!(xx > 0))
        return std::nullopt;
    return CrossDeviation(sums) / xx;
}

} // namespace tolmara
