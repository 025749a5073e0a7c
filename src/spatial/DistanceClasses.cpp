#include "spatial/DistanceClasses.h"

#include "spatial/PairDistances.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

namespace tolmara {

namespace {

// Cosines at least this close to 1 or -1 take the exact rule: the cut can
// snap them to exactly 1 or -1, and the angle is ill-conditioned there.
constexpr double kNearPoleCosine = 1e-6;
// Away from |c| = 1 the cut moves c by at most 5e-15 |c|, which moves the
// distance by far less than this (km); pairs this close to a limit take the
// exact rule.
constexpr double kLimitMarginKm = kGuideMargin;

double UncutGreatCircleDistance(double c) {
    return (std::atan(-c / std::sqrt(1 - c * c)) + 2 * std::atan(1.0)) * kEarthRadiusKm;
}

} // namespace

double GuideDistance(bool planar, const PreparedPositions& positions, std::size_t a,
                     std::size_t b) {
    if (planar)
        return PlanarDistance(positions[a], positions[b]);
    const double c = GreatCircleCosine(positions, a, b);
    if (std::fabs(c) >= 1 - kNearPoleCosine)
        return CentralAngle(CutToFifteenDigits(c)) * kEarthRadiusKm;
    return UncutGreatCircleDistance(c);
}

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

std::size_t DistanceClassifier::FirstThresholdAbove(double d) const {
    // Strict: the first upper limit above d. Upper: the first widened limit
    // at or above d. For classes of one width the width gives a guess that is
    // right or next to right; walking from it finds what a search of the
    // limits finds, without its unpredictable branches.
    const std::size_t classes = thresholds_.size();
    const auto above = [&](std::size_t k) {
        return rule_ == BoundaryRule::Strict ? thresholds_[k] > d : thresholds_[k] >= d;
    };
    if (classes == 0 || !above(classes - 1))
        return classes;
    if (classesPerUnit_ <= 0) {
        // A search whose steps compile to conditional moves: the class of a
        // pair is unpredictable, a branch per step would mostly miss.
        std::size_t base = 0, length = classes; // above(classes - 1) holds
        while (length > 1) {
            const std::size_t half = length / 2;
            base = above(base + half - 1) ? base : base + half;
            length -= half;
        }
        return base;
    }
    std::size_t k =
        std::min(classes - 1, static_cast<std::size_t>(std::max(0.0, d * classesPerUnit_)));
    while (k > 0 && above(k - 1))
        --k;
    while (!above(k))
        ++k;
    return k;
}

int DistanceClassifier::ClassOfExactDistance(double d) const {
    if (d > capThreshold_)
        return BeyondCapSlot();
    if (!usable_)
        return 0;
    const std::size_t k = FirstThresholdAbove(d);
    if (k == thresholds_.size())
        return 0;
    if (rule_ == BoundaryRule::Upper)
        return static_cast<int>(k) + 1;
    return (lower_[k] < d && d < upper_[k]) ? static_cast<int>(k) + 1 : 0;
}

bool DistanceClassifier::NearBoundary(double d) const {
    if (d <= kLimitMarginKm || std::fabs(d - capThreshold_) <= kLimitMarginKm)
        return true;
    for (const std::vector<double>* limits : {&thresholds_, &lower_}) {
        const auto it = std::lower_bound(limits->begin(), limits->end(), d - kLimitMarginKm);
        if (it != limits->end() && *it <= d + kLimitMarginKm)
            return true;
    }
    return false;
}

DistanceClassifier::DistanceClassifier(double coordKind, std::vector<double> lower,
                                       std::vector<double> upper)
    : planar_(IsPlanar(coordKind)), lower_(std::move(lower)), upper_(std::move(upper)),
      thresholds_(upper_), capThreshold_(std::numeric_limits<double>::infinity()) {
    // A class size that is not positive makes limits that do not rise; such
    // classes can hold no pair, and ClassOf answers 0 for them at once.
    usable_ = !lower_.empty() && upper_.back() > lower_.front();
    if (usable_)
        classesPerUnit_ = static_cast<double>(upper_.size()) / upper_.back();
}

double CosineOfDistance(double km) {
    const double angle = km / kEarthRadiusKm;
    return angle >= 4 * std::atan(1.0) ? -2 : std::cos(angle);
}

DistanceClassifier::DistanceClassifier(double coordKind, const ClassLimits& classes)
    : DistanceClassifier(coordKind, classes.ClassLower, classes.ClassUpper) {
    rule_ = classes.Boundary;
    if (classes.MaxDistance > 0)
        capThreshold_ = classes.MaxDistance * (1 + kLimitTolerance);
    if (rule_ == BoundaryRule::Upper) {
        for (double& threshold : thresholds_)
            threshold *= 1 + kLimitTolerance;
        usable_ = !upper_.empty();
        // Given limits are not of one width; and an open last class has no
        // width at all.
        const double last = upper_.empty() ? 0 : upper_.back();
        const bool oneWidth =
            usable_ && std::isfinite(last) && last > 0 &&
            std::fabs(upper_.front() * static_cast<double>(upper_.size()) - last) <= 1e-9 * last;
        classesPerUnit_ = oneWidth ? static_cast<double>(upper_.size()) / last : 0;
    }
    if (!planar_) {
        for (double threshold : thresholds_)
            cosThresholds_.push_back(CosineOfDistance(threshold));
        for (double lower : lower_)
            cosLower_.push_back(CosineOfDistance(lower));
        cosCap_ = std::isfinite(capThreshold_) ? CosineOfDistance(capThreshold_) : -2;
    }
}

int DistanceClassifier::ClassOf(Position a, Position b) const {
    if (!usable_ && !std::isfinite(capThreshold_))
        return 0;
    if (planar_)
        return ClassOfExactDistance(PlanarDistance(a, b));
    return ClassOfGreatCircle(GreatCircleCosine(a, b));
}

int DistanceClassifier::ClassOf(const PreparedPositions& positions, std::size_t a,
                                std::size_t b) const {
    if (!usable_ && !std::isfinite(capThreshold_))
        return 0;
    if (planar_)
        return ClassOfExactDistance(PlanarDistance(positions[a], positions[b]));
    if (!cosThresholds_.empty() || cosCap_ > -2) {
        const int guided = ClassOfGuideCosine(GuideCosine(positions, a, b));
        if (guided >= 0)
            return guided;
    }
    return ClassOfGreatCircle(GreatCircleCosine(positions, a, b));
}

int DistanceClassifier::ClassOfGuideCosine(double g) const {
    // Cosines fall as distances rise: d <= T exactly when the cut cosine is
    // at least cos(T / R). Away from every limit the guide decides as the
    // exact cosine would.
    if (std::fabs(g) >= 1 - kNearPoleCosine)
        return -1;
    const auto near = [g](const std::vector<double>& cosines) {
        const auto it =
            std::lower_bound(cosines.begin(), cosines.end(), g + kCosineMargin, std::greater<>());
        return it != cosines.end() && *it >= g - kCosineMargin;
    };
    if (std::fabs(g - cosCap_) <= kCosineMargin || near(cosThresholds_) || near(cosLower_))
        return -1;
    if (g < cosCap_)
        return BeyondCapSlot();
    if (!usable_)
        return 0;
    if (rule_ == BoundaryRule::Upper) {
        // The first limit at or beyond d: the first cosine at or below g.
        const auto it =
            std::lower_bound(cosThresholds_.begin(), cosThresholds_.end(), g, std::greater<>());
        return it == cosThresholds_.end() ? 0 : static_cast<int>(it - cosThresholds_.begin()) + 1;
    }
    // The first upper limit beyond d, and d beyond its lower limit.
    const auto it =
        std::upper_bound(cosThresholds_.begin(), cosThresholds_.end(), g, std::greater<>());
    if (it == cosThresholds_.end())
        return 0;
    const auto k = static_cast<std::size_t>(it - cosThresholds_.begin());
    return g < cosLower_[k] ? static_cast<int>(k) + 1 : 0;
}

bool DistanceClassifier::AtZeroDistance(const PreparedPositions& positions, std::size_t a,
                                        std::size_t b) const {
    if (planar_)
        return PlanarDistance(positions[a], positions[b]) == 0;
    if (GuideCosine(positions, a, b) < 1 - 2 * kNearPoleCosine)
        return false;
    const double c = GreatCircleCosine(positions, a, b);
    return c >= 1 - kNearPoleCosine && CentralAngle(CutToFifteenDigits(c)) == 0;
}

std::vector<int> DistanceClassifier::GuideTable(double high, std::size_t stretches) const {
    std::vector<int> table;
    if (!(high > 0) || !std::isfinite(high) || stretches == 0)
        return table;
    // Between two limits the answer stays the same only when the limits
    // rise; a limit that is not a number decides nothing.
    const auto isNan = [](double v) { return std::isnan(v); };
    if (!std::is_sorted(thresholds_.begin(), thresholds_.end()) ||
        !std::is_sorted(lower_.begin(), lower_.end()) ||
        std::any_of(thresholds_.begin(), thresholds_.end(), isNan) ||
        std::any_of(lower_.begin(), lower_.end(), isNan) || std::isnan(capThreshold_))
        return table;
    const bool noClasses = !usable_ && !std::isfinite(capThreshold_);
    if (!planar_ && !noClasses && cosThresholds_.empty() && !(cosCap_ > -2))
        return table;

    const double scale = static_cast<double>(stretches) / high;
    const auto last = static_cast<double>(stretches - 1);
    std::vector<char> unsure(stretches, 0);
    // Two stretches either side of every value where the answer may change:
    // far more than the rounding of v or of the stretch number.
    const auto markAround = [&](double v) {
        const double at = std::floor(v * scale);
        if (!(at >= -3 && at <= last + 3))
            return;
        const double from = std::max(0.0, at - 2), to = std::min(last, at + 2);
        for (double i = from; i <= to; ++i)
            unsure[static_cast<std::size_t>(i)] = 1;
    };
    const auto markBelow = [&](double v) {
        const double to = std::min(last, std::floor(v * scale) + 2);
        for (double i = 0; i <= to; ++i)
            unsure[static_cast<std::size_t>(i)] = 1;
    };
    const auto markAbove = [&](double v) {
        for (double i = std::max(0.0, std::floor(v * scale) - 2); i <= last; ++i)
            unsure[static_cast<std::size_t>(i)] = 1;
    };
    if (planar_) {
        markBelow(0); // pairs at distance 0
        for (const std::vector<double>* limits : {&thresholds_, &lower_}) {
            for (double limit : *limits)
                markAround(limit * limit);
        }
        if (std::isfinite(capThreshold_))
            markAround(capThreshold_ * capThreshold_);
    } else {
        // The guide decides nothing near 1 and -1, and pairs at distance 0
        // lie near 1.
        markBelow(2 * kNearPoleCosine);
        markAbove(2 - kNearPoleCosine);
        std::vector<double> cosines = cosThresholds_;
        cosines.insert(cosines.end(), cosLower_.begin(), cosLower_.end());
        if (cosCap_ > -2)
            cosines.push_back(cosCap_);
        for (double c : cosines) {
            for (double g : {c - kCosineMargin, c, c + kCosineMargin})
                markAround(1 - g);
        }
    }

    table.assign(stretches, -1);
    for (std::size_t i = 0; i < stretches; ++i) {
        if (unsure[i])
            continue;
        const double v = (static_cast<double>(i) + 0.5) / scale;
        if (noClasses)
            table[i] = 0;
        else if (planar_)
            table[i] = ClassOfExactDistance(std::sqrt(v));
        else
            table[i] = ClassOfGuideCosine(1 - v);
    }
    return table;
}

int DistanceClassifier::ClassOfGreatCircle(double c) const {
    if (std::fabs(c) >= 1 - kNearPoleCosine)
        return ClassOfExactDistance(CentralAngle(CutToFifteenDigits(c)) * kEarthRadiusKm);
    // Away from every limit the uncut distance lies in the class of the
    // exact one.
    const double approx = UncutGreatCircleDistance(c);
    if (!NearBoundary(approx))
        return ClassOfExactDistance(approx);
    return ClassOfExactDistance(CentralAngle(CutToFifteenDigits(c)) * kEarthRadiusKm);
}

} // namespace tolmara
