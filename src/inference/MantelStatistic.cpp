/*
 * Computes r and the slope two ways: from plain MantelSums through the deviation identities, and
 * from CentredMantelSums filled by CentredMantelSumsBuilder. The builder expects every pair in
 * AddToMeans before any AddDeviations, because the first AddDeviations fixes the means for good
 * and later AddToMeans calls no longer move them.
 */
#include "inference/MantelStatistic.h"

#include <cmath>

namespace tolmara {

namespace {

double CrossDeviation(const MantelSums& s) {
    // E.g. pairs (1, 2) and (3, 4): 14 - 4 * 6 / 2 = 2. Both other deviations are also 2, so r = 2
    // / sqrt(4) = 1.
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
    // Written as !(vv > 0) so that a zero, negative or NaN deviation gives null. Without it, r
    // would come from dividing by zero or from the square root of a negative number.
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

void CentredMantelSumsBuilder::AddToMeans(double v, double x) {
    if (count_ == 0) {
        firstValue_ = v;
        firstDistance_ = x;
    }
    // Variation is judged against the first pair's exact value, so a constant side stays flagged
    // as constant and TakeMeans uses that value as the mean without rounding.
    valuesVary_ = valuesVary_ || v != firstValue_;
    distancesVary_ = distancesVary_ || x != firstDistance_;
    count_ += 1;
    valueSum_.Add(v);
    distanceSum_.Add(x);
}

void CentredMantelSumsBuilder::TakeMeans() {
    meansTaken_ = true;
    meanValue_ = valuesVary_ ? valueSum_.Value() / count_ : firstValue_;
    meanDistance_ = distancesVary_ ? distanceSum_.Value() / count_ : firstDistance_;
}

void CentredMantelSumsBuilder::AddDeviations(double v, double x) {
    if (!meansTaken_)
        TakeMeans();
    // A constant side adds exact zeros, so its deviation sum stays 0 and the centred overloads
    // return null rather than r or a slope from rounding noise.
    const double dv = valuesVary_ ? v - meanValue_ : 0;
    const double dx = distancesVary_ ? x - meanDistance_ : 0;
    valueDeviations_.Add(dv * dv);
    distanceDeviations_.Add(dx * dx);
    crossDeviations_.Add(dv * dx);
}

CentredMantelSums CentredMantelSumsBuilder::Sums() const {
    CentredMantelSums sums;
    sums.count = count_;
    sums.valueDeviations = valueDeviations_.Value();
    sums.distanceDeviations = distanceDeviations_.Value();
    sums.crossDeviations = crossDeviations_.Value();
    return sums;
}

std::optional<double> MantelCorrelation(const CentredMantelSums& sums) {
    if (sums.count < 2 || !(sums.valueDeviations > 0) || !(sums.distanceDeviations > 0))
        return std::nullopt;
    return sums.crossDeviations / std::sqrt(sums.valueDeviations * sums.distanceDeviations);
}

std::optional<double> MantelSlope(const CentredMantelSums& sums) {
    if (sums.count < 2 || !(sums.distanceDeviations > 0))
        return std::nullopt;
    return sums.crossDeviations / sums.distanceDeviations;
}

} // namespace tolmara
