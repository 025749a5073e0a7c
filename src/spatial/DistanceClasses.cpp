#include "spatial/DistanceClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tolmara {

namespace {

// Cosines at least this close to 1 or -1 take the exact rule: the cut can
// snap them to exactly 1 or -1, and the angle is ill-conditioned there.
constexpr double kNearPoleCosine = 1e-6;
// Away from |c| = 1 the cut moves c by at most 5e-15 |c|, which moves the
// distance by far less than this (km); pairs this close to a limit take the
// exact rule.
constexpr double kLimitMarginKm = 1e-6;

double UncutGreatCircleDistance(double c) {
    return (std::atan(-c / std::sqrt(1 - c * c)) + 2 * std::atan(1.0)) * kEarthRadiusKm;
}

} // namespace

ClassLimits BuildClassLimits(int classCount, double classSize) {
    ClassLimits limits;
    const int count = std::max(classCount, 0);
    limits.ClassLower.assign(count, 0.0);
    limits.ClassUpper.assign(count, 0.0);
    double acc = 0;
    for (int k = 0; k < count; ++k) {
        limits.ClassLower[k] = acc;
        acc = acc + classSize;
        limits.ClassUpper[k] = acc;
    }
    return limits;
}

int ClassOfDistance(const std::vector<double>& lower, const std::vector<double>& upper, double d) {
    // Limits rise with k, so at most one class can hold d; find the first
    // upper limit above d and test that class by the strict rule.
    const auto it = std::upper_bound(upper.begin(), upper.end(), d);
    if (it == upper.end()) return 0;
    const auto k = static_cast<std::size_t>(it - upper.begin());
    return (lower[k] < d && d < upper[k]) ? static_cast<int>(k) + 1 : 0;
}

DistanceClassifier::DistanceClassifier(double coordKind, std::vector<double> lower,
                                       std::vector<double> upper)
    : planar_(IsPlanar(coordKind)), lower_(std::move(lower)), upper_(std::move(upper)) {
    // A class size that is not positive makes limits that do not rise; the
    // binary search needs rising limits, so such classes (which can hold no
    // pair) are cleared of any pair by an explicit check in ClassOf.
}

int DistanceClassifier::ClassOf(Position a, Position b) const {
    if (lower_.empty() || !(upper_.back() > lower_.front())) return 0;
    if (planar_) return ClassOfDistance(lower_, upper_, PlanarDistance(a, b));
    return ClassOfGreatCircle(a, b);
}

int DistanceClassifier::ClassOfGreatCircle(Position a, Position b) const {
    const double c = GreatCircleCosine(a, b);
    if (std::fabs(c) >= 1 - kNearPoleCosine) {
        return ClassOfDistance(lower_, upper_, CentralAngle(CutToFifteenDigits(c)) * kEarthRadiusKm);
    }
    const double approx = UncutGreatCircleDistance(c);
    const int k = ClassOfDistance(lower_, upper_, approx);
    // Check the margin to the limits around the approximate distance.
    const auto it = std::lower_bound(upper_.begin(), upper_.end(), approx - kLimitMarginKm);
    const bool nearUpper = it != upper_.end() && std::fabs(*it - approx) <= kLimitMarginKm;
    const bool nearZero = approx <= kLimitMarginKm;
    if (!nearUpper && !nearZero) return k;
    return ClassOfDistance(lower_, upper_, CentralAngle(CutToFifteenDigits(c)) * kEarthRadiusKm);
}

std::vector<double> CountPairsPerClass(const std::vector<double>& posX,
                                       const std::vector<double>& posY,
                                       const DistanceClassifier& classifier) {
    std::vector<double> counts(classifier.ClassCount(), 0.0);
    const std::size_t n = posX.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const int k = classifier.ClassOf({posX[i], posY[i]}, {posX[j], posY[j]});
            if (k > 0) counts[k - 1] += 1;
        }
    }
    return counts;
}

PairCountFindings FindThinClasses(const std::vector<double>& pairsPerClass) {
    PairCountFindings findings;
    for (double count : pairsPerClass) {
        if (count < 20) findings.fewerThanTwenty = true;
        if (count == 0) findings.empty = true;
    }
    return findings;
}

DistanceRangeResult DistanceRange(const std::vector<double>& posX, const std::vector<double>& posY,
                                  double coordKind) {
    DistanceRangeResult range;
    const std::size_t n = posX.size();
    const bool planar = IsPlanar(coordKind);
    // For the great-circle rule an uncut distance guides the search; the
    // exact rule decides wherever a pair may be the smallest or the largest.
    double lowGuide = range.low;
    double highGuide = range.high;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const Position a{posX[i], posY[i]};
            const Position b{posX[j], posY[j]};
            double guide;
            if (planar) {
                guide = PlanarDistance(a, b);
            } else {
                const double c = GreatCircleCosine(a, b);
                guide = std::fabs(c) >= 1 - kNearPoleCosine ? GreatCircleDistance(a, b)
                                                            : UncutGreatCircleDistance(c);
            }
            const bool lowCandidate = guide <= lowGuide + kLimitMarginKm;
            const bool highCandidate = guide >= highGuide - kLimitMarginKm;
            if (!lowCandidate && !highCandidate) continue;
            const double d = planar ? guide : GreatCircleDistance(a, b);
            lowGuide = std::min(lowGuide, guide);
            highGuide = std::max(highGuide, guide);
            if (d < range.low) range.low = d;
            if (d > range.high) range.high = d;
        }
    }
    return range;
}

double DefaultClassSize(double maxDistance) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", maxDistance / 15);
    return std::strtod(text, nullptr);
}

} // namespace tolmara
