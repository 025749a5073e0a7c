#pragma once
// Distance classes and the pairs of samples that fall into them. Under the
// strict rule a pair at distance d belongs to class k when
// ClassLower[k] < d < ClassUpper[k], both comparisons strict, so a pair at
// distance 0 or exactly on a limit belongs to no class. Under the upper rule
// class 1 is [0, U1] and class k is (U(k-1), Uk], a distance within
// kLimitTolerance relative of a limit counting as on it, so the rounding
// error of a distance computed from decimal co-ordinates cannot decide its
// class. A cap, when set, puts every pair beyond it outside the analysis.

#include "base/WorkerPool.h"
#include "spatial/SpatialDistance.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tolmara {

class PairDistances;

inline constexpr double kLimitTolerance = 1e-9;

// Limits by repeated addition: ClassLower[k+1] is the very number stored in
// ClassUpper[k]. PairsPerClass is left empty.
ClassLimits BuildClassLimits(int classCount, double classSize);

// Class number 1..K holding d under the strict rule, or 0 for none.
int ClassOfDistance(const std::vector<double>& lower, const std::vector<double>& upper, double d);

// Sorts position pairs into classes with the exact distance rule. For the
// great-circle rule the 15-digit cut of the cosine is expensive; it can only
// change the class where the cosine is near 1 or -1 or where the distance
// lies within a few units in the last place of a limit, so only those pairs
// take the exact path.
class DistanceClassifier {
  public:
    // The strict rule without a cap.
    DistanceClassifier(double coordKind, std::vector<double> lower, std::vector<double> upper);
    // The rule, limits and cap of `classes` (its pair counts are not read).
    DistanceClassifier(double coordKind, const ClassLimits& classes);

    int ClassCount() const { return static_cast<int>(lower_.size()); }
    bool Planar() const { return planar_; }
    // The answer of ClassOf for a pair beyond the cap: one past the last class.
    int BeyondCapSlot() const { return ClassCount() + 1; }
    // Whether some pair can lie beyond a cap.
    bool HasCap() const { return capThreshold_ < std::numeric_limits<double>::infinity(); }
    // The upper limit of the last class; +infinity without classes.
    double LastUpper() const {
        return upper_.empty() ? std::numeric_limits<double>::infinity() : upper_.back();
    }
    // 1..K, 0 for no class, BeyondCapSlot() beyond the cap.
    int ClassOf(Position a, Position b) const;
    // The same class for samples a and b of prepared positions, faster.
    int ClassOf(const PreparedPositions& positions, std::size_t a, std::size_t b) const;
    int ClassOfExactDistance(double d) const;
    bool AtZeroDistance(const PreparedPositions& positions, std::size_t a, std::size_t b) const;

    // The answers of ClassOf as a table over a pair's guide value v, which
    // grows with the distance: the squared planar distance, or
    // 1 - GuideCosine for the great-circle rule. Stretch i of
    // `stretches` equal ones from 0 to `high` holds ClassOf's answer for every
    // v in it, or -1 where that answer may change within the stretch or next
    // to it, or where a pair may lie at distance 0 (AtZeroDistance is false
    // wherever the table answers). Empty when the limits do not rise.
    std::vector<int> GuideTable(double high, std::size_t stretches) const;

  private:
    int ClassOfGreatCircle(double cosine) const;
    // The class from GuideCosine, or -1 when the guide lies too near a limit
    // (or 1 or -1) to decide.
    int ClassOfGuideCosine(double guide) const;
    std::size_t FirstThresholdAbove(double d) const; // K when none
    bool NearBoundary(double d) const;

    bool planar_;
    BoundaryRule rule_ = BoundaryRule::Strict;
    bool usable_ = false;       // limits rise, so classes can hold pairs
    double classesPerUnit_ = 0; // K / largest limit: the guess of a distance's class
    std::vector<double> lower_;
    std::vector<double> upper_;
    // Strict: the upper limits. Upper: each limit widened by the tolerance.
    std::vector<double> thresholds_;
    double capThreshold_; // +infinity without a cap
    // The same limits as cosines of the central angle, falling with k; -2
    // for a limit no pair can reach beyond.
    std::vector<double> cosThresholds_;
    std::vector<double> cosLower_;
    double cosCap_ = -2;
};

// Two cosines closer than this may order their exact distances either way.
inline constexpr double kCosineMargin = 1e-12;
// The cosine of the central angle of a great-circle distance in km; -2 at
// or beyond the antipode.
double CosineOfDistance(double km);

// A pair distance for sums: exact for X/Y; for longitude/latitude the rule
// without the 15-digit cut (within about 1e-9 km of the exact distance)
// except near distance 0 and the antipode, where it is exact.
double GuideDistance(bool planar, const PreparedPositions& positions, std::size_t a, std::size_t b);
// GuideDistance lies within this of the exact distance.
inline constexpr double kGuideMargin = 1e-6;

// Number of sample pairs per class on the given positions (index k-1).
std::vector<double> CountPairsPerClass(const std::vector<double>& posX,
                                       const std::vector<double>& posY,
                                       const DistanceClassifier& classifier, int threads = 0);

struct PairCounts {
    std::vector<double> perClass; // index k-1
    long long beyondCap = 0;
    long long atZero = 0;
};
// Pair counts, the pairs beyond the cap and the pairs at distance 0, on all
// cores (threads 0) or the given number; integers, so the same whatever the
// number of threads. Empty perClass when cancelled.
PairCounts CountPairs(const std::vector<double>& posX, const std::vector<double>& posY,
                      const DistanceClassifier& classifier, int threads,
                      const std::atomic<bool>& cancel);
PairCounts CountPairs(const PairDistances& distances, const DistanceClassifier& classifier,
                      int threads, const std::atomic<bool>& cancel);

// The classes of the pairs of one row at a time, as PairDistances::ClassOf
// gives them (classes 1..K, 0 none, the beyond-cap slot past the cap): a
// table over a guide value cheaper than the classifier's search decides
// nearly every pair of positions, the classifier the pairs near a limit or
// near distance 0. For the class index of a run, row by row on any thread.
class RowClassifier {
  public:
    // Both must outlive this object.
    RowClassifier(const PairDistances& distances, const DistanceClassifier& classifier);
    // classes[b - a - 1] is the class of the pair (a, b) for b = a + 1 .. n - 1.
    void ClassesOfRow(std::size_t a, std::vector<int>& classes) const;

  private:
    const PairDistances& distances_;
    const DistanceClassifier& classifier_;
    std::vector<std::uint16_t> slots_; // empty: the classifier for every pair
    double scale_ = 0;
};

struct PairCountFindings {
    bool fewerThanTwenty = false; // some class holds fewer than 20 pairs
    bool empty = false;           // some class holds no pair
};
PairCountFindings FindThinClasses(const std::vector<double>& pairsPerClass);

// The numbers (from 1) of the classes that hold fewer than `limit` pairs.
std::vector<int> ClassesWithFewerPairs(const std::vector<double>& pairsPerClass, double limit);

// Class numbers in words for a message: "Class 3", "Classes 9 and 10",
// "Classes 1, 4 and 9 to 12" (three or more in a row become a range).
std::string ClassNumbersText(const std::vector<int>& numbers);

// Kept exactly as users know them from the settings dialog.
inline constexpr const char* kFewPairsWarning =
    "One or more distance classes have less than 20 pairs of individuals or pops!";
inline constexpr const char* kNoPairsWarning =
    "One or more distance classes have 0 pairs of individuals or pops!";

// Smallest and largest pair distance; 300000000 and 0 with fewer than two
// samples. With a cap above 0 only pairs within the cap (and its tolerance)
// count.
struct DistanceRangeResult {
    double low = 300000000;
    double high = 0;
};
DistanceRangeResult DistanceRange(const std::vector<double>& posX, const std::vector<double>& posY,
                                  double coordKind, double cap = 0, int threads = 0);
DistanceRangeResult DistanceRange(const PairDistances& distances, double cap = 0, int threads = 0);

// The proposed class size: the largest distance / 15, written with two
// decimals and read back.
double DefaultClassSize(double maxDistance);

// Calls visitRow(block, a) for every row a < n - 1 (the pairs a, b > a).
// Rows are dealt to kPairBlocks fixed blocks, so results kept per block and
// merged in block order do not depend on the number of threads. False when
// cancelled.
inline constexpr std::size_t kPairBlocks = 64;
template <class VisitRow>
bool ForEachRowInBlocks(std::size_t n, int threads, const std::atomic<bool>& cancel,
                        const VisitRow& visitRow) {
    // Row a holds n - a - 1 pairs; dealing rows round-robin gives every
    // block about the same work.
    return ForEachIndex(kPairBlocks, threads, cancel, [&](std::size_t block) {
        for (std::size_t a = block; a + 1 < n; a += kPairBlocks) {
            if (cancel.load(std::memory_order_relaxed))
                return;
            visitRow(block, a);
        }
    });
}

// Calls visit(block, a, b) for every pair a < b, row by row as above.
template <class Visit>
bool ForEachPairInBlocks(std::size_t n, int threads, const std::atomic<bool>& cancel,
                         const Visit& visit) {
    return ForEachRowInBlocks(n, threads, cancel, [&](std::size_t block, std::size_t a) {
        for (std::size_t b = a + 1; b < n; ++b)
            visit(block, a, b);
    });
}

} // namespace tolmara
