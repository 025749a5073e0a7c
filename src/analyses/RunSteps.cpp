/*
 * Holds the steps that the whole run and the pair-block run both take, in the order a run calls
 * them. RunClassLayout settles the distance classes. FillObservedResults copies the data set,
 * settings, class limits, observed pass and diagnostics into Results and leaves the confidence
 * limits at zero, and ConcludePermutationTest later fills those limits and shares from the
 * permuted statistics. Stopped or Finished then wraps the end in a RunOutcome, Finished gathering
 * the warnings and stamping the run date.
 */
#include "analyses/RunSteps.h"

#include "analyses/Analyses.h"
#include "analyses/ClassDiagnostics.h"
#include "analyses/DirectionalAnalysis.h"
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

// Pairs within the cap that no class holds while the Mantel test counts
// them: worth a word when they are more than a few.
std::string PairsInNoClassWarning(const Results& results) {
    // All pairs of the data set, n(n - 1)/2, as a double so that the share and the percentage
    // below divide without integer truncation; 100 samples give 4950.
    const double all =
        static_cast<double>(PairCountOf(static_cast<std::uint64_t>(results.SampleCount)));
    // A count at or below that share of all pairs gives the empty string, which Finished takes as
    // no warning.
    if (!(static_cast<double>(results.PairsInNoClass) > kPairsInNoClassWarnShare * all))
        return "";
    // Example: 99 of 4950 pairs in no class prints 2 %; the Mantel clause is added only when that
    // test ran.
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
    // Only a value that parses whole as a non-negative decimal replaces the clock: "12x" leaves
    // text after the number and a negative value is refused, and either keeps the current time.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (*end == 0 && seconds >= 0)
            now = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    // gmtime_r fills the caller's own tm instead of shared storage, so runs on several threads can
    // stamp dates at once; the 32-byte buffer holds the 20 characters of the format.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The names of the loci (traits, bands) the run leaves out.
std::vector<std::string> EntriesLeftOut(const DataSetFields& data) {
    // Multilocus and allel data name their columns as loci, every other kind as traits; an
    // unselected column without a name is reported by its 1-based number, so column 3 becomes "3".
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

} // namespace

// Confidence limits and shares from the permuted statistics of every class.
void ConcludePermutationTest(const GeneralSettings& settings, int permutations, Results& results) {
    // Overwrites the zero confidence limits that FillObservedResults left, so it has to come after
    // that step and after PermStats holds the permuted statistics.
    results.PermutationsDone = permutations;
    ComputeConfidenceLimits(results.PermStats, settings.AlphaPct, results.CILower, results.CIUpper);
    ComputeSignificance(results.PermStats, results.Observed, results.PAboveUpper,
                        results.PBelowLower);
}

ClassLayout RunClassLayout(const Workspace& workspace, const PairDistances& distances, int threads,
                           const std::atomic<bool>& cancel) {
    const ClassLimits& confirmed = workspace.Classes;
    // The limits confirmed in the settings step are reused only while that step is marked done and
    // the layout inputs they were resolved from equal the current settings; any change to those
    // settings resolves the classes again from the distances.
    if (workspace.Flags.MenuSettingsDone == 1 &&
        confirmed.ResolvedFrom == LayoutInputsOf(workspace.Settings)) {
        ClassLayout layout;
        layout.limits = confirmed;
        // Counts kept from the settings step are cleared so that the observed pass recounts them
        // for this run instead of reporting stale numbers.
        layout.limits.PairsPerClass.clear();
        layout.limits.PairsBeyondCap = 0;
        layout.limits.PairsAtZero = 0;
        return layout;
    }
    return ResolveClassLayout(distances, workspace.Settings, false, threads, cancel);
}

RunOutcome Stopped(RunStatus status, std::string message) {
    RunOutcome outcome;
    outcome.status = status;
    outcome.message = std::move(message);
    return outcome;
}

// Keeps the refusal's way out and its entries, such as 1-based locus numbers, next to the message,
// so a front end can offer the remedy.
RunOutcome Stopped(RunStatus status, const AnalysisRefusal& refusal) {
    RunOutcome outcome = Stopped(status, refusal.what());
    outcome.wayOut = refusal.wayOut();
    outcome.wayOutEntries = refusal.entries();
    return outcome;
}

RunOutcome Finished(RunOutcome&& outcome, const PairMeasure& measure) {
    const Results& results = outcome.results;
    // The measure's own warnings come first and the run's follow in a fixed order: left-out pairs,
    // pairs in no class, low participation, then directional ones.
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
    for (std::string& warning : DirectionalWarnings(results))
        outcome.warnings.push_back(std::move(warning));
    outcome.recountedPairs = measure.RecountsPairs();
    outcome.results.RunDate = RunDateNow();
    outcome.status = RunStatus::Finished;
    // outcome is a named rvalue reference, so it is moved explicitly to hand the results on
    // without a copy.
    return std::move(outcome);
}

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
    // Without a requested seed one is drawn here, so the results record a seed either way.
    results.Seed = request.seed ? *request.seed : DrawRunSeed();
    results.Source = data.Source;
    results.DistanceMatrixFile = data.UserDistances ? data.UserDistances->SourceFile() : "";
    results.LeftOut = EntriesLeftOut(data);
    results.ClassCount = classCount;
    results.ClassLower = limits.ClassLower;
    results.ClassUpper = limits.ClassUpper;
    // Entry 0 of the observed pair counts is not copied; the rest line up with the classes, while
    // the full array still goes to ClassStatistics.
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
    if (const std::optional<AutocorrelationDescription> r = measure.Autocorrelation()) {
        AutocorrelationResults& out = results.Autocorrelation;
        out.Run = true;
        out.Corrected = r->corrected;
        out.Expected = r->expected;
        out.InterpolatedCells = r->interpolatedCells;
        out.UntypedIndividuals = r->untypedIndividuals;
        out.GeneticVariation = r->geneticVariation;
    }
    results.Scheme = settings.Scheme.Kind;
    results.Boundary = limits.Boundary;
    results.MaxDistance = limits.MaxDistance;
    // These counts come from the diagnostics of the observed pass, since RunClassLayout cleared
    // the ones kept with confirmed limits.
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

} // namespace tolmara
