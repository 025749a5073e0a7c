#include "analyses/RunDriver.h"

#include "analyses/Analyses.h"
#include "analyses/ClassDiagnostics.h"
#include "analyses/FsgsSummary.h"
#include "analyses/LociJackknife.h"
#include "analyses/MantelTest.h"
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

// Confidence limits and shares from the permuted statistics of every class.
void ConcludePermutationTest(const GeneralSettings& settings, int permutations, Results& results) {
    results.PermutationsDone = permutations;
    ComputeConfidenceLimits(results.PermStats, settings.AlphaPct, results.CILower, results.CIUpper);
    ComputeSignificance(results.PermStats, results.Observed, results.PAboveUpper,
                        results.PBelowLower);
}

// The classes of a run: those of the settings step while the settings they
// were resolved from are unchanged (the step already paid for them, and
// limits the user set there are the ones to use), else resolved anew.
// Pair counts are left to the observed pass.
ClassLayout RunClassLayout(const Workspace& workspace, const PairDistances& distances, int threads,
                           const std::atomic<bool>& cancel) {
    const ClassLimits& confirmed = workspace.Classes;
    if (workspace.Flags.MenuSettingsDone == 1 &&
        confirmed.ResolvedFrom == LayoutInputsOf(workspace.Settings)) {
        ClassLayout layout;
        layout.limits = confirmed;
        layout.limits.PairsPerClass.clear();
        layout.limits.PairsBeyondCap = 0;
        layout.limits.PairsAtZero = 0;
        return layout;
    }
    return ResolveClassLayout(distances, workspace.Settings, false, threads, cancel);
}

// Memory the system can give a run now: MemAvailable, else all of it.
std::uint64_t AvailableMemoryBytes() {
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
    if (permutationBytes > needed / 2) {
        throw AnalysisRefusal("This run needs about " + GiB(needed) + " of memory for " +
                              std::to_string(permutations) + " permutations in " +
                              std::to_string(classCount) + " distance classes, but only " +
                              GiB(available) +
                              " are available. Use fewer permutations or classes, or close "
                              "other programs.");
    }
    throw AnalysisRefusal("This run needs about " + GiB(needed) + " of memory for " +
                          std::to_string(n) + " samples, but only " + GiB(available) +
                          " are available. Use fewer samples, or close other programs.");
}

RunOutcome Stopped(RunStatus status, std::string message = {}) {
    RunOutcome outcome;
    outcome.status = status;
    outcome.message = std::move(message);
    return outcome;
}

RunOutcome Stopped(RunStatus status, const AnalysisRefusal& refusal) {
    RunOutcome outcome = Stopped(status, refusal.what());
    outcome.wayOut = refusal.wayOut();
    outcome.wayOutEntries = refusal.entries();
    return outcome;
}

// Pairs within the cap that no class holds while the Mantel test counts
// them: worth a word when they are more than a few.
std::string PairsInNoClassWarning(const Results& results) {
    const double all =
        static_cast<double>(PairCountOf(static_cast<std::uint64_t>(results.SampleCount)));
    if (!(static_cast<double>(results.PairsInNoClass) > kPairsInNoClassWarnShare * all))
        return "";
    return std::to_string(results.PairsInNoClass) + " pair(s) (" +
           std::to_string(static_cast<int>(std::lround(100 * results.PairsInNoClass / all))) +
           " % of all pairs) lie within the maximum distance but beyond the last class limit, in "
           "no distance class" +
           (results.Mantel.Run ? "; the Mantel test uses them" : "") +
           ". Raise the last limit or lower the maximum distance to analyse them alike.";
}

// The time a run finished, UTC, ISO 8601. SOURCE_DATE_EPOCH (seconds since
// 1970), when set, stands in for the clock, so that a rerun of the same
// data and seed can give byte-identical files.
std::string RunDateNow() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (*end == 0 && seconds >= 0)
            now = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The names of the loci (traits, bands) the run leaves out.
std::vector<std::string> EntriesLeftOut(const DataSetFields& data) {
    const bool loci =
        data.DataKind == SampleDataKind::Multilocus || data.DataKind == SampleDataKind::Allel;
    const std::vector<std::string>& names = loci ? data.LocusNames : data.TraitNames;
    std::vector<std::string> leftOut;
    for (std::size_t k = 0; k < data.LocusSelected.size(); ++k) {
        if (data.LocusSelected[k] == 0)
            leftOut.push_back(k < names.size() ? names[k] : std::to_string(k + 1));
    }
    return leftOut;
}

// A finished run: what the user should know, and the status.
RunOutcome Finished(RunOutcome&& outcome, const PairMeasure& measure) {
    const Results& results = outcome.results;
    outcome.warnings = measure.Warnings();
    if (results.LeftOutPairs > 0) {
        outcome.warnings.push_back(std::to_string(results.LeftOutPairs) +
                                   " pair(s) of individuals have no selected locus typed in both "
                                   "(missing alleles) and were left out of the class means and the "
                                   "reference value.");
    }
    if (std::string noClass = PairsInNoClassWarning(results); !noClass.empty())
        outcome.warnings.push_back(std::move(noClass));
    if (std::string low = LowParticipationWarning(results.ParticipationPct); !low.empty())
        outcome.warnings.push_back(std::move(low));
    outcome.recountedPairs = measure.RecountsPairs();
    outcome.results.RunDate = RunDateNow();
    outcome.status = RunStatus::Finished;
    return std::move(outcome);
}

// The results of the observed pass, before any permutation.
void FillObservedResults(const Workspace& workspace, const RunRequest& request,
                         const ClassLimits& limits, const ObservedPass& observed,
                         const ClassDiagnostics& diagnostics, const PairMeasure& measure,
                         double reference, double crossingReference, Results& results) {
    const DataSetFields& data = workspace.Data;
    const GeneralSettings& settings = workspace.Settings;
    const int classCount = static_cast<int>(limits.ClassUpper.size());
    results.DataKind = data.DataKind;
    results.AnalysisOption = workspace.Options.AnalysisOption;
    results.DataSetName = data.DataSetName;
    results.SampleCount = data.SampleCount;
    results.PermutationCount = settings.PermutationCount;
    results.NoPermutation = settings.NoPermutation;
    results.AlphaPct = settings.AlphaPct;
    results.CoordKind = settings.CoordKind;
    results.Seed = request.seed ? *request.seed : DrawRunSeed();
    results.Source = data.Source;
    results.DistanceMatrixFile = data.UserDistances ? data.UserDistances->SourceFile() : "";
    results.LeftOut = EntriesLeftOut(data);
    results.ClassCount = classCount;
    results.ClassLower = limits.ClassLower;
    results.ClassUpper = limits.ClassUpper;
    results.PairsPerClass.assign(observed.pairCounts.begin() + 1, observed.pairCounts.end());
    results.Observed.assign(classCount, 0.0);
    results.NoValue.assign(classCount, 0);
    ClassStatistics(measure, observed.pairCounts, observed.sums, false, results.Observed.data(),
                    results.NoValue.data());
    results.ReferenceValue = reference;
    results.CrossingReference = crossingReference;
    results.MarkedCorrection = settings.Inference.MarkedCorrection;
    results.SimilarityLike = measure.SimilarityLike();
    results.LeftOutPairs = measure.LeftOutPairs();
    results.FilledGenotypes = measure.FilledGenotypes();
    results.Scheme = settings.Scheme.Kind;
    results.Boundary = limits.Boundary;
    results.MaxDistance = limits.MaxDistance;
    results.PairsBeyondCap = diagnostics.pairsBeyondCap;
    results.PairsAtZero = diagnostics.pairsAtZero;
    results.PairsInNoClass = diagnostics.pairsInNoClass;
    results.MeanDistance = diagnostics.meanDistance;
    results.MinDistance = diagnostics.minDistance;
    results.MaxDistanceInClass = diagnostics.maxDistance;
    results.ParticipationPct = diagnostics.participationPct;
    results.ParticipationCv = diagnostics.participationCv;
    results.CILower.assign(classCount, 0.0);
    results.CIUpper.assign(classCount, 0.0);
}

// The pair-block mode cannot do what needs every pair's value or distance
// at once.
void RefuseWithoutPairBlocks(const DataSetFields& data, const GeneralSettings& settings,
                             const PairMeasure& measure) {
    const InferenceSettings& inference = settings.Inference;
    if (inference.MantelTest || inference.MantelLogDistance)
        throw AnalysisRefusal("The Mantel test is not available in the pair-block mode.");
    if (inference.JackknifeOverLoci)
        throw AnalysisRefusal("The jackknife over loci is not available in the pair-block mode.");
    if (data.UserDistances)
        throw AnalysisRefusal("A distance matrix is not available in the pair-block mode: it "
                              "holds the distance of every pair. Give positions instead.");
    if (!measure.OffersPairBlocks())
        throw AnalysisRefusal("This analysis is not available in the pair-block mode: it needs "
                              "every pair value at once.");
}

// Memory for the blocks a process holds, their kept sums (a shard) or the
// totals of every permutation (one whole run), and the shuffled positions.
void CheckBlockMemory(const std::vector<PairBlock>& blocks, const PermutationRange& range,
                      const PairBlockParts& parts, bool shard, std::uint64_t n, int threads) {
    std::uint64_t pairs = 0;
    for (int b = range.first; b < range.first + range.count; ++b)
        pairs += blocks[static_cast<std::size_t>(b)].pairCount;
    const std::uint64_t values = parts.twoValues ? 2 : 1;
    const std::uint64_t sums = static_cast<std::uint64_t>(parts.permutations) *
                               parts.PermutedLength() * sizeof(double) *
                               (shard ? static_cast<std::uint64_t>(range.count) : 1);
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

// The parts of the blocks a run holds: their pair values, checked by the
// measure, and their observed pass. False when cancelled.
bool ComputeHeldBlocks(const std::vector<PairBlock>& blocks, const PermutationRange& range,
                       PairMeasure& measure, const OnTheFlyClasses& classes, int threads,
                       const std::atomic<bool>& cancel, std::vector<HeldBlock>& held,
                       PairBlockParts& parts) {
    const std::size_t n = classes.PositionCount();
    parts.observed.reserve(static_cast<std::size_t>(range.count) * parts.ObservedLength());
    for (int b = range.first; b < range.first + range.count; ++b) {
        HeldBlock block;
        block.index = static_cast<std::size_t>(b);
        block.rows = blocks[static_cast<std::size_t>(b)];
        block.values.order = measure.Order();
        if (!measure.PreparePairBlock(block.rows, threads, cancel))
            return false;
        const bool computed =
            ComputeBlockValues(block, n, parts.twoValues, threads, cancel,
                               [&](std::size_t i, std::size_t j, double& first, double& second) {
                                   measure.PairValue(i, j, first, second);
                               });
        if (!computed)
            return false;
        measure.InspectPairBlock(block);
        const ObservedPass pass = RunObservedBlockPass(classes, block);
        const PairTotals totals =
            classes.HasCap()
                ? TotalsWithinCap(
                      block.values, n, block.rows.rowBegin, block.rows.rowEnd,
                      [&](std::size_t i, std::size_t j) { return classes.BeyondCap(i, j); })
                : TotalsOfPairs(block.values);
        std::vector<double>& row = parts.observed;
        row.insert(row.end(), pass.pairCounts.begin(), pass.pairCounts.end());
        row.insert(row.end(), pass.sums.first.begin(), pass.sums.first.end());
        if (parts.twoValues)
            row.insert(row.end(), pass.sums.second.begin(), pass.sums.second.end());
        row.insert(row.end(),
                   {totals.pairs, totals.firstSum, totals.counted, totals.countedFirstSum});
        held.push_back(std::move(block));
    }
    return true;
}

// Adds the sums of one block's part (laid out as PairBlockParts keeps them)
// to a pass's sums.
void AddPartSums(const double* part, std::size_t slots, bool twoValues, ClassSums& sums) {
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
    for (int b = 0; b < parts.blockCount; ++b) {
        const double* row =
            parts.observed.data() + static_cast<std::size_t>(b) * parts.ObservedLength();
        for (std::size_t k = 0; k < slots; ++k)
            observed.pairCounts[k] += row[k];
        AddPartSums(row + slots, slots, parts.twoValues, observed.sums);
        const double* t = row + slots * (parts.twoValues ? 3 : 2);
        AddPairTotals(totals, PairTotals{t[0], t[1], t[2], t[3]});
    }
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
        ClassLayout layout = RunClassLayout(workspace, pairDistances, request.threads, cancel);
        if (cancel.load())
            return Stopped(RunStatus::Cancelled);
        if (!layout.error.empty())
            return Stopped(RunStatus::Refused, layout.error);
        const ClassLimits& limits = layout.limits;
        const int classCount = static_cast<int>(limits.ClassUpper.size());
        const DistanceClassifier classifier(settings.CoordKind, limits);
        const OnTheFlyClasses classes(pairDistances, classifier);
        const std::vector<PairBlock> blocks = SplitPairBlocks(measure.Order(), n);
        const int blockCount = static_cast<int>(blocks.size());

        PairBlockParts own;
        own.blocks = blockCount;
        own.classSlots = classCount + 1;
        own.twoValues = measure.HasSecondValue();
        own.permutations = permutations;
        const PairBlockParts* parts = request.blockParts;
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
        const std::uint64_t seed = request.seed ? *request.seed : DrawRunSeed();
        std::vector<HeldBlock> held;
        if (!parts) {
            PermutationRange range{0, blockCount};
            if (request.blockShard) {
                const auto [shard, shardCount] = *request.blockShard;
                if (shard < 1 || shard > shardCount)
                    return Stopped(RunStatus::Refused, "The blocks asked for are not in this run.");
                range = ShardPermutations(blockCount, shard, shardCount);
            }
            own.firstBlock = range.first;
            own.blockCount = range.count;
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
            own.permuted.assign(held.size() * static_cast<std::size_t>(permutations) * length, 0.0);
            BlockPermutationRun run;
            run.seed = seed;
            run.permutations = permutations;
            run.threads = request.threads;
            run.progress = request.progress;
            run.reduce = [&](int p, std::size_t block, const ClassSums& sums) {
                double* row =
                    own.permuted.data() +
                    (block * static_cast<std::size_t>(permutations) + static_cast<std::size_t>(p)) *
                        length;
                std::copy(sums.first.begin(), sums.first.end(), row);
                if (own.twoValues)
                    std::copy(sums.second.begin(), sums.second.end(), row + slots);
            };
            if (permutations > 0 && !RunBlockPermutations(classes, held, run, cancel))
                return Stopped(RunStatus::Cancelled);
            outcome.blockParts = std::move(own);
            outcome.results.Seed = seed;
            outcome.status = RunStatus::Finished;
            return outcome;
        }
        if (!parts)
            parts = &own;

        ObservedPass observed;
        PairTotals totals;
        JoinObservedParts(*parts, observed, totals);
        measure.TakePairTotals(totals);
        ClassDiagnostics diagnostics;
        if (!ComputeClassDiagnostics(classes, pairDistances, classifier, request.threads, cancel,
                                     diagnostics)) {
            return Stopped(RunStatus::Cancelled);
        }
        RunRequest seeded = request;
        seeded.seed = seed;
        FillObservedResults(workspace, seeded, limits, observed, diagnostics, measure,
                            measure.ReferenceOfTotals(totals),
                            measure.CrossingReferenceOfTotals(totals), results);

        if (permutations > 0) {
            const std::size_t slots = static_cast<std::size_t>(parts->classSlots);
            std::vector<ClassSums> permuted(static_cast<std::size_t>(permutations),
                                            ZeroClassSums(slots, parts->twoValues));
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
                run.reduce = [&](int p, std::size_t, const ClassSums& sums) {
                    AddClassSums(permuted[static_cast<std::size_t>(p)], sums);
                };
                if (!RunBlockPermutations(classes, held, run, cancel))
                    return Stopped(RunStatus::Cancelled);
            }
            held.clear();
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
        return Stopped(RunStatus::Failed, "Not enough memory for this run; use more processes.");
    }
    return Finished(std::move(outcome), measure);
}

// The most classes the scheme can form; the count scheme may form fewer.
int MostClasses(const GeneralSettings& settings) {
    return settings.Scheme.Kind == ClassSchemeKind::Limits
               ? static_cast<int>(settings.Scheme.Limits.size()) + 1
               : static_cast<int>(settings.ClassCount);
}

int PermutationsOf(const GeneralSettings& settings) {
    return settings.NoPermutation == 1 ? 0 : static_cast<int>(settings.PermutationCount);
}

// The memory of an ordinary run: the pair values, the class index, the
// statistics of every permutation, the Mantel distances and the jackknife's
// second set of pair values. Throws AnalysisRefusal.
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
    CheckMemory(n, MostClasses(settings), measure.HasSecondValue(),
                static_cast<std::uint64_t>(permutations),
                distanceTables * MantelTest::BytesNeeded(n) + measure.WorkingBytes() +
                    jackknifeBytes);
}

// The memory of the blocks a pair-block run holds, with the most classes
// the scheme can form. A merge holds none.
void CheckPairBlockMemory(const DataSetFields& data, const GeneralSettings& settings,
                          const PairMeasure& measure, const RunRequest& request) {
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
        range = ShardPermutations(blockCount, shard, shardCount);
    }
    PairBlockParts sizes;
    sizes.classSlots = MostClasses(settings) + 1;
    sizes.twoValues = measure.HasSecondValue();
    sizes.permutations = PermutationsOf(settings);
    CheckBlockMemory(blocks, range, sizes, request.blockShard.has_value(), n,
                     WorkerCount(request.threads));
}

} // namespace

std::uint64_t EstimateRunBytes(std::uint64_t sampleCount, int classCount, bool twoPairValues,
                               std::uint64_t permutations) {
    const std::uint64_t pairValues =
        PairCountOf(sampleCount) * sizeof(double) * (twoPairValues ? 2 : 1);
    const std::uint64_t classIndex = PositionPairClasses::BytesNeeded(sampleCount, classCount);
    const std::uint64_t permutationValues =
        permutations * static_cast<std::uint64_t>(classCount) * sizeof(double);
    return pairValues + classIndex + permutationValues;
}

PermutationRange ShardPermutations(int permutations, int shard, int shardCount) {
    const auto boundary = [&](int k) {
        return static_cast<int>(static_cast<long long>(permutations) * k / shardCount);
    };
    return {boundary(shard - 1), boundary(shard) - boundary(shard - 1)};
}

std::optional<RunOutcome> RefuseRunBeyondMemory(const DataSetFields& data,
                                                const GeneralSettings& settings,
                                                const AnalysisOptions& options,
                                                const RunRequest& request) {
    try {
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
        return Stopped(RunStatus::Refused, refusal);
    }
    return std::nullopt;
}

RunOutcome RunAnalysis(const Workspace& workspace, const RunRequest& request, RunControl& control) {
    const DataSetFields& data = workspace.Data;
    const GeneralSettings& settings = workspace.Settings;
    std::unique_ptr<PairMeasure> measure;
    int classCount = 0;
    int permutations = 0;
    try {
        if (data.DataKind == SampleDataKind::None)
            return Stopped(RunStatus::Refused, "Load data first!");
        if (std::string error = CheckDataSetForRun(data); !error.empty())
            return Stopped(RunStatus::Refused, error);
        if (std::string error = ValidateGeneralSettings(settings); !error.empty()) {
            return Stopped(RunStatus::Refused, error);
        }
        measure = MakeAnalysis(data, workspace.Options);
        classCount = MostClasses(settings);
        permutations = PermutationsOf(settings);
        if (settings.Inference.JackknifeOverLoci && data.Snps) {
            return Stopped(RunStatus::Refused,
                           "The jackknife over loci is not offered for SNP data: it would repeat "
                           "the analysis once for every SNP. Run without the jackknife.");
        }
        if (request.pairBlocks) {
            RefuseWithoutPairBlocks(data, settings, *measure);
            CheckPairBlockMemory(data, settings, *measure, request);
        } else {
            CheckOrdinaryMemory(data, settings, *measure);
        }
    } catch (const AnalysisRefusal& refusal) {
        return Stopped(RunStatus::Refused, refusal);
    }
    if (request.pairBlocks)
        return RunPairBlockAnalysis(workspace, request, control, *measure, permutations);

    const std::atomic<bool>& cancel = control.CancelRequested;
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    RunOutcome outcome;
    Results& results = outcome.results;
    try {
        if (!measure->PreparePairValues(request.threads, cancel))
            return Stopped(RunStatus::Cancelled);
        PairValues values;
        values.order = measure->Order();
        const bool computed =
            ComputePairValues(values, n, measure->HasSecondValue(), request.threads, cancel,
                              [&](std::size_t i, std::size_t j, double& first, double& second) {
                                  measure->PairValue(i, j, first, second);
                              });
        if (!computed)
            return Stopped(RunStatus::Cancelled);
        measure->InspectPairValues(values);

        const PairDistances pairDistances = PairDistances::Of(data, settings.CoordKind);
        ClassLayout layout = RunClassLayout(workspace, pairDistances, request.threads, cancel);
        if (cancel.load())
            return Stopped(RunStatus::Cancelled);
        if (!layout.error.empty())
            return Stopped(RunStatus::Refused, layout.error);
        const ClassLimits& limits = layout.limits;
        classCount = static_cast<int>(limits.ClassUpper.size());
        const DistanceClassifier classifier(settings.CoordKind, limits);
        PositionPairClasses classes;
        if (!classes.Build(pairDistances, classifier, request.threads, cancel)) {
            return Stopped(RunStatus::Cancelled);
        }
        if (cancel.load())
            return Stopped(RunStatus::Cancelled);
        const ObservedPass observed = RunObservedPass(classes, values);
        ClassDiagnostics diagnostics;
        if (!ComputeClassDiagnostics(classes, pairDistances, classifier, request.threads, cancel,
                                     diagnostics)) {
            return Stopped(RunStatus::Cancelled);
        }

        const DistanceClassifier* cap = limits.MaxDistance > 0 ? &classifier : nullptr;
        const RunReferences references =
            ReferencesWithinCap(*measure, values, classes, pairDistances, cap);
        FillObservedResults(workspace, request, limits, observed, diagnostics, *measure,
                            references.reference, references.crossing, results);

        const InferenceSettings& inference = settings.Inference;
        std::optional<MantelTest> mantel;
        if (inference.MantelTest || inference.MantelLogDistance) {
            mantel.emplace(*measure, values, pairDistances, inference.MantelLogDistance, cap);
            if (!mantel->BuildDistances(request.threads, cancel))
                return Stopped(RunStatus::Cancelled);
            results.Mantel = mantel->Observed();
            if (!mantel->Defined() || !results.Mantel.R)
                mantel.reset(); // nothing to test
        }
        std::optional<FsgsTest> fsgs;
        if (const std::optional<KinshipDescription> kinship = measure->Kinship()) {
            fsgs.emplace(*measure, values, pairDistances, cap, inference.RegressionRange,
                         observed.pairCounts);
            const bool permutationTest = permutations > 0 && !request.permutationStatistics;
            if (permutationTest && !fsgs->Build(request.threads, cancel))
                return Stopped(RunStatus::Cancelled);
            results.Fsgs = fsgs->Observed(*kinship, results, observed);
        }
        // The slope of the kinship summary takes the engine's cross sums
        // unless a Mantel test over other distances has them.
        const bool fsgsTakesEngineCross =
            !mantel || (inference.MantelLogDistance && !inference.RegressionRange);
        // A shard's outputs are its permutations only: the jackknife is left
        // to the run that merges them.
        if (inference.JackknifeOverLoci && !request.onlyPermutations) {
            const std::optional<std::vector<LeaveOneOutValues>> leaveOneOut = LeaveOneOutStatistics(
                {workspace, results, classes, observed.pairCounts, cap, request.threads}, *measure,
                cancel);
            if (!leaveOneOut)
                return Stopped(RunStatus::Cancelled);
            results.Jackknife = JackknifeFromLeaveOneOut(results, *leaveOneOut);
        }

        if (permutations > 0 && request.permutationStatistics) {
            const Table<double>& given = *request.permutationStatistics;
            if (given.rows != static_cast<std::size_t>(permutations) ||
                given.cols != static_cast<std::size_t>(classCount)) {
                return Stopped(RunStatus::Failed,
                               "The permutation statistics do not fit this run.");
            }
            results.PermStats = given;
            if (mantel) {
                const std::vector<double>* mantelR = request.permutedMantelR;
                if (!mantelR || mantelR->size() != static_cast<std::size_t>(permutations)) {
                    return Stopped(RunStatus::Failed,
                                   "The permutation statistics do not fit this run.");
                }
                results.Mantel.PermutedR = *mantelR;
            }
        } else if (permutations > 0) {
            const PermutationRange range =
                request.onlyPermutations.value_or(PermutationRange{0, permutations});
            if (range.first < 0 || range.count < 0 || range.first + range.count > permutations) {
                return Stopped(RunStatus::Refused,
                               "The permutations asked for are not in this run.");
            }
            results.PermStats = Table<double>(permutations, classCount, 0.0);
            PermutationRun run;
            run.seed = results.Seed;
            run.firstPermutation = range.first;
            run.permutations = range.count;
            run.threads = request.threads;
            run.progress = request.progress;
            if (mantel) {
                run.crossDistances = mantel->Distances();
                results.Mantel.PermutedR.assign(static_cast<std::size_t>(permutations), 0.0);
            } else if (fsgs) {
                run.crossDistances = fsgs->Distances();
            }
            if (fsgs) {
                results.Fsgs.PermutedB.assign(static_cast<std::size_t>(permutations), 0.0);
                results.Fsgs.PermutedSp.assign(static_cast<std::size_t>(permutations), 0.0);
            }
            run.reduce = [&](int p, const ClassSums& sums) {
                ClassStatistics(*measure, observed.pairCounts, sums, true,
                                &results.PermStats(static_cast<std::size_t>(p), 0), nullptr);
                if (mantel) {
                    results.Mantel.PermutedR[static_cast<std::size_t>(p)] =
                        mantel->PermutedR(results.Seed, p, sums.cross);
                }
                if (fsgs) {
                    const auto [b, sp] = fsgs->Permuted(
                        results.Seed, p, sums,
                        fsgsTakesEngineCross ? std::optional<double>(sums.cross) : std::nullopt);
                    results.Fsgs.PermutedB[static_cast<std::size_t>(p)] = b;
                    results.Fsgs.PermutedSp[static_cast<std::size_t>(p)] = sp;
                }
            };
            if (!RunPermutations(classes, values, run, cancel))
                return Stopped(RunStatus::Cancelled);
        }
        if (permutations > 0 && !request.onlyPermutations) {
            ConcludePermutationTest(settings, permutations, results);
        }
    } catch (const AnalysisRefusal& refusal) {
        return Stopped(RunStatus::Failed, refusal);
    } catch (const std::bad_alloc&) {
        return Stopped(RunStatus::Failed, "Not enough memory for this run; use fewer samples.");
    }

    return Finished(std::move(outcome), *measure);
}

void ApplyRunOutcome(Workspace& workspace, RunOutcome&& outcome) {
    switch (outcome.status) {
    case RunStatus::Refused:
        return;
    case RunStatus::Cancelled:
    case RunStatus::Failed:
        workspace.Flags.RunCompleted = 0;
        return;
    case RunStatus::Finished:
        break;
    }
    if (workspace.Classes.ClassLower != outcome.results.ClassLower ||
        workspace.Classes.ClassUpper != outcome.results.ClassUpper)
        workspace.Classes.ResolvedFrom.reset();
    workspace.Classes.ClassLower = outcome.results.ClassLower;
    workspace.Classes.ClassUpper = outcome.results.ClassUpper;
    if (outcome.recountedPairs)
        workspace.Classes.PairsPerClass = outcome.results.PairsPerClass;
    workspace.Result = std::move(outcome.results);
    workspace.Flags.RunCompleted = 1;
    workspace.Flags.ResultsReady = 1;
}

} // namespace tolmara
