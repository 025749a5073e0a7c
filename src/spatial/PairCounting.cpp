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

} // namespace tolmara
