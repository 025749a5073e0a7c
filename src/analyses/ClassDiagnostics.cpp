/*
 * Gathers, for each distance class, the number of pairs, the mean, smallest and largest distance,
 * the percentage of samples taking part and the coefficient of variation of their pair counts,
 * with counts of pairs at distance 0, beyond the cap and in no class. Rows are dealt out to
 * kPairBlocks fixed blocks that run on threads, each block filling its own BlockSums. The block
 * sums are then added in block order. All three public overloads end in the Diagnose template,
 * which reads classes and distances through the same calls for both class sources.
 */
#include "analyses/ClassDiagnostics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolmara {

namespace {

// One slot per class plus slot 0 for pairs of no class. low starts at +infinity and high at
// -infinity, so a slot's first pair sets both, and a slot without pairs keeps them.
struct BlockSums {
    std::vector<double> distanceSum;
    std::vector<double> low;
    std::vector<double> high;
    std::vector<long long> pairs;
    std::vector<long long> participants;
    std::vector<double> countSquares;
    long long atZero = 0;
    long long beyondCap = 0;
    long long inNoClass = 0;

    explicit BlockSums(std::size_t slots)
        : distanceSum(slots, 0), low(slots, std::numeric_limits<double>::infinity()),
          high(slots, -std::numeric_limits<double>::infinity()), pairs(slots, 0),
          participants(slots, 0), countSquares(slots, 0) {}
};

} // namespace

// Each pair counts for both of its samples, so the mean count per sample is 2 N / n. The sum of
// squared deviations is the sum of squares less n times the mean squared, clamped at 0 against
// rounding. Example: 3 pairs among 3 samples, each with 2, gives a sum of squares of 12, a mean of
// 2 and a CV of 0. With no pairs or fewer than two samples, the result is NaN.
double ParticipationCv(double pairs, double sumOfSquares, double samples) {
    if (pairs <= 0 || samples < 2)
        return std::numeric_limits<double>::quiet_NaN();
    const double mean = 2 * pairs / samples;
    const double squares = std::max(0.0, sumOfSquares - samples * mean * mean);
    return std::sqrt(squares / (samples - 1)) / mean;
}

// Class numbers in the text are 1-based: index k is reported as class k + 1.
std::string LowParticipationWarning(const std::vector<double>& participationPct) {
    std::vector<int> low;
    for (std::size_t k = 0; k < participationPct.size(); ++k) {
        // NaN (a class without pairs) is not below anything.
        if (participationPct[k] < kLowParticipationPct)
            low.push_back(static_cast<int>(k) + 1);
    }
    if (low.empty())
        return "";
    return ClassNumbersText(low) + (low.size() > 1 ? " have" : " has") +
           " fewer than 50 % of the samples taking part: " +
           (low.size() > 1 ? "their values" : "its value") + " rest" + (low.size() > 1 ? "" : "s") +
           " on few samples.";
}

// Builds the pair distances from the positions and coordKind, then forwards them to the overload
// that takes distances.
bool ComputeClassDiagnostics(const PositionPairClasses& classes, const std::vector<double>& posX,
                             const std::vector<double>& posY, double coordKind,
                             const DistanceClassifier& classifier, int threads,
                             const std::atomic<bool>& cancel, ClassDiagnostics& out) {
    return ComputeClassDiagnostics(classes, PairDistances(posX, posY, coordKind), classifier,
                                   threads, cancel, out);
}

namespace {

// Classes: PositionPairClasses or OnTheFlyClasses, which answer alike.
template <class Classes>
bool Diagnose(const Classes& classes, const PairDistances& distances,
              const DistanceClassifier& classifier, int threads, const std::atomic<bool>& cancel,
              ClassDiagnostics& out) {
    const std::size_t n = classes.PositionCount();
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    // Each block has its own sums, so each thread writes only to the block it runs.
    std::vector<BlockSums> blocks(kPairBlocks, BlockSums(slots));
    const bool cap = classifier.HasCap();
    const double lastUpper = classifier.LastUpper();

    const bool completed = ForEachIndex(kPairBlocks, threads, cancel, [&](std::size_t block) {
        BlockSums& sums = blocks[block];
        std::vector<long long> rowCounts(slots);
        // Block b takes rows b, b + kPairBlocks, b + 2 kPairBlocks and so on, which keeps the
        // split fixed whatever the thread count.
        for (std::size_t a = block; a < n; a += kPairBlocks) {
            // A cancelled block stops with part of its sums filled; the caller then returns false
            // and leaves out untouched.
            if (cancel.load(std::memory_order_relaxed))
                return;
            std::fill(rowCounts.begin(), rowCounts.end(), 0);
            for (std::size_t b = 0; b < n; ++b) {
                if (b == a)
                    continue;
                // The class is read for every partner on both sides of a, so rowCounts holds a's
                // full number of partners in each class.
                const auto k = static_cast<std::size_t>(classes.ClassOf(a, b));
                ++rowCounts[k];
                // Distances and pair counts are taken only for b > a, so each unordered pair is
                // counted once.
                if (b < a)
                    continue;
                if (distances.AtZero(classifier, a, b))
                    ++sums.atZero;
                // Slot 0 holds the pairs of no class. Those in the classifier's beyond-cap slot
                // are counted apart. With a cap, the rest count as in no class when past the last
                // upper limit: the guide distance decides outside the margin, and the exact
                // distance decides within it.
                if (k == 0) {
                    if (distances.ClassOf(classifier, a, b) == classifier.BeyondCapSlot()) {
                        ++sums.beyondCap;
                    } else if (cap) {
                        const double d = distances.Guide(a, b);
                        if (d > lastUpper + kGuideMargin ||
                            (d > lastUpper - kGuideMargin && distances.Exact(a, b) > lastUpper))
                            ++sums.inNoClass;
                    }
                    continue;
                }
                const double d = distances.Guide(a, b);
                ++sums.pairs[k];
                sums.distanceSum[k] += d;
                // The extremes are exact: the exact distance decides wherever
                // a pair may be one.
                if (d <= sums.low[k] + kGuideMargin || d >= sums.high[k] - kGuideMargin) {
                    const double exact = distances.KeysAreDistances() ? d : distances.Exact(a, b);
                    sums.low[k] = std::min(sums.low[k], exact);
                    sums.high[k] = std::max(sums.high[k], exact);
                }
            }
            // A sample takes part in class k when it has at least one partner there; its squared
            // count feeds ParticipationCv.
            for (std::size_t k = 1; k < slots; ++k) {
                if (rowCounts[k] > 0) {
                    ++sums.participants[k];
                    sums.countSquares[k] +=
                        static_cast<double>(rowCounts[k]) * static_cast<double>(rowCounts[k]);
                }
            }
        }
    });
    // On cancel, out keeps whatever it held before.
    if (!completed)
        return false;

    // Summing in the fixed block order makes the totals the same for any number of threads.
    BlockSums total(slots);
    for (const BlockSums& sums : blocks) {
        for (std::size_t k = 0; k < slots; ++k) {
            total.distanceSum[k] += sums.distanceSum[k];
            total.low[k] = std::min(total.low[k], sums.low[k]);
            total.high[k] = std::max(total.high[k], sums.high[k]);
            total.pairs[k] += sums.pairs[k];
            total.participants[k] += sums.participants[k];
            total.countSquares[k] += sums.countSquares[k];
        }
        total.atZero += sums.atZero;
        total.beyondCap += sums.beyondCap;
        total.inNoClass += sums.inNoClass;
    }

    const std::size_t classCount = slots - 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // out is reset so that values from an earlier call do not stay in its vectors.
    out = ClassDiagnostics{};
    out.pairsAtZero = total.atZero;
    out.pairsBeyondCap = total.beyondCap;
    out.pairsInNoClass = total.inNoClass;
    // Class k goes to index k - 1; slot 0 (no class) is reported only through the three pair
    // counts.
    for (std::size_t k = 1; k <= classCount; ++k) {
        const double pairs = static_cast<double>(total.pairs[k]);
        const bool some = pairs > 0;
        out.pairs.push_back(pairs);
        // Rounding in the sum may put the mean a unit in the last place
        // outside the class's own distances; it stays within them.
        out.meanDistance.push_back(
            some ? std::clamp(total.distanceSum[k] / pairs, total.low[k], total.high[k]) : nan);
        out.minDistance.push_back(some ? total.low[k] : nan);
        out.maxDistance.push_back(some ? total.high[k] : nan);
        // The percentage is over all n positions, including those with no partner in the class.
        out.participationPct.push_back(
            some ? 100 * static_cast<double>(total.participants[k]) / static_cast<double>(n) : nan);
        out.participationCv.push_back(
            ParticipationCv(pairs, total.countSquares[k], static_cast<double>(n)));
    }
    return true;
}

} // namespace

bool ComputeClassDiagnostics(const PositionPairClasses& classes, const PairDistances& distances,
                             const DistanceClassifier& classifier, int threads,
                             const std::atomic<bool>& cancel, ClassDiagnostics& out) {
    return Diagnose(classes, distances, classifier, threads, cancel, out);
}

bool ComputeClassDiagnostics(const OnTheFlyClasses& classes, const PairDistances& distances,
                             const DistanceClassifier& classifier, int threads,
                             const std::atomic<bool>& cancel, ClassDiagnostics& out) {
    return Diagnose(classes, distances, classifier, threads, cancel, out);
}

} // namespace tolmara
