// How a run ends and what it leaves in the Workspace.

#include "TestData.h"

#include "analyses/RunDriver.h"
#include "spatial/SettingsConfirmation.h"

#include <gtest/gtest.h>

#include <thread>

namespace tolmara::testing {
namespace {

RunOutcome RunWith(const Workspace& ws, int threads = 1) {
    RunControl control;
    RunRequest request;
    request.seed = 42;
    request.threads = threads;
    return RunAnalysis(ws, request, control);
}

struct RefusalCase {
    const char* name;
    SampleDataKind kind;
    double option;
    void (*spoil)(Workspace&);
    const char* message; // what is wrong; the front ends add the way out
    WayOut wayOut = WayOut::None;
    std::vector<int> entries = {};
};

class RunRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RunRefusal, RefusedBeforeAnythingIsComputed) {
    const RefusalCase& c = GetParam();
    Workspace ws = MakeWorkspace({c.kind, 12, false, 3});
    ws.Options.AnalysisOption = c.option;
    c.spoil(ws);
    const RunOutcome outcome = RunWith(ws);
    EXPECT_EQ(outcome.status, RunStatus::Refused);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.wayOut, c.wayOut);
    EXPECT_EQ(outcome.wayOutEntries, c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunRefusal,
    ::testing::Values(
        RefusalCase{
            "OneSample", SampleDataKind::Kontinuierlich, 1,
            [](Workspace& ws) { ws.Data.SampleCount = 1; },
            "The data set has 1 sample(s); the analyses need at least two, to form a pair."},
        RefusalCase{"NoLocusSelected", SampleDataKind::Allel, 3,
                    [](Workspace& ws) { ws.Data.LocusSelected.assign(3, 0); },
                    "No locus is selected", WayOut::SelectEntry},
        RefusalCase{"NoLocusAtAll", SampleDataKind::Multilocus, 1,
                    [](Workspace& ws) { ws.Data.LocusSelected.clear(); },
                    "The data set has no loci."},
        RefusalCase{
            "MissingAlleleInCorrelogram",
            SampleDataKind::Multilocus,
            2,
            [](Workspace& ws) {
                ws.Data.Allele2(6, 1) = -1;
                ws.Data.Allele1(2, 3) = -1;
                ws.Data.Allele1(4, 3) = -1;
                ws.Data.Allele2(4, 3) = -1;
            },
            "Missing alleles (-1) at loci 2 (PGI-B) in 1 individual, 4 (IDH) in 2 individuals. "
            "The correlograms need every allele typed at the selected loci",
            WayOut::LeaveOutLociOrFillMean,
            {2, 4}},
        RefusalCase{
            "AlleleCodeAboveMaximum",
            SampleDataKind::Multilocus,
            3,
            [](Workspace& ws) { ws.Data.Allele1(0, 3) = 21; },
            "Individual 1, locus 4 (IDH): allele code 21 is outside the whole numbers 0 to 20",
            WayOut::LeaveOutLocusOrRaiseMaxAlleles,
            {4}},
        RefusalCase{"NoMeasureChosen", SampleDataKind::Multilocus, 0, [](Workspace&) {},
                    "No measure is chosen", WayOut::ChooseMeasure},
        RefusalCase{
            "NoPermutations", SampleDataKind::RAPD, 2,
            [](Workspace& ws) { ws.Settings.PermutationCount = 0; },
            "The number of permutations must be a whole number from 1 to 100000000; it is 0. "
            "Tick \"No permutation test!!\" to switch the test off."},
        RefusalCase{
            "MoranWithoutVariation", SampleDataKind::Multilocus, 2,
            [](Workspace& ws) {
                for (double& a : ws.Data.Allele1.cells)
                    a = 1;
                for (double& a : ws.Data.Allele2.cells)
                    a = 1;
            },
            "The sum of squared deviations of the allele shares is 0 (no admitted allele varies "
            "among the individuals), so Moran's I has no value",
            WayOut::LowerMinAlleleFreqOrOtherLoci}),
    [](const auto& info) { return info.param.name; });

TEST(RunOutcomes, WarnAboutCodesTheMeasureDoesNotCountAsTheUserWouldExpect) {
    Workspace moran = MakeWorkspace({SampleDataKind::Multilocus, 12, false, 3});
    moran.Options.AnalysisOption = 2;
    moran.Data.Allele1(3, 0) = 0;
    moran.Data.Allele2(5, 3) = 0;
    moran.Data.Allele1(2, 2) = 0; // locus 3 is not selected: no word of it
    const RunOutcome zero = RunWith(moran);
    ASSERT_EQ(zero.status, RunStatus::Finished) << zero.message;
    EXPECT_EQ(zero.warnings,
              (std::vector<std::string>{"Loci 1 (AAP-B), 4 (IDH) hold allele code 0: code 0 is not "
                                        "counted by this measure; recode alleles from 1."}));

    Workspace common = MakeWorkspace({SampleDataKind::Multilocus, 12, false, 3});
    common.Options.AnalysisOption = 5;
    common.Data.Allele1(3, 1) = -1;
    common.Data.Allele2(3, 1) = -1;
    const RunOutcome missing = RunWith(common);
    ASSERT_EQ(missing.status, RunStatus::Finished) << missing.message;
    EXPECT_EQ(missing.warnings,
              (std::vector<std::string>{
                  "Missing alleles (-1) at locus 2 (PGI-B) in 1 individual: alleles in common "
                  "compares the missing code like any allele, so two individuals missing at a "
                  "locus count as sharing it."}));
}

TEST(RunOutcomes, TakesTheLimitsOfTheSettingsStepWhileTheSettingsAreTheSame) {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 30, true, 9});
    ws.Settings.Scheme.Kind = ClassSchemeKind::Count;
    const RunOutcome unconfirmed = RunWith(ws);
    ASSERT_TRUE(ConfirmGeneralSettings(ws, 1).error.empty());
    const RunOutcome confirmed = RunWith(ws);
    ASSERT_EQ(confirmed.status, RunStatus::Finished);
    EXPECT_EQ(confirmed.results.ClassUpper, unconfirmed.results.ClassUpper);
    EXPECT_EQ(confirmed.results.Observed, unconfirmed.results.Observed);
    EXPECT_EQ(confirmed.results.PairsPerClass, ws.Classes.PairsPerClass);

    // Limits set in the settings step are the ones the run uses.
    ws.Classes.ClassUpper[0] *= 0.5;
    ws.Classes.ClassLower[1] = ws.Classes.ClassUpper[0];
    const RunOutcome moved = RunWith(ws);
    ASSERT_EQ(moved.status, RunStatus::Finished);
    EXPECT_EQ(moved.results.ClassUpper, ws.Classes.ClassUpper);
    EXPECT_LT(moved.results.PairsPerClass[0], confirmed.results.PairsPerClass[0]);

    // Settings changed since the step: the run resolves its own limits.
    ws.Settings.ClassCount = 4;
    RunOutcome resolved = RunWith(ws);
    ASSERT_EQ(resolved.status, RunStatus::Finished);
    EXPECT_EQ(resolved.results.ClassUpper.size(), 4u);
    ApplyRunOutcome(ws, std::move(resolved));
    EXPECT_FALSE(ws.Classes.ResolvedFrom.has_value());
}

TEST(RunOutcomes, FinishedReplacesResultsAndSetsFlags) {
    Workspace ws = MakeWorkspace({SampleDataKind::RAPD, 12, false, 4});
    ws.Options.AnalysisOption = 2;
    RunOutcome outcome = RunWith(ws);
    ASSERT_EQ(outcome.status, RunStatus::Finished);
    EXPECT_EQ(outcome.results.PermutationsDone, 40);
    EXPECT_EQ(outcome.results.Seed, 42u);
    ApplyRunOutcome(ws, std::move(outcome));
    EXPECT_EQ(ws.Flags.ResultsReady, 1);
    EXPECT_EQ(ws.Flags.RunCompleted, 1);
    EXPECT_EQ(ws.Classes.PairsPerClass, ws.Result.PairsPerClass); // bands recount
    EXPECT_EQ(ws.Result.DataKind, SampleDataKind::RAPD);
}

TEST(RunOutcomes, FailedNeiRunChangesNoResults) {
    Workspace ws = MakeWorkspace({SampleDataKind::Allel, 8, false, 4});
    ws.Result.ReferenceValue = 123;
    ws.Flags.ResultsReady = 1;
    ws.Flags.RunCompleted = 1;
    ws.Options.AnalysisOption = 2;
    // Populations 2 and 5 fixed for different alleles at every selected locus.
    for (std::size_t l = 0; l < 3; ++l)
        for (std::size_t a = 0; a < 4; ++a) {
            ws.Data.AlleleFreq(1, l, a) = a == 0 ? 1 : 0;
            ws.Data.AlleleFreq(4, l, a) = a == 1 ? 1 : 0;
        }
    RunOutcome outcome = RunWith(ws, 2);
    EXPECT_EQ(outcome.status, RunStatus::Failed);
    EXPECT_EQ(outcome.message,
              "NEI' s distance is not definined for two populations with 0 alleles in commen!\n"
              "Populations 2 and 5 have no allele in common at the selected loci.");
    ApplyRunOutcome(ws, std::move(outcome));
    EXPECT_EQ(ws.Result.ReferenceValue, 123);
    EXPECT_EQ(ws.Flags.RunCompleted, 0);
    EXPECT_EQ(ws.Flags.ResultsReady, 1);
}

TEST(RunOutcomes, CancelKeepsThePreviousResults) {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 60, false, 4});
    ws.Settings.PermutationCount = 100000;
    ws.Result.ReferenceValue = 7;
    RunControl control;
    RunRequest request;
    request.seed = 1;
    request.threads = 2;
    request.progress = [&](int done, int) {
        if (done >= 8)
            control.CancelRequested = true;
    };
    RunOutcome outcome = RunAnalysis(ws, request, control);
    EXPECT_EQ(outcome.status, RunStatus::Cancelled);
    ApplyRunOutcome(ws, std::move(outcome));
    EXPECT_EQ(ws.Result.ReferenceValue, 7);
    EXPECT_EQ(ws.Flags.RunCompleted, 0);

    RunControl early; // cancel before the observed pass
    early.CancelRequested = true;
    EXPECT_EQ(RunAnalysis(ws, request, early).status, RunStatus::Cancelled);
}

TEST(RunOutcomes, WithoutPermutationTestNoLimitsOrShares) {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 12, false, 4});
    ws.Settings.NoPermutation = 1;
    ws.Settings.PermutationCount = 0;
    const RunOutcome outcome = RunWith(ws);
    ASSERT_EQ(outcome.status, RunStatus::Finished);
    EXPECT_EQ(outcome.results.PermutationsDone, 0);
    EXPECT_EQ(outcome.results.CILower, std::vector<double>(5, 0.0));
    EXPECT_TRUE(outcome.results.PAboveUpper.empty());
}

TEST(RunOutcomes, ClassWithoutPairsHasNoValue) {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 12, false, 4});
    ws.Settings.ClassCount = 12; // classes beyond the largest distance stay empty
    const RunOutcome outcome = RunWith(ws);
    ASSERT_EQ(outcome.status, RunStatus::Finished);
    EXPECT_EQ(outcome.results.PairsPerClass.back(), 0);
    EXPECT_EQ(outcome.results.Observed.back(), 0);
    EXPECT_EQ(outcome.results.NoValue.back(), 1);
    EXPECT_EQ(outcome.results.NoValue[1], 0); // pairs at sqrt 2
}

} // namespace
} // namespace tolmara::testing
