#pragma once
// The passes of a directional analysis. Sectors need nothing new: each
// (distance class, sector) cell is a class of a finer index over the
// position pairs, which the engine runs as it runs the classes. Bearing
// weights multiply each pair's values by cos² of the angle between the
// bearing of its position pair and each direction; the weights belong to
// the position pairs, so under a permutation they move with the positions,
// as the classes do. The permutations are those of the engine for the same
// seed and numbers.

#include "permutation/PermutationEngine.h"
#include "permutation/PositionPairClasses.h"
#include "spatial/PairBearing.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tolmara {

// Where the bearings come from: the positions and their rule (coordKind 1
// planar, any other value longitude/latitude).
struct BearingPositions {
    const std::vector<double>& posX;
    const std::vector<double>& posY;
    double coordKind = 1;
    std::optional<double> Of(std::size_t a, std::size_t b) const {
        return PairBearing(coordKind, {posX[a], posY[a]}, {posX[b], posY[b]});
    }
};

// The index of the (class, sector) cells: cell (k - 1)·sectors + s + 1 for a
// pair of class k in sector s; 0 for a pair of no class or without a
// bearing. One sector is the classes themselves, every pair included.
// `withoutBearing` receives the pairs of a class without a bearing. False
// when cancelled.
bool BuildSectorCells(const PositionPairClasses& classes, const BearingPositions& positions,
                      int sectors, int threads, const std::atomic<bool>& cancel,
                      PositionPairClasses& cells, long long& withoutBearing);

// The bearing of every pair of positions as the doubled angle its weights
// take (the cosine NaN for a pair without one).
class PositionPairBearings {
  public:
    bool Build(const BearingPositions& positions, int threads, const std::atomic<bool>& cancel);
    std::size_t PositionCount() const { return n_; }
    const DoubledAngle* Row(std::size_t a) const { return angles_.data() + a * n_; }
    static bool Has(const DoubledAngle& angle) { return angle.cosine == angle.cosine; }
    static std::uint64_t BytesNeeded(std::uint64_t n) { return n * n * sizeof(DoubledAngle); }

  private:
    std::size_t n_ = 0;
    std::vector<DoubledAngle> angles_;
};

// Pairs in a class of `classes` whose positions have no bearing.
long long PairsWithoutBearing(const PositionPairClasses& classes,
                              const PositionPairBearings& bearings);

// Weighted sums of one pass, per direction d and class slot k (0 = no
// class) at k·directions + d: Σ w, Σ w·first, Σ w·second (with second
// values), in the pair order.
struct WeightedSums {
    std::vector<double> weight;
    std::vector<double> first;
    std::vector<double> second;
};

// The observed pass; `pairs` receives per class slot the pairs with a
// bearing.
WeightedSums RunWeightedObservedPass(const PositionPairClasses& classes,
                                     const PositionPairBearings& bearings,
                                     const std::vector<DoubledAngle>& directions,
                                     const PairValues& values, std::vector<double>& pairs);

struct WeightedPermutationRun {
    std::uint64_t seed = 0;
    int firstPermutation = 0;
    int permutations = 0;
    int threads = 0;
    // Called once per permutation p, from worker threads.
    std::function<void(int p, const WeightedSums& sums)> reduce;
    std::function<void(int done, int total)> progress;
};

// False when cancelled.
bool RunWeightedPermutations(const PositionPairClasses& classes,
                             const PositionPairBearings& bearings,
                             const std::vector<DoubledAngle>& directions, const PairValues& values,
                             const WeightedPermutationRun& run, const std::atomic<bool>& cancel);

} // namespace tolmara
