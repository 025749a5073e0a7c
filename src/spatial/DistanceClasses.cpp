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
    if (it == upper.end())
        return 0;
    const auto k = static_cast<std::size_t>(it - upper.begin());
    return (lower[k] < d && d < upper[k]) ? static_cast<int>(k) + 1 : 0;
}

std::size_t DistanceClassifier::FirstUpperAbove(double d) const {
    // The class width gives a guess that is right or next to right; walking
    // from it to the first upper limit above d finds what a search of the
    // limits finds, without its unpredictable branches.
    const std::size_t classes = upper_.size();
    if (!(d < upper_.back()))
        return classes;
    std::size_t k =
        std::min(classes - 1, static_cast<std::size_t>(std::max(0.0, d * classesPerUnit_)));
    while (k > 0 && upper_[k - 1] > d)
        --k;
    while (!(upper_[k] > d))
        ++k;
    return k;
}

int DistanceClassifier::ClassOfLimits(double d) const {
    const std::size_t k = FirstUpperAbove(d);
    if (k == upper_.size())
        return 0;
    return (lower_[k] < d && d < upper_[k]) ? static_cast<int>(k) + 1 : 0;
}

DistanceClassifier::DistanceClassifier(double coordKind, std::vector<double> lower,
                                       std::vector<double> upper)
    : planar_(IsPlanar(coordKind)), lower_(std::move(lower)), upper_(std::move(upper)) {
    // A class size that is not positive makes limits that do not rise; such
    // classes can hold no pair, and ClassOf answers 0 for them at once.
    usable_ = !lower_.empty() && upper_.back() > lower_.front();
    if (usable_)
        classesPerUnit_ = static_cast<double>(upper_.size()) / upper_.back();
}

int DistanceClassifier::ClassOf(Position a, Position b) const {
    if (!usable_)
        return 0;
    if (planar_)
        return ClassOfLimits(PlanarDistance(a, b));
    return ClassOfGreatCircle(GreatCircleCosine(a, b));
}

int DistanceClassifier::ClassOf(const PreparedPositions& positions, std::size_t a,
                                std::size_t b) const {
    if (!usable_)
        return 0;
    if (planar_)
        return ClassOfLimits(PlanarDistance(positions[a], positions[b]));
    return ClassOfGreatCircle(GreatCircleCosine(positions, a, b));
}

int DistanceClassifier::ClassOfGreatCircle(double c) const {
    if (std::fabs(c) >= 1 - kNearPoleCosine) {
        return ClassOfLimits(CentralAngle(CutToFifteenDigits(c)) * kEarthRadiusKm);
    }
    const double approx = UncutGreatCircleDistance(c);
    // The limits around the approximate distance: 0 and the upper limits
    // below and above it.
    const std::size_t above = FirstUpperAbove(approx);
    const bool nearLimit = approx <= kLimitMarginKm ||
                           (above < upper_.size() && upper_[above] - approx <= kLimitMarginKm) ||
                           (above > 0 && approx - upper_[above - 1] <= kLimitMarginKm);
    if (!nearLimit) {
        return above < upper_.size() && lower_[above] < approx ? static_cast<int>(above) + 1 : 0;
    }
    return ClassOfLimits(CentralAngle(CutToFifteenDigits(c)) * kEarthRadiusKm);
}

std::vector<double> CountPairsPerClass(const std::vector<double>& posX,
                                       const std::vector<double>& posY,
                                       const DistanceClassifier& classifier) {
    std::vector<double> counts(classifier.ClassCount() + 1, 0.0);
    const PreparedPositions positions(posX, posY);
    const std::size_t n = positions.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j)
            counts[classifier.ClassOf(positions, i, j)] += 1;
    }
    counts.erase(counts.begin()); // the slot of the pairs in no class
    return counts;
}

PairCountFindings FindThinClasses(const std::vector<double>& pairsPerClass) {
    PairCountFindings findings;
    for (double count : pairsPerClass) {
        if (count < 20)
            findings.fewerThanTwenty = true;
        if (count == 0)
            findings.empty = true;
    }
    return findings;
}

DistanceRangeResult DistanceRange(const std::vector<double>& posX, const std::vector<double>& posY,
                                  double coordKind) {
    DistanceRangeResult range;
    const PreparedPositions positions(posX, posY);
    const std::size_t n = positions.size();
    const bool planar = IsPlanar(coordKind);
    // For the great-circle rule an uncut distance guides the search; the
    // exact rule decides wherever a pair may be the smallest or the largest.
    double lowGuide = range.low;
    double highGuide = range.high;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const Position a = positions[i];
            const Position b = positions[j];
            double guide;
            if (planar) {
                guide = PlanarDistance(a, b);
            } else {
                const double c = GreatCircleCosine(positions, i, j);
                guide = std::fabs(c) >= 1 - kNearPoleCosine ? GreatCircleDistance(a, b)
                                                            : UncutGreatCircleDistance(c);
            }
            const bool lowCandidate = guide <= lowGuide + kLimitMarginKm;
            const bool highCandidate = guide >= highGuide - kLimitMarginKm;
            if (!lowCandidate && !highCandidate)
                continue;
            const double d = planar ? guide : GreatCircleDistance(a, b);
            lowGuide = std::min(lowGuide, guide);
            highGuide = std::max(highGuide, guide);
            if (d < range.low)
                range.low = d;
            if (d > range.high)
                range.high = d;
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
