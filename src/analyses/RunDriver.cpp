/*
 * Runs one analysis of the workspace and returns its outcome; ApplyRunOutcome then stores that
 * outcome in the workspace. Every refusal is checked before any pair value is computed. Pair-block
 * mode then branches off. Otherwise the path runs in order: pair values, distance classes, the
 * observed pass, references, and the optional bootstrap, Mantel test, kinship summary and
 * jackknife. The permutations follow, either computed or taken as given, then the permutation
 * test's conclusion and the directional analysis on the same values and seed. ShardPermutations
 * splits the permutations of a run among shards.
 */
#include "analyses/RunDriver.h"

#include "analyses/Analyses.h"
#include "analyses/ClassDiagnostics.h"
#include "analyses/DirectionalAnalysis.h"
#include "analyses/FsgsSummary.h"
#include "analyses/LociJackknife.h"
#include "analyses/MantelTest.h"
#include "analyses/PairBlockRun.h"
#include "analyses/PairBootstrap.h"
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

// Shards are numbered from 1. Example: 10 permutations over 3 shards have boundaries 0, 3, 6 and
// 10, giving {0, 3}, {3, 3} and {6, 4}. The product is taken in long long so that permutations
// times k cannot overflow int.
PermutationRange ShardPermutations(int permutations, int shard, int shardCount) {
    const auto boundary = [&](int k) {
        return static_cast<int>(static_cast<long long>(permutations) * k / shardCount);
    };
    return {boundary(shard - 1), boundary(shard) - boundary(shard - 1)};
}

RunOutcome RunAnalysis(const Workspace& workspace, const RunRequest& request, RunControl& control) {
    const DataSetFields& data = workspace.Data;
    const GeneralSettings& settings = workspace.Settings;
    std::unique_ptr<PairMeasure> measure;
    int classCount = 0;
    int permutations = 0;
    // Refusals thrown while checking become Refused, which leaves the workspace untouched; after
    // this block they become Failed.
    try {
        if (data.DataKind == SampleDataKind::None)
            return Stopped(RunStatus::Refused, "Load data first!");
        if (std::string error = CheckDataSetForRun(data); !error.empty())
            return Stopped(RunStatus::Refused, error);
        if (std::string error = ValidateGeneralSettings(settings); !error.empty()) {
            return Stopped(RunStatus::Refused, error);
        }
        measure = MakeAnalysis(data, workspace.Options);
        // A first estimate only; it is replaced by the real number of classes once the layout is
        // known.
        classCount = MostClasses(settings);
        permutations = PermutationsOf(settings);
        if (settings.Inference.JackknifeOverLoci && data.Snps) {
            return Stopped(RunStatus::Refused,
                           "The jackknife over loci is not offered for SNP data: it would repeat "
                           "the analysis once for every SNP. Run without the jackknife.");
        }
        RefuseUnfitDirections(data, settings.Inference.Directions, *measure, request.pairBlocks,
                              request.onlyPermutations || request.permutationStatistics);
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
    // A directional analysis runs the permutations a second time: the
    // progress counts both passes.
    const bool directional = settings.Inference.Directions.Mode != DirectionMode::None;

    const std::atomic<bool>& cancel = control.CancelRequested;
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    RunOutcome outcome;
    Results& results = outcome.results;
    try {
        // The measure's order of calls matters: PreparePairValues before any pair value, and
        // InspectPairValues once all are known, which may switch the measure to second values.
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
        // Cancellation is checked before the layout's error, since a cancelled layout need not
        // carry one.
        if (cancel.load())
            return Stopped(RunStatus::Cancelled);
        if (!layout.error.empty())
            return Stopped(RunStatus::Refused, layout.error);
        const ClassLimits& limits = layout.limits;
        // The permutation table, the bootstrap and the check of given statistics all use this
        // class count.
        classCount = static_cast<int>(limits.ClassUpper.size());
        const DistanceClassifier classifier(settings.CoordKind, limits);
        PositionPairClasses classes;
        if (!classes.Build(pairDistances, classifier, request.threads, cancel)) {
            return Stopped(RunStatus::Cancelled);
        }
        if (cancel.load())
            return Stopped(RunStatus::Cancelled);
        // The observed pass's pair counts are reused by the kinship summary, the jackknife and
        // every permutation's class statistics.
        const ObservedPass observed = RunObservedPass(classes, values);
        ClassDiagnostics diagnostics;
        if (!ComputeClassDiagnostics(classes, pairDistances, classifier, request.threads, cancel,
                                     diagnostics)) {
            return Stopped(RunStatus::Cancelled);
        }

        const DistanceClassifier* cap = limits.MaxDistance > 0 ? &classifier : nullptr;
        // Taken before the observed results are filled, since these references go into them; with
        // a cap, the measure receives the totals within it here.
        const RunReferences references =
            ReferencesWithinCap(*measure, values, classes, pairDistances, cap);
        FillObservedResults(workspace, request, limits, observed, diagnostics, *measure,
                            references.reference, references.crossing, results);

        // A shard's outputs are its permutations only: the bootstrap is left
        // to the run that merges them.
        if (workspace.Options.Bootstraps > 0 && results.Autocorrelation.Run &&
            !request.onlyPermutations) {
            PairBootstrapSettings bootstrap;
            bootstrap.runSeed = results.Seed;
            bootstrap.resamples = workspace.Options.Bootstraps;
            bootstrap.alphaPct = settings.AlphaPct;
            bootstrap.threads = request.threads;
            if (!BootstrapClassRatios(*measure, classes, values, classCount, bootstrap, cancel,
                                      results.Autocorrelation)) {
                return Stopped(RunStatus::Cancelled);
            }
        }

        const InferenceSettings& inference = settings.Inference;
        std::optional<MantelTest> mantel;
        if (inference.MantelTest || inference.MantelLogDistance) {
            mantel.emplace(*measure, values, pairDistances, inference.MantelLogDistance, cap);
            if (!mantel->BuildDistances(request.threads, cancel))
                return Stopped(RunStatus::Cancelled);
            results.Mantel = mantel->Observed();
            // Dropping the test leaves the permutations without Mantel values, and the kinship
            // distances then supply the cross sums.
            if (!mantel->Defined() || !results.Mantel.R)
                mantel.reset(); // nothing to test
        }
        std::optional<FsgsTest> fsgs;
        if (const std::optional<KinshipDescription> kinship = measure->Kinship()) {
            fsgs.emplace(*measure, values, pairDistances, cap, inference.RegressionRange,
                         observed.pairCounts);
            // With given permutation statistics nothing is permuted here, so the kinship test's
            // distances are not built.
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
            // Given statistics must have one row per permutation and one column per class; with a
            // Mantel test, its permuted r values must be given too.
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
            // A shard runs only its range, which must lie within the run's permutations; a full
            // run takes all of them.
            const PermutationRange range =
                request.onlyPermutations.value_or(PermutationRange{0, permutations});
            if (range.first < 0 || range.count < 0 || range.first + range.count > permutations) {
                return Stopped(RunStatus::Refused,
                               "The permutations asked for are not in this run.");
            }
            // The table holds every permutation even when only a range runs; the rows outside the
            // range stay 0.
            results.PermStats = Table<double>(permutations, classCount, 0.0);
            PermutationRun run;
            run.seed = results.Seed;
            run.firstPermutation = range.first;
            run.permutations = range.count;
            run.threads = request.threads;
            // With directions, the first pass reports against twice its total, so it fills the
            // first half of the progress.
            run.progress = directional && request.progress
                               ? ProgressCallback([&](int done, int total) {
                                     request.progress(done, 2 * total); // then the directions
                                 })
                               : request.progress;
            // The Mantel test's distances take the engine's cross sums when present; otherwise the
            // kinship summary's do.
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
            // Called once per permutation p with that permutation's class sums. It writes row p of
            // the table and slot p of the Mantel and kinship arrays, with permuted set to true.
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
        // A shard leaves the test's conclusion to the run that merges the shards.
        if (permutations > 0 && !request.onlyPermutations) {
            ConcludePermutationTest(settings, permutations, results);
        }
        // After the ordinary analysis, on the same pair values and the same
        // permutations: its results stay those of a run without directions.
        ProgressCallback directionalProgress;
        if (request.progress) {
            // The directional pass reports after the first total, covering the second half.
            directionalProgress = [&](int done, int total) {
                request.progress(total + done, 2 * total);
            };
        }
        const DirectionalRun directionalRun{data,         settings,        *measure,
                                            values,       classes,         results.Seed,
                                            permutations, request.threads, directionalProgress};
        if (!RunDirectionalAnalysis(directionalRun, results, cancel))
            return Stopped(RunStatus::Cancelled);
    } catch (const AnalysisRefusal& refusal) {
        // A refusal raised during the run counts as a failure, which clears the completed flag
        // when the outcome is applied.
        return Stopped(RunStatus::Failed, refusal);
    } catch (const std::bad_alloc&) {
        return Stopped(RunStatus::Failed, "Not enough memory for this run; use fewer samples.");
    }

    return Finished(std::move(outcome), *measure);
}

// A refusal leaves the workspace as it was. A cancelled or failed run only clears the completed
// flag and keeps the earlier results.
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
    // Limits that differ from those in force drop the record of what the classes were resolved
    // from.
    if (workspace.Classes.ClassLower != outcome.results.ClassLower ||
        workspace.Classes.ClassUpper != outcome.results.ClassUpper)
        workspace.Classes.ResolvedFrom.reset();
    workspace.Classes.ClassLower = outcome.results.ClassLower;
    workspace.Classes.ClassUpper = outcome.results.ClassUpper;
    // Pairs per class are replaced only when the analysis recounted them.
    if (outcome.recountedPairs)
        workspace.Classes.PairsPerClass = outcome.results.PairsPerClass;
    workspace.Result = std::move(outcome.results);
    workspace.Flags.RunCompleted = 1;
    workspace.Flags.ResultsReady = 1;
}

} // namespace tolmara
