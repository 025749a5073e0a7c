// What a cap leaves out: the pairs beyond it count in no class value, in
// neither reference value nor in the jackknife's, in every mode of a run.

#include "TestData.h"

#include "analyses/RunDriver.h"
#include "inference/Jackknife.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolmara::testing {
namespace {

// Four plants 1 m apart on a line; trait t of plant i is i * (t + 1), so
// the block distance of a pair is 2 |i - j|: 2 for the three pairs 1 m
// apart, the only ones within a cap of 1.5 m (10 / 3 over all six pairs).
Workspace FourPlantsCappedAt1_5() {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 4, false, 5});
    ws.Options.AnalysisOption = 1;
    DataSetFields& data = ws.Data;
    data.LocusSelected.assign(static_cast<std::size_t>(data.TraitCount), 1);
    for (int i = 0; i < 4; ++i) {
        data.PosX[static_cast<std::size_t>(i)] = i;
        data.PosY[static_cast<std::size_t>(i)] = 0;
        for (int t = 0; t < data.TraitCount; ++t)
            data.TraitValues(static_cast<std::size_t>(i), static_cast<std::size_t>(t)) =
                i * (t + 1);
    }
    ws.Settings.Scheme.MaxDistance = 1.5;
    return ws;
}

RunOutcome RunCapped(const Workspace& ws, bool pairBlocks) {
    RunControl control;
    RunRequest request;
    request.seed = 7;
    request.threads = 1;
    request.pairBlocks = pairBlocks;
    return RunAnalysis(ws, request, control);
}

TEST(Cap, ReferenceValueIsTakenOverThePairsWithinTheCapInEveryMode) {
    for (const bool pairBlocks : {false, true}) {
        SCOPED_TRACE(pairBlocks ? "pair blocks" : "ordinary");
        const RunOutcome outcome = RunCapped(FourPlantsCappedAt1_5(), pairBlocks);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        EXPECT_EQ(outcome.results.PairsBeyondCap, 3);
        EXPECT_DOUBLE_EQ(outcome.results.ReferenceValue, 2.0);
        EXPECT_DOUBLE_EQ(outcome.results.CrossingReference, 2.0);
    }
}

TEST(Cap, JackknifeTakesTheLeftOutReferencesOverThePairsWithinTheCap) {
    Workspace ws = FourPlantsCappedAt1_5();
    ws.Settings.Inference.JackknifeOverLoci = true;
    const RunOutcome outcome = RunCapped(ws, false);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    // Without trait t the pairs 1 m apart have 2 |i - j| less (t + 1), over
    // the two traits left.
    const JackknifeEstimate expected = JackknifeOverLoci(2.0, {2.5, 2.0, 1.5});
    ASSERT_TRUE(outcome.results.Jackknife.ReferenceSE.has_value());
    EXPECT_NEAR(*outcome.results.Jackknife.ReferenceSE, *expected.standardError, 1e-12);
}

// Limits 1.5 and a cap of 2.5 m: the three pairs 1 m apart are in class 1,
// the two 2 m apart in no class, the one 3 m apart beyond the cap.
TEST(Cap, PairsBetweenTheLastLimitAndTheCapAreCountedAndWarnedOf) {
    Workspace ws = FourPlantsCappedAt1_5();
    ws.Settings.Scheme.Kind = ClassSchemeKind::Limits;
    ws.Settings.Scheme.Limits = {1.5};
    ws.Settings.Scheme.MaxDistance = 2.5;
    for (const bool pairBlocks : {false, true}) {
        SCOPED_TRACE(pairBlocks ? "pair blocks" : "ordinary");
        const RunOutcome outcome = RunCapped(ws, pairBlocks);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        EXPECT_EQ(outcome.results.PairsPerClass, std::vector<double>{3});
        EXPECT_EQ(outcome.results.PairsBeyondCap, 1);
        EXPECT_EQ(outcome.results.PairsInNoClass, 2);
        EXPECT_NE(std::find(outcome.warnings.begin(), outcome.warnings.end(),
                            "2 pair(s) (33 % of all pairs) lie within the maximum distance but "
                            "beyond the last class limit, in no distance class. Raise the last "
                            "limit or lower the maximum distance to analyse them alike."),
                  outcome.warnings.end());
    }
    // A cap at the last limit leaves no pair in no class, and no warning.
    ws.Settings.Scheme.MaxDistance = 1.5;
    const RunOutcome atLimit = RunCapped(ws, false);
    ASSERT_EQ(atLimit.status, RunStatus::Finished) << atLimit.message;
    EXPECT_EQ(atLimit.results.PairsInNoClass, 0);
    EXPECT_TRUE(atLimit.warnings.empty());
}

} // namespace
} // namespace tolmara::testing
