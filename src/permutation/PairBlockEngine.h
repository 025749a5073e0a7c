#pragma once
// The pair-block mode, for data sets whose pair values and position-pair
// class index do not fit one memory. The pairs of the analysis's pair order
// are cut into blocks of consecutive rows, their number fixed by the sample
// count alone. A process holds the pair values of a range of blocks only and
// takes each pair's class from the permuted positions on the fly, with the
// same exact rule the class index is built with. Every block's class sums
// are kept apart; totals are the block sums added in block order, so they
// do not depend on how the blocks were shared out between processes. They
// differ from the ordinary engine's sums only by that summation order.

#include "permutation/PermutationEngine.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace tolmara {

// Rows rowBegin .. rowEnd - 1 of a pair order, pairs firstPair ..
// firstPair + pairCount - 1 of it. A block may be empty.
struct PairBlock {
    std::size_t rowBegin = 0;
    std::size_t rowEnd = 0;
    std::uint64_t firstPair = 0;
    std::uint64_t pairCount = 0;
};

// Pairs a block aims at: 2^24, 128 MiB of first values.
inline constexpr std::uint64_t kPairsPerBlock = std::uint64_t{1} << 24;
// Fewest blocks of a data set with that many rows, so that even small data
// sets can be shared out between a few processes.
inline constexpr std::size_t kFewestPairBlocks = 16;

// The blocks of n samples: max(16, ceil(pairs / 2^24)) blocks, at most one
// per row, each ending at the first row where the pairs so far reach its
// share of all pairs.
std::vector<PairBlock> SplitPairBlocks(PairOrder order, std::size_t n);

// The class of a position pair as PositionPairClasses holds it (a pair
// beyond the cap is in no class), computed when asked.
class OnTheFlyClasses {
  public:
    // Both must outlive this object.
    OnTheFlyClasses(const PairDistances& distances, const DistanceClassifier& classifier)
        : distances_(distances), classifier_(classifier) {}
    std::size_t PositionCount() const { return distances_.size(); }
    int ClassCount() const { return classifier_.ClassCount(); }
    int ClassOf(std::size_t a, std::size_t b) const {
        const int k = distances_.ClassOf(classifier_, a, b);
        return k == classifier_.BeyondCapSlot() ? 0 : k;
    }
    bool HasCap() const { return classifier_.HasCap(); }
    bool BeyondCap(std::size_t a, std::size_t b) const {
        return distances_.ClassOf(classifier_, a, b) == classifier_.BeyondCapSlot();
    }

  private:
    const PairDistances& distances_;
    const DistanceClassifier& classifier_;
};

// A block a process holds: its number, its rows and their pair values.
struct HeldBlock {
    std::size_t index = 0;
    PairBlock rows;
    PairValues values;
};

// Fills the pair values of a block's rows, as ComputePairValues does for all
// rows. False when cancelled.
bool ComputeBlockValues(
    HeldBlock& block, std::size_t n, bool withSecond, int threads, const std::atomic<bool>& cancel,
    const std::function<void(std::size_t, std::size_t, double&, double&)>& compute);

// The observed pass over one block: its class sums and pair counts.
ObservedPass RunObservedBlockPass(const OnTheFlyClasses& classes, const HeldBlock& block);

struct BlockPermutationRun {
    std::uint64_t seed = 0;
    int firstPermutation = 0;
    int permutations = 0;
    int threads = 0; // 0 = all cores
    // Called with the sums of block `block` (an index into the held blocks)
    // under permutation p; for one p the blocks come in order, from one
    // thread. Different p may be reduced at the same time.
    std::function<void(int p, std::size_t block, const ClassSums& sums)> reduce;
    std::function<void(int done, int total)> progress;
};

// Runs the permutations over the held blocks, each permutation drawn from
// the same stream as in RunPermutations. False when cancelled.
bool RunBlockPermutations(const OnTheFlyClasses& classes, const std::vector<HeldBlock>& blocks,
                          const BlockPermutationRun& run, const std::atomic<bool>& cancel);

// total += part, slot by slot (both sums and counts sized alike).
void AddClassSums(ClassSums& total, const ClassSums& part);

} // namespace tolmara
