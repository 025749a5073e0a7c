#include "spatial/ClassScheme.h"

#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "workspace/SettingsValidation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

namespace tolmara {

namespace {

// Bounds of the analysed keys (every key lies within them; the tighter,
// the more evenly the histogram's bins share them) and their count.
struct KeyStats {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    std::size_t count = 0;
};

// Selection by a histogram of the keys: how a key maps to its bin.
class KeyBins {
  public:
    static constexpr std::size_t kBins = 1 << 16;
    explicit KeyBins(const KeyStats& stats)
        : low_(stats.low),
          scale_(stats.high > stats.low ? static_cast<double>(kBins) / (stats.high - stats.low)
                                        : 0) {}
    std::size_t Of(double key) const {
        return std::min(kBins - 1, static_cast<std::size_t>((key - low_) * scale_));
    }

  private:
    double low_;
    double scale_;
};

std::vector<std::size_t> EqualCountRanks(std::size_t total, int classCount);

// The keys at the equal-count ranks (EqualCountRanks of their number) among
// the keys a pass visits, found by a histogram of the keys within `bounds`
// (its count is not read) and a selection within the few bins that hold a
// rank: two passes instead of storing and sorting the keys.
// forEachKey(visit) calls visit(block, key) for every key, blocks below
// `blocks`, and returns false when cancelled. Counts are kept per block and
// added afterwards, so blocks may run on several threads.
template <class ForEachKey>
bool EqualCountKeys(const ForEachKey& forEachKey, std::size_t blocks, const KeyStats& bounds,
                    int classCount, std::vector<double>& values) {
    values.clear();
    const KeyBins bins(bounds);
    std::vector<std::vector<std::uint32_t>> blockCounts(
        blocks, std::vector<std::uint32_t>(KeyBins::kBins, 0));
    if (!forEachKey([&](std::size_t block, double key) { ++blockCounts[block][bins.Of(key)]; }))
        return false;
    std::vector<std::size_t> counts(KeyBins::kBins, 0);
    std::size_t total = 0;
    for (const std::vector<std::uint32_t>& block : blockCounts) {
        for (std::size_t b = 0; b < KeyBins::kBins; ++b) {
            counts[b] += block[b];
            total += block[b];
        }
    }
    blockCounts = {};
    const std::vector<std::size_t> ranks = EqualCountRanks(total, classCount);
    if (ranks.empty())
        return true;
    // The bin of each rank and the rank's place within it.
    std::vector<std::size_t> rankBin, rankWithin;
    std::size_t bin = 0, before = 0;
    for (std::size_t rank : ranks) {
        while (before + counts[bin] <= rank)
            before += counts[bin++];
        rankBin.push_back(bin);
        rankWithin.push_back(rank - before);
    }
    std::vector<int> slotOfBin(KeyBins::kBins, -1);
    int slots = 0;
    for (std::size_t wanted : rankBin) {
        if (slotOfBin[wanted] < 0)
            slotOfBin[wanted] = slots++;
    }
    std::vector<std::vector<std::vector<double>>> collected(
        blocks, std::vector<std::vector<double>>(static_cast<std::size_t>(slots)));
    if (!forEachKey([&](std::size_t block, double key) {
            const int slot = slotOfBin[bins.Of(key)];
            if (slot >= 0)
                collected[block][static_cast<std::size_t>(slot)].push_back(key);
        }))
        return false;
    std::vector<std::vector<double>> inSlot(static_cast<std::size_t>(slots));
    for (std::size_t slot = 0; slot < inSlot.size(); ++slot) {
        for (const std::vector<std::vector<double>>& block : collected)
            inSlot[slot].insert(inSlot[slot].end(), block[slot].begin(), block[slot].end());
    }
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        std::vector<double>& keys = inSlot[static_cast<std::size_t>(slotOfBin[rankBin[r]])];
        const auto nth = keys.begin() + static_cast<std::ptrdiff_t>(rankWithin[r]);
        std::nth_element(keys.begin(), nth, keys.end());
        values.push_back(*nth);
    }
    return true;
}

// The 0-based places of d(ceil(j N / K)) among N sorted values, rising,
// the last at N; places that coincide are given once.
std::vector<std::size_t> EqualCountRanks(std::size_t total, int classCount) {
    std::vector<std::size_t> ranks;
    if (total == 0 || classCount < 1)
        return ranks;
    const auto k = static_cast<std::size_t>(classCount);
    for (std::size_t j = 1; j <= k; ++j) {
        const std::size_t rank = j == k ? total : (j * total + k - 1) / k;
        if (rank > 0 && (ranks.empty() || rank - 1 > ranks.back()))
            ranks.push_back(rank - 1);
    }
    return ranks;
}

// Every analysed pair's sort key (see PairDistances::Key): pairs beyond the
// cap are not visited. For longitude/latitude the key orders pairs as the
// exact distance does up to a few units in the last place; the tolerance of
// the upper rule covers that.
class AnalysedKeys {
  public:
    AnalysedKeys(const PairDistances& distances, const DistanceClassifier& capOnly, int threads,
                 const std::atomic<bool>& cancel)
        : distances_(distances), capOnly_(capOnly), threads_(threads), cancel_(cancel) {}

    template <class Visit> bool operator()(const Visit& visit) const {
        if (!capOnly_.HasCap()) {
            // Every pair is analysed: its keys a stretch of a row at a time.
            const std::size_t n = distances_.size();
            return ForEachRowInBlocks(n, threads_, cancel_, [&](std::size_t block, std::size_t a) {
                constexpr std::size_t kChunk = 256;
                double keys[kChunk];
                for (std::size_t from = a + 1; from < n; from += kChunk) {
                    const std::size_t count = std::min(kChunk, n - from);
                    distances_.RowKeys(a, from, count, keys);
                    for (std::size_t j = 0; j < count; ++j)
                        visit(block, keys[j]);
                }
            });
        }
        return ForEachPairInBlocks(distances_.size(), threads_, cancel_,
                                   [&](std::size_t block, std::size_t a, std::size_t b) {
                                       if (distances_.ClassOf(capOnly_, a, b) ==
                                           capOnly_.BeyondCapSlot())
                                           return;
                                       visit(block, distances_.Key(a, b));
                                   });
    }

    bool Stats(KeyStats& out) const {
        std::vector<KeyStats> blocks(kPairBlocks);
        const bool completed = (*this)([&](std::size_t block, double key) {
            KeyStats& mine = blocks[block];
            mine.low = std::min(mine.low, key);
            mine.high = std::max(mine.high, key);
            ++mine.count;
        });
        out = KeyStats{};
        for (const KeyStats& block : blocks) {
            out.low = std::min(out.low, block.low);
            out.high = std::max(out.high, block.high);
            out.count += block.count;
        }
        return completed;
    }

    // The number of distinct distances among the keys, counted up to `enough`.
    bool DistinctDistances(std::size_t enough, std::size_t& found) const {
        std::vector<std::unordered_set<double>> blocks(kPairBlocks);
        const bool completed = (*this)([&](std::size_t block, double key) {
            if (blocks[block].size() < enough)
                blocks[block].insert(distances_.DistanceOfKey(key));
        });
        std::unordered_set<double> seen;
        for (const std::unordered_set<double>& block : blocks) {
            for (double d : block) {
                if (seen.size() < enough)
                    seen.insert(d);
            }
        }
        found = seen.size();
        return completed;
    }

  private:
    const PairDistances& distances_;
    const DistanceClassifier& capOnly_;
    int threads_;
    const std::atomic<bool>& cancel_;
};

// For planar positions: bounds of every pair distance without a pass over
// the pairs, from 0 to the diagonal of the bounding box (or the cap). False
// for great-circle distances and a matrix.
bool PlanarKeyBounds(const PairDistances& distances, double cap, KeyStats& bounds) {
    if (distances.FromMatrix() || !distances.Planar())
        return false;
    const PreparedPositions& positions = distances.Positions();
    if (positions.size() < 2)
        return false;
    const auto [minX, maxX] = std::minmax_element(positions.x.begin(), positions.x.end());
    const auto [minY, maxY] = std::minmax_element(positions.y.begin(), positions.y.end());
    const double width = *maxX - *minX, height = *maxY - *minY;
    bounds.low = 0;
    bounds.high = std::sqrt(width * width + height * height);
    if (cap > 0)
        bounds.high = std::min(bounds.high, cap * (1 + kLimitTolerance));
    // A key above the bounds falls into the last bin, so rounding here
    // changes nothing but how evenly the bins are filled.
    return std::isfinite(bounds.high);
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
    KeyStats bounds;
    for (double d : distances) {
        bounds.low = std::min(bounds.low, d);
        bounds.high = std::max(bounds.high, d);
    }
    std::vector<double> values;
    EqualCountKeys(
        [&](const auto& visit) {
            for (double d : distances)
                visit(0, d);
            return true;
        },
        1, bounds, classCount, values);
    std::vector<double> limits;
    for (double value : values) {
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

ClassLayoutInputs LayoutInputsOf(const GeneralSettings& settings) {
    return ClassLayoutInputs{settings.CoordKind, settings.ClassCount, settings.ClassSize,
                             settings.Scheme};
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
        const DistanceClassifier capClassifier(settings.CoordKind, capOnly);
        const AnalysedKeys keys(distances, capClassifier, threads, cancel);
        // The keys are recomputed in each pass rather than stored: 50
        // million pairs would need 400 MB, and the passes run in parallel.
        // Planar distances lie within the diagonal of the positions'
        // bounding box, which spares a pass over the pairs for their range.
        KeyStats bounds;
        const bool bounded = PlanarKeyBounds(distances, limits.MaxDistance, bounds);
        std::vector<double> values;
        if ((!bounded && !keys.Stats(bounds)) ||
            !EqualCountKeys(keys, kPairBlocks, bounds, classCount, values)) {
            layout.error = "cancelled";
            return layout;
        }
        double lastKey = -std::numeric_limits<double>::infinity();
        for (double key : values) {
            if (!(key > lastKey))
                continue; // a tie block spans both ranks
            lastKey = key;
            const double d = distances.DistanceOfKey(key);
            if (uppers.empty() || d > uppers.back())
                uppers.push_back(d);
        }
        if (uppers.size() < static_cast<std::size_t>(classCount)) {
            std::size_t distinct = 0;
            if (!keys.DistinctDistances(static_cast<std::size_t>(classCount), distinct)) {
                layout.error = "cancelled";
                return layout;
            }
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
    limits.ResolvedFrom = LayoutInputsOf(settings);
    return layout;
}

} // namespace tolmara
