/*
 * Runs a pair analysis without holding every pair value at once. It splits the pairs into blocks
 * and computes each block's values and its observed per-class sums and counts. It then either
 * returns one shard's per-block parts (observed rows plus permuted sums) or joins parts into
 * results. The parts it joins are either its own, or a full set passed in through
 * request.blockParts. Joining adds blocks in block order, so joined shards give the sums of a
 * whole run. RefuseWithoutPairBlocks throws first for the features this mode cannot serve.
 */
#include "analyses/PairBlockRun.h"

#include "analyses/Analyses.h"
#include "analyses/ClassDiagnostics.h"
#include "analyses/FsgsSummary.h"
#include "analyses/LociJackknife.h"
#include "analyses/MantelTest.h"
#include "analyses/RunMemory.h"
#include "analyses/RunSteps.h"
#include "base/WorkerPool.h"
#include "permutation/ConfidenceLimits.h"
#include "permutation/PairBlockEngine.h"
#include "permutation/PermutationEngine.h"
#include "permutation/RandomStreams.h"
#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "workspace/SettingsValidation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

namespace tolmara {

namespace {

// The parts of the blocks a run holds: their pair values, checked by the
// measure, and their observed pass. False when cancelled.
bool ComputeHeldBlocks(const std::vector<PairBlock>& blocks, const PermutationRange& range,
                       PairMeasure& measure, const OnTheFlyClasses& classes, int threads,
                       const std::atomic<bool>& cancel, std::vector<HeldBlock>& held,
                       PairBlockParts& parts) {
    // Each block leaves one flat row in parts.observed, appended in block order, with a layout
    // that JoinObservedParts reads back.
    const std::size_t n = classes.PositionCount();
    parts.observed.reserve(static_cast<std::size_t>(range.count) * parts.ObservedLength());
    for (int b = range.first; b < range.first + range.count; ++b) {
        HeldBlock block;
        block.index = static_cast<std::size_t>(b);
        block.rows = blocks[static_cast<std::size_t>(b)];
        // The values take the measure's pair order, so that the positions walked by
        // ComputeBlockValues and the classes agree with the measure's own layout.
        block.values.order = measure.Order();
        // The measure gets a chance to prepare for this block's rows before any of its pair values
        // are asked for. A false return means the run was cancelled.
        if (!measure.PreparePairBlock(block.rows, threads, cancel))
            return false;
        const bool computed =
            ComputeBlockValues(block, n, parts.twoValues, threads, cancel,
                               [&](std::size_t i, std::size_t j, double& first, double& second) {
                                   measure.PairValue(i, j, first, second);
                               });
        if (!computed)
            return false;
        // The measure checks the block's computed values before they are summed into classes.
        measure.InspectPairBlock(block);
        const ObservedPass pass = RunObservedBlockPass(classes, block);
        // With a distance cap, the totals count only pairs within the cap. Without one, every pair
        // of the block counts.
        const PairTotals totals =
            classes.HasCap()
                ? TotalsWithinCap(
                      block.values, n, block.rows.rowBegin, block.rows.rowEnd,
                      [&](std::size_t i, std::size_t j) { return classes.BeyondCap(i, j); })
                : TotalsOfPairs(block.values);
        // The row holds slots pair counts, then slots first sums, then slots second sums only with
        // two values, then four totals. With 3 classes (4 slots) that is 4+4+4+4 = 16 values, or
        // 12 values without second sums.
        std::vector<double>& row = parts.observed;
        row.insert(row.end(), pass.pairCounts.begin(), pass.pairCounts.end());
        row.insert(row.end(), pass.sums.first.begin(), pass.sums.first.end());
        if (parts.twoValues)
            row.insert(row.end(), pass.sums.second.begin(), pass.sums.second.end());
        row.insert(row.end(),
                   {totals.pairs, totals.firstSum, totals.counted, totals.countedFirstSum});
        // The block keeps its pair values after the observed pass, because the permutations
        // recompute class sums from them.
        held.push_back(std::move(block));
    }
    return true;
}

// Adds the sums of one block's part (laid out as PairBlockParts keeps them)
// to a pass's sums.
void AddPartSums(const double* part, std::size_t slots, bool twoValues, ClassSums& sums) {
    // The part holds slots first sums followed directly by slots second sums, so the second sums
    // start at part + slots.
    for (std::size_t k = 0; k < slots; ++k)
        sums.first[k] += part[k];
    if (twoValues) {
        for (std::size_t k = 0; k < slots; ++k)
            sums.second[k] += part[slots + k];
    }
}

ClassSums ZeroClassSums(std::size_t slots, bool twoValues) {
    ClassSums sums;
    sums.first.assign(slots, 0.0);
    if (twoValues)
        sums.second.assign(slots, 0.0);
    return sums;
}

// The observed pass and the pair totals of all blocks, in block order.
void JoinObservedParts(const PairBlockParts& parts, ObservedPass& observed, PairTotals& totals) {
    const std::size_t slots = static_cast<std::size_t>(parts.classSlots);
    observed.sums = ZeroClassSums(slots, parts.twoValues);
    observed.pairCounts.assign(slots, 0.0);
    totals = PairTotals{};
    // Rows are added in ascending block order, so the floating-point sums come out the same
    // whether the parts came from this process or from joined shards.
    for (int b = 0; b < parts.blockCount; ++b) {
        const double* row =
            parts.observed.data() + static_cast<std::size_t>(b) * parts.ObservedLength();
        for (std::size_t k = 0; k < slots; ++k)
            observed.pairCounts[k] += row[k];
        AddPartSums(row + slots, slots, parts.twoValues, observed.sums);
        // The totals follow the counts and the one or two sum arrays. With 4 slots and two values,
        // t starts at row + 12.
        const double* t = row + slots * (parts.twoValues ? 3 : 2);
        AddPairTotals(totals, PairTotals{t[0], t[1], t[2], t[3]});
    }
}

} // namespace

// The pair-block mode cannot do what needs every pair's value or distance
// at once.
void RefuseWithoutPairBlocks(const DataSetFields& data, const GeneralSettings& settings,
                             const PairMeasure& measure) {
    // These checks run before anything is computed, so an unsupported request fails without cost.
    const InferenceSettings& inference = settings.Inference;
    if (inference.MantelTest || inference.MantelLogDistance)
        throw AnalysisRefusal("The Mantel test is not available in the pair-block mode.");
    if (inference.JackknifeOverLoci)
        throw AnalysisRefusal("The jackknife over loci is not available in the pair-block mode.");
    // A given distance matrix is a full pairwise table, which this mode exists to avoid holding.
    if (data.UserDistances)
        throw AnalysisRefusal("A distance matrix is not available in the pair-block mode: it "
                              "holds the distance of every pair. Give positions instead.");
    if (!measure.OffersPairBlocks())
        throw AnalysisRefusal("This analysis is not available in the pair-block mode: it needs "
                              "every pair value at once.");
}

RunOutcome RunPairBlockAnalysis(const Workspace& workspace, const RunRequest& request,
                                RunControl& control, PairMeasure& measure, int permutations) {
    const DataSetFields& data = workspace.Data;
    const GeneralSettings& settings = workspace.Settings;
    const std::atomic<bool>& cancel = control.CancelRequested;
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    RunOutcome outcome;
    Results& results = outcome.results;
    try {
        const PairDistances pairDistances = PairDistances::Of(data, settings.CoordKind);
        // Cancellation is tested before the layout error, so a cancelled layout reports Cancelled
        // rather than Refused.
        ClassLayout layout = RunClassLayout(workspace, pairDistances, request.threads, cancel);
        if (cancel.load())
            return Stopped(RunStatus::Cancelled);
        if (!layout.error.empty())
            return Stopped(RunStatus::Refused, layout.error);
        const ClassLimits& limits = layout.limits;
        const int classCount = static_cast<int>(limits.ClassUpper.size());
        const DistanceClassifier classifier(settings.CoordKind, limits);
        const OnTheFlyClasses classes(pairDistances, classifier);
        // The split depends only on the measure's pair order and n. So every process given the
        // same data gets the same block boundaries and indices.
        const std::vector<PairBlock> blocks = SplitPairBlocks(measure.Order(), n);
        const int blockCount = static_cast<int>(blocks.size());

        PairBlockParts own;
        own.blocks = blockCount;
        // One slot more than the classCount class bounds. The observed rows and permuted rows are
        // sized from this.
        own.classSlots = classCount + 1;
        own.twoValues = measure.HasSecondValue();
        own.permutations = permutations;
        const PairBlockParts* parts = request.blockParts;
        // Supplied parts must cover all blocks from block 0 with the same slots, value count and
        // permutations. Their arrays must also have exact sizes. For example, with 10 blocks and
        // 99 permutations, permuted must hold 10 × 99 × PermutedLength() values. Anything else
        // fails the run.
        if (parts) {
            if (parts->blocks != blockCount || parts->firstBlock != 0 ||
                parts->blockCount != blockCount || parts->classSlots != own.classSlots ||
                parts->twoValues != own.twoValues || parts->permutations != permutations ||
                parts->observed.size() !=
                    static_cast<std::size_t>(blockCount) * own.ObservedLength() ||
                parts->permuted.size() != static_cast<std::size_t>(blockCount) *
                                              static_cast<std::size_t>(permutations) *
                                              own.PermutedLength()) {
                return Stopped(RunStatus::Failed, "The pair-block parts do not fit this run.");
            }
        }
        // The seed actually used is written into the results, so a run with a drawn seed can be
        // repeated.
        const std::uint64_t seed = request.seed ? *request.seed : DrawRunSeed();
        std::vector<HeldBlock> held;
        // With supplied parts, no block is computed here and held stays empty. The parts stand in
        // for the observed pass and for the permutations.
        if (!parts) {
            PermutationRange range{0, blockCount};
            if (request.blockShard) {
                const auto [shard, shardCount] = *request.blockShard;
                // Shards are numbered from 1. Shard 0, or a shard above shardCount, is refused
                // before any block is computed.
                if (shard < 1 || shard > shardCount)
                    return Stopped(RunStatus::Refused, "The blocks asked for are not in this run.");
                range = ShardPermutations(blockCount, shard, shardCount);
            }
            own.firstBlock = range.first;
            own.blockCount = range.count;
            // The memory the held blocks need is checked before any of them is computed.
            CheckBlockMemory(blocks, range, own, request.blockShard.has_value(), n,
                             WorkerCount(request.threads));
            if (!ComputeHeldBlocks(blocks, range, measure, classes, request.threads, cancel, held,
                                   own)) {
                return Stopped(RunStatus::Cancelled);
            }
        }

        // A shard: every permutation over its blocks, each block's sums kept.
        if (request.blockShard && !parts) {
            const std::size_t length = own.PermutedLength();
            const std::size_t slots = static_cast<std::size_t>(own.classSlots);
            // The permuted parts are sized for this shard's held blocks only, one row per block
            // and permutation.
            own.permuted.assign(held.size() * static_cast<std::size_t>(permutations) * length, 0.0);
            BlockPermutationRun run;
            run.seed = seed;
            run.permutations = permutations;
            run.threads = request.threads;
            run.progress = request.progress;
            run.reduce = [&](int p, std::size_t block, const ClassSums& sums) {
                // Rows run block-major, then by permutation. With 99 permutations, permutation 5
                // of the third held block (index 2) starts at (2 × 99 + 5) × length.
                double* row =
                    own.permuted.data() +
                    (block * static_cast<std::size_t>(permutations) + static_cast<std::size_t>(p)) *
                        length;
                std::copy(sums.first.begin(), sums.first.end(), row);
                if (own.twoValues)
                    std::copy(sums.second.begin(), sums.second.end(), row + slots);
            };
            // With no permutations, the permuted parts stay empty, which matches the size check
            // applied when they are joined.
            if (permutations > 0 && !RunBlockPermutations(classes, held, run, cancel))
                return Stopped(RunStatus::Cancelled);
            outcome.blockParts = std::move(own);
            outcome.results.Seed = seed;
            outcome.status = RunStatus::Finished;
            return outcome;
        }
        // From here on, a whole run and a join of supplied parts take the same path.
        if (!parts)
            parts = &own;

        ObservedPass observed;
        PairTotals totals;
        JoinObservedParts(*parts, observed, totals);
        // The measure needs the joined totals before any results are filled, because its reference
        // values are derived from them.
        measure.TakePairTotals(totals);
        ClassDiagnostics diagnostics;
        if (!ComputeClassDiagnostics(classes, pairDistances, classifier, request.threads, cancel,
                                     diagnostics)) {
            return Stopped(RunStatus::Cancelled);
        }
        // A copy carries the seed actually used, because the caller's request may have none.
        RunRequest seeded = request;
        seeded.seed = seed;
        FillObservedResults(workspace, seeded, limits, observed, diagnostics, measure,
                            measure.ReferenceOfTotals(totals),
                            measure.CrossingReferenceOfTotals(totals), results);

        if (permutations > 0) {
            const std::size_t slots = static_cast<std::size_t>(parts->classSlots);
            std::vector<ClassSums> permuted(static_cast<std::size_t>(permutations),
                                            ZeroClassSums(slots, parts->twoValues));
            // Supplied permuted sums are added block by block in block order, the same order a
            // whole run uses.
            if (parts != &own) {
                const std::size_t length = parts->PermutedLength();
                for (int b = 0; b < blockCount; ++b) {
                    for (int p = 0; p < permutations; ++p) {
                        const std::size_t row =
                            static_cast<std::size_t>(b) * static_cast<std::size_t>(permutations) +
                            static_cast<std::size_t>(p);
                        AddPartSums(parts->permuted.data() + row * length, slots, parts->twoValues,
                                    permuted[static_cast<std::size_t>(p)]);
                    }
                }
            } else {
                BlockPermutationRun run;
                run.seed = seed;
                run.permutations = permutations;
                run.threads = request.threads;
                run.progress = request.progress;
                // The block index is not needed here, because the sums go straight into each
                // permutation's total.
                run.reduce = [&](int p, std::size_t, const ClassSums& sums) {
                    AddClassSums(permuted[static_cast<std::size_t>(p)], sums);
                };
                if (!RunBlockPermutations(classes, held, run, cancel))
                    return Stopped(RunStatus::Cancelled);
            }
            // The held pair values are released before the statistics are built, since nothing
            // after this point reads them.
            held.clear();
            // Permuted parts keep no pair counts. So each permutation's row of statistics is built
            // from its joined sums and the observed per-class counts.
            results.PermStats = Table<double>(permutations, classCount, 0.0);
            for (int p = 0; p < permutations; ++p) {
                ClassStatistics(measure, observed.pairCounts, permuted[static_cast<std::size_t>(p)],
                                true, &results.PermStats(static_cast<std::size_t>(p), 0), nullptr);
            }
            ConcludePermutationTest(settings, permutations, results);
        }
    } catch (const AnalysisRefusal& refusal) {
        return Stopped(RunStatus::Failed, refusal);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a failure rather than thrown. More processes mean
        // smaller shards, which hold fewer blocks each.
        return Stopped(RunStatus::Failed, "Not enough memory for this run; use more processes.");
    }
    // Only a run that got through every step, with or without permutations, reaches this point.
    return Finished(std::move(outcome), measure);
}

} // namespace tolmara
