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
// take, and the classes of the pairs with a bearing (0 for a pair of no
// class or without a bearing, whose angle is 0).
class PositionPairBearings {
  public:
    bool Build(const PositionPairClasses& classes, const BearingPositions& positions, int threads,
               const std::atomic<bool>& cancel);
    std::size_t PositionCount() const { return n_; }
    const DoubledAngle* Row(std::size_t a) const { return angles_.data() + a * n_; }
    const PositionPairClasses& Classes() const { return classes_; }
    // Pairs of a class of the classes built from without a bearing.
    long long PairsWithoutBearing() const { return withoutBearing_; }
    static std::uint64_t BytesNeeded(std::uint64_t n, int classCount) {
        return n * n * sizeof(DoubledAngle) + PositionPairClasses::BytesNeeded(n, classCount);
    }

  private:
    std::size_t n_ = 0;
    std::vector<DoubledAngle> angles_;
    PositionPairClasses classes_;
    long long withoutBearing_ = 0;
};

// Weighted sums of one pass, per direction d and class slot k (0 = no
// class) at k·directions + d: Σ w, Σ w·first, Σ w·second (with second
// values). Since cos²(α - θ) = (1 + cos 2α cos 2θ + sin 2α sin 2θ)/2, a
// pass sums v, v·cos 2α and v·sin 2α per class, in the pair order, and
// every direction follows from these three sums: equal to weighting each
// pair to rounding. A direction whose Σ w is within rounding of 0 (every
// pair across it) has Σ w = 0. Σ w is the same in every permutation, as the
// position pairs of a class are: it is summed once over the position pairs.
struct WeightedSums {
    std::vector<double> weight;
    std::vector<double> first;
    std::vector<double> second;
};

// The observed pass; `pairs` receives per class slot the pairs with a
// bearing.
WeightedSums RunWeightedObservedPass(const PositionPairBearings& bearings,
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
bool RunWeightedPermutations(const PositionPairBearings& bearings,
                             const std::vector<DoubledAngle>& directions, const PairValues& values,
                             const WeightedPermutationRun& run, const std::atomic<bool>& cancel);

} // namespace tolmara
