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

std::vector<double> CountPairsPerClass(const std::vector<double>& posX,
                                       const std::vector<double>& posY,
                                       const DistanceClassifier& classifier, int threads) {
    const std::atomic<bool> never{false};
    return CountPairs(posX, posY, classifier, threads, never).perClass;
}

PairCounts CountPairs(const std::vector<double>& posX, const std::vector<double>& posY,
                      const DistanceClassifier& classifier, int threads,
                      const std::atomic<bool>& cancel) {
    return CountPairs(PairDistances(posX, posY, classifier.Planar() ? 1 : 2), classifier, threads,
                      cancel);
}

namespace {

// The largest guide value (see DistanceClassifier::GuideTable) any pair of
// the positions can have, with room for rounding; a pair beyond it only
// takes the classifier's own path.
double LargestGuideValue(bool planar, const PreparedPositions& p) {
    if (p.size() < 2)
        return 0;
    // The squared diagonal of the bounding box: of the positions in the
    // plane, of their unit vectors on the sphere.
    double low[3], high[3];
    std::fill(low, low + 3, std::numeric_limits<double>::infinity());
    std::fill(high, high + 3, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < p.size(); ++i) {
        double v[3] = {p.x[i], p.y[i], 0};
        if (!planar) {
            v[0] = p.cosLatitude[i] * p.cosLongitude[i];
            v[1] = p.cosLatitude[i] * p.sinLongitude[i];
            v[2] = p.sinLatitude[i];
        }
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v[k]);
            high[k] = std::max(high[k], v[k]);
        }
    }
    double squared = 0;
    for (int k = 0; k < 3; ++k)
        squared += (high[k] - low[k]) * (high[k] - low[k]);
    // Half the squared chord is 1 - the cosine.
    return (planar ? squared : squared / 2) * 1.02;
}

// A DistanceClassifier::GuideTable with the unsure stretches as the
// largest value of Slot.
template <class Slot> std::vector<Slot> CompactSlots(const std::vector<int>& table) {
    std::vector<Slot> slots;
    slots.reserve(table.size());
    for (int slot : table)
        slots.push_back(slot < 0 ? std::numeric_limits<Slot>::max() : static_cast<Slot>(slot));
    return slots;
}

template <class Slot> struct GuideSlots {
    const std::vector<Slot>& slots;
    double scale; // stretches per unit of the guide value
    double size;  // the number of stretches
};

// Hands each pair (a, b > a) of a row to onSlot with its stretch's entry of
// the table, or the largest value of Slot where the table cannot decide.
// The guide values of a stretch of the row are formed first, in a loop the
// compiler can vectorise, then looked up.
template <class Slot, class OnSlot>
void ForEachGuideSlot(const PreparedPositions& p, bool planar, std::size_t a,
                      const GuideSlots<Slot>& guide, OnSlot&& onSlot) {
    constexpr std::size_t kChunk = 256;
    constexpr Slot kUnsure = std::numeric_limits<Slot>::max();
    double v[kChunk];
    const std::size_t n = p.size();
    const Slot* slots = guide.slots.data();
    const double scale = guide.scale, size = guide.size;
    for (std::size_t from = a + 1; from < n; from += kChunk) {
        const std::size_t m = std::min(kChunk, n - from);
        if (planar) {
            SquaredPlanarDistancesOfRow(p, a, from, m, v);
        } else {
            GuideCosinesOfRow(p, a, from, m, v);
            for (std::size_t j = 0; j < m; ++j)
                v[j] = 1 - v[j];
        }
        for (std::size_t j = 0; j < m; ++j) {
            const double at = v[j] * scale; // false below for a NaN
            onSlot(from + j, at >= 0 && at < size ? slots[static_cast<std::size_t>(at)] : kUnsure);
        }
    }
}

// Counts the pairs (a, b > a) the table decides into counts and lists the
// others in unsure.
template <class Slot>
void TallyRow(const PreparedPositions& p, bool planar, std::size_t a, const GuideSlots<Slot>& guide,
              long long* counts, std::vector<std::size_t>& unsure) {
    ForEachGuideSlot(p, planar, a, guide, [&](std::size_t b, Slot slot) {
        if (slot != std::numeric_limits<Slot>::max())
            ++counts[slot];
        else
            unsure.push_back(b);
    });
}

// The number of stretches of the guide table for n positions: more with the
// pairs, up to what stays in the first-level cache at one byte each.
std::size_t GuideStretches(std::size_t n) {
    const std::size_t pairs = n * (n - 1) / 2;
    return std::clamp<std::size_t>(std::bit_ceil(pairs / 8 + 1), 256, std::size_t{1} << 14);
}

// The classifier's table over the guide values of the positions, with the
// largest guide value it spans in `high`; empty for a matrix or fewer than
// two positions.
std::vector<int> GuideTableOf(const PairDistances& distances, const DistanceClassifier& classifier,
                              double& high) {
    high = 0;
    const std::size_t n = distances.size();
    if (distances.FromMatrix() || n < 2)
        return {};
    high = LargestGuideValue(distances.Planar(), distances.Positions());
    return classifier.GuideTable(high, GuideStretches(n));
}

} // namespace

PairCounts CountPairs(const PairDistances& distances, const DistanceClassifier& classifier,
                      int threads, const std::atomic<bool>& cancel) {
    const std::size_t slots = static_cast<std::size_t>(classifier.ClassCount()) + 2;
    // Per block: the pairs in no class, classes 1..K, beyond the cap, at 0.
    std::vector<std::vector<long long>> blockCounts(kPairBlocks,
                                                    std::vector<long long>(slots + 1, 0));
    const auto countPair = [&](std::vector<long long>& counts, std::size_t a, std::size_t b) {
        ++counts[static_cast<std::size_t>(distances.ClassOf(classifier, a, b))];
        if (distances.AtZero(classifier, a, b))
            ++counts[slots];
    };
    const std::size_t n = distances.size();
    // For positions, a table of the classes by a guide value cheaper than the
    // classifier's search decides nearly every pair; pairs near a limit (or
    // near distance 0) still take the classifier's path. The table grows with
    // the pairs, up to what stays in the cache.
    double high = 0;
    const std::vector<int> table = GuideTableOf(distances, classifier, high);
    // One byte per stretch keeps the table in the first-level cache.
    const auto countWith = [&](const auto& compact) {
        using Slot = typename std::decay_t<decltype(compact)>::value_type;
        const GuideSlots<Slot> guide{compact, static_cast<double>(compact.size()) / high,
                                     static_cast<double>(compact.size())};
        return ForEachRowInBlocks(n, threads, cancel, [&](std::size_t block, std::size_t a) {
            std::vector<long long>& counts = blockCounts[block];
            std::vector<std::size_t> unsure;
            TallyRow(distances.Positions(), distances.Planar(), a, guide, counts.data(), unsure);
            for (std::size_t b : unsure)
                countPair(counts, a, b);
        });
    };
    bool completed = false;
    if (!table.empty() && slots < 255) {
        completed = countWith(CompactSlots<std::uint8_t>(table));
    } else if (!table.empty() && slots < 65535) {
        completed = countWith(CompactSlots<std::uint16_t>(table));
    } else {
        completed = ForEachPairInBlocks(n, threads, cancel,
                                        [&](std::size_t block, std::size_t a, std::size_t b) {
                                            countPair(blockCounts[block], a, b);
                                        });
    }
    PairCounts result;
    if (!completed)
        return result;
    std::vector<long long> total(slots + 1, 0);
    for (const std::vector<long long>& counts : blockCounts) {
        for (std::size_t s = 0; s <= slots; ++s)
            total[s] += counts[s];
    }
    result.perClass.assign(total.begin() + 1, total.begin() + static_cast<long>(slots) - 1);
    result.beyondCap = total[slots - 1];
    result.atZero = total[slots];
    return result;
}

RowClassifier::RowClassifier(const PairDistances& distances, const DistanceClassifier& classifier)
    : distances_(distances), classifier_(classifier) {
    double high = 0;
    const std::vector<int> table = GuideTableOf(distances, classifier, high);
    if (table.empty() || classifier.ClassCount() + 2 >= 65535)
        return;
    slots_ = CompactSlots<std::uint16_t>(table);
    scale_ = static_cast<double>(slots_.size()) / high;
}

void RowClassifier::ClassesOfRow(std::size_t a, std::vector<int>& classes) const {
    const std::size_t n = distances_.size();
    classes.resize(a + 1 < n ? n - a - 1 : 0);
    if (slots_.empty()) {
        for (std::size_t b = a + 1; b < n; ++b)
            classes[b - a - 1] = distances_.ClassOf(classifier_, a, b);
        return;
    }
    const GuideSlots<std::uint16_t> guide{slots_, scale_, static_cast<double>(slots_.size())};
    ForEachGuideSlot(distances_.Positions(), distances_.Planar(), a, guide,
                     [&](std::size_t b, std::uint16_t slot) {
                         classes[b - a - 1] = slot != std::numeric_limits<std::uint16_t>::max()
                                                  ? int{slot}
                                                  : distances_.ClassOf(classifier_, a, b);
                     });
}

std::vector<int> ClassesWithFewerPairs(const std::vector<double>& pairsPerClass, double limit) {
    std::vector<int> numbers;
    for (std::size_t k = 0; k < pairsPerClass.size(); ++k) {
        if (pairsPerClass[k] < limit)
            numbers.push_back(static_cast<int>(k) + 1);
    }
    return numbers;
}

std::string ClassNumbersText(const std::vector<int>& numbers) {
    // Runs of consecutive numbers first, so a long stretch of thin classes
    // at the far end reads as one range.
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < numbers.size();) {
        std::size_t end = start;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1)
            ++end;
        if (end - start >= 2) {
            parts.push_back(std::to_string(numbers[start]) + " to " + std::to_string(numbers[end]));
        } else {
            for (std::size_t i = start; i <= end; ++i)
                parts.push_back(std::to_string(numbers[i]));
        }
        start = end + 1;
    }
    if (parts.empty())
        return "";
    const bool several = numbers.size() > 1;
    std::string text = several ? "Classes " : "Class ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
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
                                  double coordKind, double cap, int threads) {
    return DistanceRange(PairDistances(posX, posY, coordKind), cap, threads);
}

namespace {

// The smallest and largest of v[0..count) into low and high, which they
// start from; NaNs are passed over. Four of each in turn, so the
// comparisons need not wait for each other.
void ExtendMinMax(const double* v, std::size_t count, double& low, double& high) {
    double lows[4] = {low, low, low, low}, highs[4] = {high, high, high, high};
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            lows[k] = v[j + k] < lows[k] ? v[j + k] : lows[k];
            highs[k] = v[j + k] > highs[k] ? v[j + k] : highs[k];
        }
    }
    for (; j < count; ++j) {
        lows[0] = v[j] < lows[0] ? v[j] : lows[0];
        highs[0] = v[j] > highs[0] ? v[j] : highs[0];
    }
    for (std::size_t k = 0; k < 4; ++k) {
        low = lows[k] < low ? lows[k] : low;
        high = highs[k] > high ? highs[k] : high;
    }
}

// DistanceRange on positions without a cap. Planar: the square root of the
// smallest and largest squared distance, which are the smallest and largest
// distances since the square root keeps the order. Great-circle: the
// exact rule for the pairs whose guide cosine lies within kCosineMargin of
// the extremes found so far, passing over whole stretches of a row that
// hold none.
DistanceRangeResult RangeOfPositions(const PairDistances& distances, int threads) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct BlockRange {
        DistanceRangeResult range;
        double lowKey = kInfinity; // planar: squared distances; else minus the guide cosine
        double highKey = -kInfinity;
    };
    std::vector<BlockRange> blocks(kPairBlocks);
    const PreparedPositions& p = distances.Positions();
    const std::size_t n = p.size();
    const bool planar = distances.Planar();
    const std::atomic<bool> never{false};
    ForEachRowInBlocks(n, threads, never, [&](std::size_t block, std::size_t a) {
        constexpr std::size_t kChunk = 256;
        double key[kChunk];
        BlockRange& mine = blocks[block];
        for (std::size_t from = a + 1; from < n; from += kChunk) {
            const std::size_t m = std::min(kChunk, n - from);
            if (planar) {
                SquaredPlanarDistancesOfRow(p, a, from, m, key);
                ExtendMinMax(key, m, mine.lowKey, mine.highKey);
                continue;
            }
            // Minus GuideCosine.
            GuideCosinesOfRow(p, a, from, m, key);
            for (std::size_t j = 0; j < m; ++j)
                key[j] = -key[j];
            double low = kInfinity, high = -kInfinity;
            ExtendMinMax(key, m, low, high);
            if (!(high >= mine.highKey - kCosineMargin) && !(low <= mine.lowKey + kCosineMargin))
                continue;
            for (std::size_t j = 0; j < m; ++j) {
                if (!(key[j] <= mine.lowKey + kCosineMargin) &&
                    !(key[j] >= mine.highKey - kCosineMargin))
                    continue;
                const double d = distances.Exact(a, from + j);
                mine.lowKey = std::min(mine.lowKey, key[j]);
                mine.highKey = std::max(mine.highKey, key[j]);
                mine.range.low = std::min(mine.range.low, d);
                mine.range.high = std::max(mine.range.high, d);
            }
        }
    });
    DistanceRangeResult range;
    for (const BlockRange& block : blocks) {
        if (planar) {
            if (block.lowKey <= block.highKey) { // some pair that is a number
                range.low = std::min(range.low, std::sqrt(block.lowKey));
                range.high = std::max(range.high, std::sqrt(block.highKey));
            }
        } else {
            range.low = std::min(range.low, block.range.low);
            range.high = std::max(range.high, block.range.high);
        }
    }
    return range;
}

} // namespace

DistanceRangeResult DistanceRange(const PairDistances& distances, double cap, int threads) {
    if (!distances.FromMatrix() && !(cap > 0))
        return RangeOfPositions(distances, threads);
    const bool keysAreDistances = distances.KeysAreDistances();
    const double capThreshold =
        cap > 0 ? cap * (1 + kLimitTolerance) : std::numeric_limits<double>::infinity();
    // A key that orders pairs as their distances do, or nearly (see
    // PairDistances::Key). The exact rule decides wherever a pair may be the
    // smallest or the largest, or may lie on the cap.
    const double margin = keysAreDistances ? 0 : kCosineMargin;
    const double capKey = keysAreDistances              ? capThreshold
                          : std::isfinite(capThreshold) ? -CosineOfDistance(capThreshold)
                                                        : std::numeric_limits<double>::infinity();
    struct BlockRange {
        DistanceRangeResult range;
        double lowKey = std::numeric_limits<double>::infinity();
        double highKey = -std::numeric_limits<double>::infinity();
    };
    std::vector<BlockRange> blocks(kPairBlocks);
    const std::atomic<bool> never{false};
    ForEachPairInBlocks(distances.size(), threads, never,
                        [&](std::size_t block, std::size_t i, std::size_t j) {
                            BlockRange& mine = blocks[block];
                            const double key = distances.Key(i, j);
                            if (key > capKey + margin)
                                return;
                            const bool lowCandidate = key <= mine.lowKey + margin;
                            const bool highCandidate = key >= mine.highKey - margin;
                            const bool capCandidate = key >= capKey - margin;
                            if (!lowCandidate && !highCandidate && !capCandidate)
                                return;
                            const double d = keysAreDistances ? key : distances.Exact(i, j);
                            if (d > capThreshold)
                                return;
                            mine.lowKey = std::min(mine.lowKey, key);
                            mine.highKey = std::max(mine.highKey, key);
                            mine.range.low = std::min(mine.range.low, d);
                            mine.range.high = std::max(mine.range.high, d);
                        });
    DistanceRangeResult range;
    for (const BlockRange& block : blocks) {
        range.low = std::min(range.low, block.range.low);
        range.high = std::max(range.high, block.range.high);
    }
    return range;
}

double DefaultClassSize(double maxDistance) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", maxDistance / 15);
    return std::strtod(text, nullptr);
}

} // namespace tolmara
