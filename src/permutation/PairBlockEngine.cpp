/*
 * Runs the pair-block mode: it cuts a pair order into blocks of rows, fills the pair values of one
 * held block, sums a block's observed values per class, and runs permutation batches over the held
 * blocks. A pair's class is never looked up in a stored index; it comes from OnTheFlyClasses at
 * the pair's permuted positions. Each batch deals its interleaved positions from the run's seed.
 * It then goes through the blocks in order, summing the whole batch over one block and handing
 * each permutation's sums of that block to reduce. Batches are spread over worker threads, and
 * only the progress count is shared between them.
 */
#include "permutation/PairBlockEngine.h"

#include "base/WorkerPool.h"
#include "permutation/ShufflePositions.h"

#include <algorithm>
#include <mutex>

namespace tolmara {

namespace {

constexpr int kBatch = kPermutationsPerPass;

// The second sums stay empty when the values have no second values.
ClassSums ZeroSums(std::size_t slots, bool withSecond) {
    ClassSums sums;
    sums.first.assign(slots, 0.0);
    if (withSecond)
        sums.second.assign(slots, 0.0);
    return sums;
}

// One pass of a batch over one block: permutation b's sums at
// b * slots + k. Positions are interleaved as in the ordinary engine.
template <bool WithSecond>
bool AccumulateBlock(const OnTheFlyClasses& classes, const HeldBlock& block,
                     const std::vector<std::uint32_t>& at, std::size_t slots,
                     std::vector<double>& firstSums, std::vector<double>& secondSums,
                     const std::atomic<bool>& cancel) {
    const std::size_t n = classes.PositionCount();
    const PairValues& values = block.values;
    const double* first = values.first.data();
    const double* second = WithSecond ? values.second.data() : nullptr;
    std::size_t index = 0;
    for (std::size_t i = block.rows.rowBegin; i < block.rows.rowEnd; ++i) {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        // A row sample's position in each permutation is the same for every partner j, so it is
        // read once per row.
        std::uint32_t rowAt[kBatch];
        for (int b = 0; b < kBatch; ++b)
            rowAt[b] = at[i * kBatch + b];
        // The block's values hold only its own pairs, so index starts at 0 at rowBegin and runs on
        // across rows.
        const auto [jBegin, jEnd] = PairRowPartners(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            const double v1 = first[index];
            const double v2 = WithSecond ? second[index] : 0;
            const std::uint32_t* partner = at.data() + j * kBatch;
            for (int b = 0; b < kBatch; ++b) {
                // Slot 0 of each permutation collects pairs of no class, including pairs beyond
                // the cap, which ClassOf maps to 0.
                const std::size_t slot =
                    b * slots + static_cast<std::size_t>(classes.ClassOf(rowAt[b], partner[b]));
                firstSums[slot] += v1;
                if constexpr (WithSecond)
                    secondSums[slot] += v2;
            }
        }
    }
    return true;
}

bool RunBlockBatch(int firstPermutation, int count, const OnTheFlyClasses& classes,
                   const std::vector<HeldBlock>& blocks, const BlockPermutationRun& run,
                   const std::atomic<bool>& cancel) {
    const std::size_t n = classes.PositionCount();
    std::vector<std::uint32_t> positions;
    DealInterleavedPositions(run.seed, firstPermutation, count, n, positions);
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    std::vector<double> firstSums;
    std::vector<double> secondSums;
    ClassSums one;
    for (std::size_t h = 0; h < blocks.size(); ++h) {
        const bool withSecond = blocks[h].values.HasSecond();
        // The sums are cleared for each block because each block is reported on its own; without
        // this, a block's sums would include those of earlier blocks.
        firstSums.assign(kBatch * slots, 0.0);
        secondSums.assign(withSecond ? kBatch * slots : 0, 0.0);
        const bool completed = withSecond
                                   ? AccumulateBlock<true>(classes, blocks[h], positions, slots,
                                                           firstSums, secondSums, cancel)
                                   : AccumulateBlock<false>(classes, blocks[h], positions, slots,
                                                            firstSums, secondSums, cancel);
        if (!completed)
            return false;
        // Only the first count of the kBatch sums are passed on, so the unused slots of a short
        // final batch are never reported.
        for (int b = 0; b < count; ++b) {
            const auto begin = static_cast<std::ptrdiff_t>(b * slots);
            const auto end = begin + static_cast<std::ptrdiff_t>(slots);
            one.first.assign(firstSums.begin() + begin, firstSums.begin() + end);
            if (withSecond)
                one.second.assign(secondSums.begin() + begin, secondSums.begin() + end);
            else
                one.second.clear();
            // One ClassSums object is reused for every call, so reduce must copy whatever it
            // keeps.
            run.reduce(firstPermutation + b, h, one);
        }
    }
    return true;
}

} // namespace

std::vector<PairBlock> SplitPairBlocks(PairOrder order, std::size_t n) {
    const std::uint64_t pairs = PairCountOf(n);
    // For example, 5·10^7 pairs need ceil(5·10^7 / 2^24) = 3 blocks, which is raised to 16. 10^9
    // pairs need 60 blocks. The count is then capped at n, so there are never more blocks than
    // rows.
    const std::uint64_t wanted =
        std::max<std::uint64_t>(kFewestPairBlocks, (pairs + kPairsPerBlock - 1) / kPairsPerBlock);
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, n));
    std::vector<PairBlock> blocks(count);
    std::size_t row = 0;
    for (std::size_t b = 0; b < count; ++b) {
        PairBlock& block = blocks[b];
        block.rowBegin = row;
        block.firstPair = PairRowStart(order, n, row);
        // The block ends at the first row where the pairs before it reach
        // its share; the last block takes every row left.
        const std::uint64_t share = b + 1 == count ? pairs : pairs / count * (b + 1);
        while (row < n && (b + 1 == count || PairRowStart(order, n, row) < share))
            ++row;
        block.rowEnd = row;
        // A block's pair count runs up to the start of the next row, or to the total number of
        // pairs after the last row.
        block.pairCount = (row < n ? PairRowStart(order, n, row) : pairs) - block.firstPair;
    }
    return blocks;
}

bool ComputeBlockValues(
    HeldBlock& block, std::size_t n, bool withSecond, int threads, const std::atomic<bool>& cancel,
    const std::function<void(std::size_t, std::size_t, double&, double&)>& compute) {
    PairValues& values = block.values;
    const std::size_t pairs = static_cast<std::size_t>(block.rows.pairCount);
    values.first.assign(pairs, 0.0);
    values.second.assign(withSecond ? pairs : 0, 0.0);
    const std::size_t rows = block.rows.rowEnd - block.rows.rowBegin;
    // Each row writes its own range of values, starting at its row start minus firstPair, so rows
    // can be filled on different threads without locking.
    return ForEachIndex(rows, threads, cancel, [&](std::size_t r) {
        const std::size_t i = block.rows.rowBegin + r;
        const auto [jBegin, jEnd] = PairRowPartners(values.order, n, i);
        std::size_t index = PairRowStart(values.order, n, i) - block.rows.firstPair;
        // When there are no second values, compute writes its second output into this local.
        double unused = 0;
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index)
            compute(i, j, values.first[index], withSecond ? values.second[index] : unused);
    });
}

ObservedPass RunObservedBlockPass(const OnTheFlyClasses& classes, const HeldBlock& block) {
    const std::size_t n = classes.PositionCount();
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    const PairValues& values = block.values;
    ObservedPass pass;
    pass.sums = ZeroSums(slots, values.HasSecond());
    pass.pairCounts.assign(slots, 0.0);
    std::size_t index = 0;
    for (std::size_t i = block.rows.rowBegin; i < block.rows.rowEnd; ++i) {
        const auto [jBegin, jEnd] = PairRowPartners(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            // The observed pass uses the unpermuted positions i and j.
            const int k = classes.ClassOf(i, j);
            pass.pairCounts[k] += 1;
            pass.sums.first[k] += values.first[index];
            if (values.HasSecond())
                pass.sums.second[k] += values.second[index];
        }
    }
    return pass;
}

bool RunBlockPermutations(const OnTheFlyClasses& classes, const std::vector<HeldBlock>& blocks,
                          const BlockPermutationRun& run, const std::atomic<bool>& cancel) {
    // The batch count rounds up. For example, with a batch size of 4, 10 permutations make batches
    // of 4, 4 and 2.
    const int batches = (run.permutations + kBatch - 1) / kBatch;
    std::mutex progressMutex;
    int done = 0;
    return ForEachIndex(
        static_cast<std::size_t>(batches), run.threads, cancel, [&](std::size_t batch) {
            const int offset = static_cast<int>(batch) * kBatch;
            const int count = std::min(kBatch, run.permutations - offset);
            // A cancelled batch leaves done unchanged.
            if (!RunBlockBatch(run.firstPermutation + offset, count, classes, blocks, run, cancel))
                return;
            // Batches finish on different threads, so done and the progress callback are
            // serialized.
            std::lock_guard lock(progressMutex);
            done += count;
            if (run.progress)
                run.progress(done, run.permutations);
        });
}

void AddClassSums(ClassSums& total, const ClassSums& part) {
    // The total grows to the part's size, so an empty total can take the first part. A part
    // without second sums leaves the total's second sums unchanged.
    if (total.first.size() < part.first.size())
        total.first.resize(part.first.size(), 0.0);
    if (total.second.size() < part.second.size())
        total.second.resize(part.second.size(), 0.0);
    for (std::size_t k = 0; k < part.first.size(); ++k)
        total.first[k] += part.first[k];
    for (std::size_t k = 0; k < part.second.size(); ++k)
        total.second[k] += part.second[k];
}

} // namespace tolmara
