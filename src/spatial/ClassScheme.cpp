#include "spatial/ClassScheme.h"

#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "workspace/SettingsValidation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace tolmara {

namespace {

std::size_t PairIndex(std::size_t n, std::size_t a, std::size_t b) {
    return a * n - a * (a + 1) / 2 + (b - a - 1);
}

// Every pair's sort key, +infinity beyond the cap: for X/Y the distance, for
// longitude/latitude minus the guide cosine, which orders pairs as the exact
// distance does up to a few units in the last place (the exact distance is
// a falling function of the cut cosine, and the cut keeps the order); the
// tolerance of the upper rule covers that.
struct DistanceKeys {
    std::vector<double> keys;
    std::size_t analysed = 0;
};

bool CollectDistanceKeys(const PairDistances& distances, const DistanceClassifier& capOnly,
                         int threads, const std::atomic<bool>& cancel, DistanceKeys& out) {
    const std::size_t n = distances.size();
    out.keys.assign(n < 2 ? 0 : n * (n - 1) / 2, 0.0);
    std::vector<std::size_t> beyond(kPairBlocks, 0);
    const bool completed = ForEachPairInBlocks(
        n, threads, cancel, [&](std::size_t block, std::size_t a, std::size_t b) {
            double key = distances.Key(a, b);
            if (distances.ClassOf(capOnly, a, b) == capOnly.BeyondCapSlot()) {
                key = std::numeric_limits<double>::infinity();
                ++beyond[block];
            }
            out.keys[PairIndex(n, a, b)] = key;
        });
    std::size_t excluded = 0;
    for (std::size_t count : beyond)
        excluded += count;
    out.analysed = out.keys.size() - excluded;
    return completed;
}

// The values at the given 0-based ranks (rising) of the keys, by a
// histogram of the keys and a selection within the few bins that hold a
// rank: two passes over the keys instead of a sort.
std::vector<double> ValuesAtRanks(const std::vector<double>& keys,
                                  const std::vector<std::size_t>& ranks) {
    std::vector<double> values;
    if (keys.empty() || ranks.empty())
        return values;
    const auto [lowest, highest] = std::minmax_element(keys.begin(), keys.end());
    const double low = *lowest;
    const double span = *highest - low;
    constexpr std::size_t kBins = 1 << 16;
    const double scale = span > 0 ? static_cast<double>(kBins) / span : 0;
    const auto binOf = [&](double key) {
        return std::min(kBins - 1, static_cast<std::size_t>((key - low) * scale));
    };
    std::vector<std::size_t> counts(kBins, 0);
    for (double key : keys)
        ++counts[binOf(key)];
    // The bin of each rank and the rank's place within it.
    std::vector<std::size_t> rankBin, rankWithin;
    std::size_t bin = 0, before = 0;
    for (std::size_t rank : ranks) {
        while (before + counts[bin] <= rank)
            before += counts[bin++];
        rankBin.push_back(bin);
        rankWithin.push_back(rank - before);
    }
    std::vector<int> slotOfBin(kBins, -1);
    std::vector<std::vector<double>> collected;
    for (std::size_t wanted : rankBin) {
        if (slotOfBin[wanted] < 0) {
            slotOfBin[wanted] = static_cast<int>(collected.size());
            collected.emplace_back();
            collected.back().reserve(counts[wanted]);
        }
    }
    for (double key : keys) {
        const int slot = slotOfBin[binOf(key)];
        if (slot >= 0)
            collected[static_cast<std::size_t>(slot)].push_back(key);
    }
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        std::vector<double>& inBin = collected[static_cast<std::size_t>(slotOfBin[rankBin[r]])];
        const auto nth = inBin.begin() + static_cast<std::ptrdiff_t>(rankWithin[r]);
        std::nth_element(inBin.begin(), nth, inBin.end());
        values.push_back(*nth);
    }
    return values;
}

// The number of distinct distances among the first `analysed` keys once
// sorted, counted up to `enough`.
std::size_t DistinctDistances(const std::vector<double>& keys, const PairDistances& distances,
                              std::size_t enough) {
    std::unordered_set<double> seen;
    for (double key : keys) {
        if (std::isinf(key))
            continue;
        seen.insert(distances.DistanceOfKey(key));
        if (seen.size() >= enough)
            break;
    }
    return seen.size();
}

} // namespace

double ResolvedCap(const ClassScheme& scheme, double largestDistance) {
    if (scheme.MaxDistance <= 0)
        return 0;
    return scheme.MaxDistanceIsFraction ? scheme.MaxDistance * largestDistance : scheme.MaxDistance;
}

std::vector<double> MultipliedLimits(int classCount, double classSize) {
    std::vector<double> limits;
    for (int k = 1; k <= classCount; ++k)
        limits.push_back(k * classSize);
    return limits;
}

std::vector<double> EqualCountLimits(const std::vector<double>& distances, int classCount) {
    std::vector<double> limits;
    const std::size_t total = distances.size();
    if (total == 0 || classCount < 1)
        return limits;
    const auto k = static_cast<std::size_t>(classCount);
    std::vector<std::size_t> ranks; // 0-based places of d(ceil(j N / K)), rising
    for (std::size_t j = 1; j <= k; ++j) {
        const std::size_t rank = j == k ? total : (j * total + k - 1) / k;
        if (rank > 0 && (ranks.empty() || rank - 1 > ranks.back()))
            ranks.push_back(rank - 1);
    }
    for (double value : ValuesAtRanks(distances, ranks)) {
        if (limits.empty() || value > limits.back())
            limits.push_back(value);
    }
    return limits;
}

std::string MergedClassesWarning(std::size_t formed, int asked) {
    return std::to_string(formed) + " < " + std::to_string(asked) +
           " classes formed (ties): tied distances at a class limit stay together in the lower "
           "class, so limits that coincide were merged.";
}

ClassLayout ResolveClassLayout(const std::vector<double>& posX, const std::vector<double>& posY,
                               const GeneralSettings& settings, bool countPairs, int threads) {
    const std::atomic<bool> never{false};
    return ResolveClassLayout(PairDistances(posX, posY, settings.CoordKind), settings, countPairs,
                              threads, never);
}

ClassLayout ResolveClassLayout(const PairDistances& distances, const GeneralSettings& settings,
                               bool countPairs, int threads, const std::atomic<bool>& cancel) {
    const ClassScheme& scheme = settings.Scheme;
    ClassLayout layout;
    ClassLimits& limits = layout.limits;
    const int classCount = static_cast<int>(settings.ClassCount);

    if (scheme.MaxDistance > 0) {
        const double largest =
            scheme.MaxDistanceIsFraction ? DistanceRange(distances, 0, threads).high : 0;
        limits.MaxDistance = ResolvedCap(scheme, largest);
    }

    std::vector<double> uppers;
    switch (scheme.Kind) {
    case ClassSchemeKind::Width:
        limits.Boundary = scheme.Boundary;
        if (scheme.Boundary == BoundaryRule::Strict) {
            const ClassLimits classic = BuildClassLimits(classCount, settings.ClassSize);
            limits.ClassLower = classic.ClassLower;
            limits.ClassUpper = classic.ClassUpper;
        } else {
            uppers = MultipliedLimits(classCount, settings.ClassSize);
        }
        break;
    case ClassSchemeKind::Count: {
        limits.Boundary = BoundaryRule::Upper;
        ClassLimits capOnly;
        capOnly.MaxDistance = limits.MaxDistance;
        DistanceKeys keys;
        if (!CollectDistanceKeys(distances, DistanceClassifier(settings.CoordKind, capOnly),
                                 threads, cancel, keys)) {
            layout.error = "cancelled";
            return layout;
        }
        std::vector<double> analysed = std::move(keys.keys);
        // Keys beyond the cap are +infinity: set them aside.
        std::partition(analysed.begin(), analysed.end(),
                       [](double key) { return !std::isinf(key); });
        analysed.resize(keys.analysed);
        for (double key : EqualCountLimits(analysed, classCount)) {
            const double d = distances.DistanceOfKey(key);
            if (uppers.empty() || d > uppers.back())
                uppers.push_back(d);
        }
        if (uppers.size() < static_cast<std::size_t>(classCount)) {
            const std::size_t distinct =
                DistinctDistances(analysed, distances, static_cast<std::size_t>(classCount));
            if (distinct < static_cast<std::size_t>(classCount)) {
                layout.error = "Only " + std::to_string(distinct) +
                               " distance class(es) can be formed with equal pair counts: the " +
                               "analysed pairs have " + std::to_string(distinct) +
                               " distinct distance(s), fewer than the " +
                               std::to_string(classCount) + " classes asked for.";
                return layout;
            }
            layout.warnings.push_back(MergedClassesWarning(uppers.size(), classCount));
        }
        break;
    }
    case ClassSchemeKind::Limits: {
        limits.Boundary = BoundaryRule::Upper;
        if (std::string problem = CheckUserLimits(scheme.Limits); !problem.empty()) {
            layout.error = problem;
            return layout;
        }
        uppers = scheme.Limits;
        // Pairs beyond the last limit form one more class when no cap
        // excludes them.
        if (limits.MaxDistance <= 0) {
            const double largest = DistanceRange(distances, 0, threads).high;
            if (largest > uppers.back() * (1 + kLimitTolerance))
                uppers.push_back(std::numeric_limits<double>::infinity());
        }
        break;
    }
    }
    if (limits.Boundary == BoundaryRule::Upper) {
        limits.ClassLower.clear();
        double below = 0;
        for (double upper : uppers) {
            limits.ClassLower.push_back(below);
            below = upper;
        }
        limits.ClassUpper = uppers;
    }

    if (countPairs) {
        const DistanceClassifier classifier(settings.CoordKind, limits);
        PairCounts counts = CountPairs(distances, classifier, threads, cancel);
        if (cancel.load()) {
            layout.error = "cancelled";
            return layout;
        }
        limits.PairsPerClass = std::move(counts.perClass);
        limits.PairsBeyondCap = counts.beyondCap;
        limits.PairsAtZero = counts.atZero;
    }
    return layout;
}

} // namespace tolmara
