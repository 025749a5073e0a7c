/*
 * Estimates the memory a run will take and compares it with what the system can give now, throwing
 * AnalysisRefusal with the figures when it will not fit. RefuseRunBeyondMemory is the entry point.
 * It stays silent unless the data, settings and measure pass their own checks. It then sends an
 * ordinary run to CheckOrdinaryMemory and a pair-block run to CheckPairBlockMemory. Those end in
 * CheckMemory, built on EstimateRunBytes, or in CheckBlockMemory, and both compare against
 * AvailableMemoryBytes.
 */
#include "analyses/RunMemory.h"

#include "analyses/Analyses.h"
#include "analyses/ClassDiagnostics.h"
#include "analyses/DirectionalAnalysis.h"
#include "analyses/FsgsSummary.h"
#include "analyses/LociJackknife.h"
#include "analyses/MantelTest.h"
#include "analyses/PairBlockRun.h"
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

// Memory the system can give a run now: MemAvailable, else all of it.
std::uint64_t AvailableMemoryBytes() {
    // /proc/meminfo is read as key, number, unit triples, and MemAvailable is given in KiB, hence
    // the multiply by 1024.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
           static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
}

std::string GiB(std::uint64_t bytes) {
    char text[32];
    // One decimal in binary gigabytes: 3221225472 bytes prints as "3.0 GiB".
    std::snprintf(text, sizeof text, "%.1f GiB",
                  static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    return text;
}

void CheckMemory(std::uint64_t n, int classCount, bool twoValues, std::uint64_t permutations,
                 std::uint64_t extraBytes) {
    const std::uint64_t needed =
        EstimateRunBytes(n, classCount, twoValues, permutations) + extraBytes;
    const std::uint64_t available = AvailableMemoryBytes();
    if (needed <= available)
        return;
    // The statistics of every permutation can outgrow the pairs: then the
    // permutations are what to cut.
    const std::uint64_t permutationBytes = EstimateRunBytes(0, classCount, twoValues, permutations);
    // The message names whichever part dominates. With 1,000,000 permutations in 20 classes, the
    // statistics alone take 1,000,000 × 20 × 8 = 160,000,000 bytes, and when that is over half the
    // need the user is told to cut permutations or classes.
    if (permutationBytes > needed / 2) {
        throw AnalysisRefusal("This run needs about " + GiB(needed) + " of memory for " +
                              std::to_string(permutations) + " permutations in " +
                              std::to_string(classCount) + " distance classes, but only " +
                              GiB(available) +
                              " are available. Use fewer permutations or classes, or close "
                              "other programs.");
    }
    // Otherwise the pair terms, which grow with N squared, are the larger share, so the samples
    // are named.
    throw AnalysisRefusal("This run needs about " + GiB(needed) + " of memory for " +
                          std::to_string(n) + " samples, but only " + GiB(available) +
                          " are available. Use fewer samples, or close other programs.");
}

} // namespace

// Memory for the blocks a process holds, their kept sums (a shard) or the
// totals of every permutation (one whole run), and the shuffled positions.
void CheckBlockMemory(const std::vector<PairBlock>& blocks, const PermutationRange& range,
                      const PairBlockParts& parts, bool shard, std::uint64_t n, int threads) {
    // Here the range counts blocks, not permutations; the pair counts of the held blocks are added
    // up.
    std::uint64_t pairs = 0;
    for (int b = range.first; b < range.first + range.count; ++b)
        pairs += blocks[static_cast<std::size_t>(b)].pairCount;
    const std::uint64_t values = parts.twoValues ? 2 : 1;
    // Each block of a shard keeps its own sums for every permutation, so this term scales with the
    // held blocks, while a whole run keeps one set of totals. With 999 permutations, 11 class
    // slots and one value, that is 999 × 11 × 8 = 87,912 bytes per block.
    const std::uint64_t sums = static_cast<std::uint64_t>(parts.permutations) *
                               parts.PermutedLength() * sizeof(double) *
                               (shard ? static_cast<std::uint64_t>(range.count) : 1);
    // The last term is eight 32-bit positions per sample for each worker: 10,000 samples on 4
    // threads take 10,000 × 4 × 8 × 4 = 1,280,000 bytes.
    const std::uint64_t needed =
        pairs * sizeof(double) * values + sums +
        n * sizeof(std::uint32_t) * 8 * static_cast<std::uint64_t>(threads);
    const std::uint64_t available = AvailableMemoryBytes();
    if (needed > available) {
        throw AnalysisRefusal("This run needs about " + GiB(needed) + " of memory for its " +
                              std::to_string(range.count) + " block(s) of pairs of " +
                              std::to_string(n) + " samples, but only " + GiB(available) +
                              " are available. Split it into more shards or ranks.");
    }
}

int MostClasses(const GeneralSettings& settings) {
    // k limits split the distances into k + 1 classes, so {100, 200, 500} gives 4; the other
    // schemes give ClassCount.
    return settings.Scheme.Kind == ClassSchemeKind::Limits
               ? static_cast<int>(settings.Scheme.Limits.size()) + 1
               : static_cast<int>(settings.ClassCount);
}

int PermutationsOf(const GeneralSettings& settings) {
    // Only NoPermutation equal to 1 turns permutations off, whatever PermutationCount holds.
    return settings.NoPermutation == 1 ? 0 : static_cast<int>(settings.PermutationCount);
}

void CheckOrdinaryMemory(const DataSetFields& data, const GeneralSettings& settings,
                         const PairMeasure& measure) {
    const InferenceSettings& inference = settings.Inference;
    const bool mantel = inference.MantelTest || inference.MantelLogDistance;
    const std::uint64_t n = static_cast<std::uint64_t>(data.SampleCount);
    // The jackknife holds the pair values of one leave-one-out analysis
    // beside those of the run.
    const std::uint64_t jackknifeBytes =
        inference.JackknifeOverLoci
            ? PairCountOf(n) * sizeof(double) * (measure.HasSecondValue() ? 2 : 1) +
                  measure.WorkingBytes()
            : 0;
    const int permutations = PermutationsOf(settings);
    // The kinship summary keeps the ln distances of its own slope for the
    // permutation test.
    const int distanceTables = (mantel ? 1 : 0) + (measure.Kinship() && permutations > 0 ? 1 : 0);
    // The extra bytes add the Mantel and kinship distance tables (0 to 2 of them), the measure's
    // working memory, the jackknife's second set and the directional statistics to the base
    // figure.
    CheckMemory(n, MostClasses(settings), measure.HasSecondValue(),
                static_cast<std::uint64_t>(permutations),
                distanceTables * MantelTest::BytesNeeded(n) + measure.WorkingBytes() +
                    jackknifeBytes +
                    DirectionalBytes(inference.Directions, n, MostClasses(settings),
                                     static_cast<std::uint64_t>(permutations)));
}

void CheckPairBlockMemory(const DataSetFields& data, const GeneralSettings& settings,
                          const PairMeasure& measure, const RunRequest& request) {
    // A merge takes every block's parts from the shards and holds no pair values, so there is
    // nothing to check.
    if (request.blockParts)
        return;
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    const std::vector<PairBlock> blocks = SplitPairBlocks(measure.Order(), n);
    const int blockCount = static_cast<int>(blocks.size());
    PermutationRange range{0, blockCount};
    if (request.blockShard) {
        const auto [shard, shardCount] = *request.blockShard;
        if (shard < 1 || shard > shardCount)
            return; // the run refuses it
        // Blocks are split among shards as permutations are, so this counts the same consecutive
        // blocks the run will compute.
        range = ShardPermutations(blockCount, shard, shardCount);
    }
    // Only the fields CheckBlockMemory reads are filled; the extra slot is slot 0, which holds the
    // pairs of no class.
    PairBlockParts sizes;
    sizes.classSlots = MostClasses(settings) + 1;
    sizes.twoValues = measure.HasSecondValue();
    sizes.permutations = PermutationsOf(settings);
    CheckBlockMemory(blocks, range, sizes, request.blockShard.has_value(), n,
                     WorkerCount(request.threads));
}

std::uint64_t EstimateRunBytes(std::uint64_t sampleCount, int classCount, bool twoPairValues,
                               std::uint64_t permutations) {
    const std::uint64_t pairValues =
        PairCountOf(sampleCount) * sizeof(double) * (twoPairValues ? 2 : 1);
    // The class of every position pair; one double per class per permutation follows, e.g. 9,999 ×
    // 10 × 8 = 799,920 bytes.
    const std::uint64_t classIndex = PositionPairClasses::BytesNeeded(sampleCount, classCount);
    const std::uint64_t permutationValues =
        permutations * static_cast<std::uint64_t>(classCount) * sizeof(double);
    return pairValues + classIndex + permutationValues;
}
std::optional<RunOutcome> RefuseRunBeyondMemory(const DataSetFields& data,
                                                const GeneralSettings& settings,
                                                const AnalysisOptions& options,
                                                const RunRequest& request) {
    try {
        // Data or settings that fail their own checks are left for the run to refuse with its own
        // messages.
        if (data.DataKind == SampleDataKind::None || !CheckDataSetForRun(data).empty() ||
            !ValidateGeneralSettings(settings).empty()) {
            return std::nullopt;
        }
        if (settings.Inference.JackknifeOverLoci && data.Snps)
            return std::nullopt;
        // Refusals other than the memory's come from the run, after the
        // settings step, as they always have.
        std::unique_ptr<PairMeasure> measure;
        try {
            measure = MakeAnalysis(data, options);
            if (request.pairBlocks)
                RefuseWithoutPairBlocks(data, settings, *measure);
        } catch (const AnalysisRefusal&) {
            return std::nullopt;
        }
        if (request.pairBlocks)
            CheckPairBlockMemory(data, settings, *measure, request);
        else
            CheckOrdinaryMemory(data, settings, *measure);
    } catch (const AnalysisRefusal& refusal) {
        // A memory refusal becomes a Refused outcome that carries the message with the figures.
        return Stopped(RunStatus::Refused, refusal);
    }
    return std::nullopt;
}
} // namespace tolmara
