#pragma once
// The distance class of every pair of sample positions, computed once per
// run with the exact distance rule. Under a permutation the pair (i, j)
// stands at positions (order[i], order[j]), so its class is looked up here:
// nothing spatial is recomputed per permutation, and every permutation puts
// as many pairs into each class as the observed positions do.

#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace tolmara {

class PositionPairClasses {
  public:
    // Classes 1..K, 0 = no class. Returns false (and leaves an empty index)
    // when cancel was requested while building.
    bool Build(const PairDistances& distances, const DistanceClassifier& classifier, int threads,
               const std::atomic<bool>& cancel);
    // The same on positions, planar or great-circle as the classifier.
    bool Build(const std::vector<double>& posX, const std::vector<double>& posY,
               const DistanceClassifier& classifier, int threads, const std::atomic<bool>& cancel);
    // The same from any rule: `rowClasses(a, classes)` gives the classes
    // (0..classCount) of the pairs (a, b), b = a + 1 .. n - 1, in order; it
    // is called from several threads at once. A finer index (e.g. each
    // class split by direction) is built this way over the same positions.
    bool
    BuildByRows(std::size_t n, int classCount, int threads, const std::atomic<bool>& cancel,
                const std::function<void(std::size_t a, std::vector<int>& classes)>& rowClasses);

    std::size_t PositionCount() const { return n_; }
    int ClassCount() const { return classCount_; }
    bool Narrow() const { return !narrow_.empty(); }
    // Row a of the symmetric n x n matrix, in the width chosen for K.
    const std::uint8_t* NarrowRow(std::size_t a) const { return narrow_.data() + a * n_; }
    const std::uint16_t* WideRow(std::size_t a) const { return wide_.data() + a * n_; }
    // The same for code written once for both widths (Index: std::uint8_t
    // for a narrow index, std::uint16_t for a wide one).
    template <class Index> const Index* Row(std::size_t a) const {
        if constexpr (std::is_same_v<Index, std::uint8_t>)
            return NarrowRow(a);
        else
            return WideRow(a);
    }
    int ClassOf(std::size_t a, std::size_t b) const {
        return Narrow() ? NarrowRow(a)[b] : WideRow(a)[b];
    }

    // Bytes the index needs for n positions and K classes.
    static std::uint64_t BytesNeeded(std::uint64_t n, int classCount);

  private:
    std::size_t n_ = 0;
    int classCount_ = 0;
    std::vector<std::uint8_t> narrow_; // K <= 255
    std::vector<std::uint16_t> wide_;  // K > 255
};

} // namespace tolmara
