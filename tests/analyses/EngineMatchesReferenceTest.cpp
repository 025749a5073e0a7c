// The engine against the straightforward loops, bit for bit, for every
// measure, with planar and great-circle distances.

#include "ReferenceLoops.h"
#include "TestData.h"

#include "analyses/RunDriver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolmara::testing {
namespace {

struct MeasureCase {
    const char* name;
    SampleDataKind kind;
    double option;
    double ploidy = 2;
};

class EngineMatchesReference
    : public ::testing::TestWithParam<std::tuple<MeasureCase, bool /*geographic*/>> {};

TEST_P(EngineMatchesReference, SameObservedReferencePermutationsLimitsAndShares) {
    const auto& [measure, geographic] = GetParam();
    Workspace ws = MakeWorkspace({measure.kind, 17, geographic, 11});
    ws.Options.AnalysisOption = measure.option;
    ws.Options.Ploidy = measure.ploidy;
    const std::uint64_t seed = 20261212;

    RunControl control;
    RunRequest request;
    request.seed = seed;
    request.threads = 2;
    const RunOutcome outcome = RunAnalysis(ws, request, control);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    const Results& r = outcome.results;

    ReferenceResult expected = ReferenceAnalysis(ws, seed);
    EXPECT_EQ(r.PairsPerClass, expected.pairCounts);
    EXPECT_EQ(r.Observed, expected.observed);
    EXPECT_EQ(r.ReferenceValue, expected.reference);
    // The engine sorts each class's permutation values; so does the reduction.
    ASSERT_EQ(r.PermStats.rows, expected.permStats.rows);
    const std::size_t classes = expected.observed.size();
    std::vector<double> observedBelow(classes, 0);
    for (std::size_t k = 0; k < classes; ++k) {
        std::vector<double> column;
        for (std::size_t p = 0; p < expected.permStats.rows; ++p)
            column.push_back(expected.permStats(p, k));
        for (double v : column)
            observedBelow[k] += v < expected.observed[k];
        std::sort(column.begin(), column.end());
        for (std::size_t p = 0; p < column.size(); ++p) {
            ASSERT_EQ(r.PermStats(p, k), column[p]) << "class " << k + 1 << " rank " << p + 1;
        }
        // 40 permutations at 95 %: ranks 1 and 39.
        EXPECT_EQ(r.CILower[k], column[0]);
        EXPECT_EQ(r.CIUpper[k], column[38]);
        EXPECT_EQ(r.PAboveUpper[k], observedBelow[k] / 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllMeasures, EngineMatchesReference,
    ::testing::Combine(
        ::testing::Values(MeasureCase{"Gregorius", SampleDataKind::Multilocus, 1},
                          MeasureCase{"Moran", SampleDataKind::Multilocus, 2},
                          MeasureCase{"Geary", SampleDataKind::Multilocus, 3},
                          MeasureCase{"CommonDiploid", SampleDataKind::Multilocus, 5},
                          MeasureCase{"CommonHaploid", SampleDataKind::Multilocus, 5, 1},
                          MeasureCase{"FreqGregorius", SampleDataKind::Allel, 1},
                          MeasureCase{"Nei", SampleDataKind::Allel, 2},
                          MeasureCase{"Fst", SampleDataKind::Allel, 3},
                          MeasureCase{"Block", SampleDataKind::Kontinuierlich, 1},
                          MeasureCase{"BandSharing", SampleDataKind::RAPD, 1},
                          MeasureCase{"Tanimoto", SampleDataKind::RAPD, 2}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "Geographic" : "Planar");
    });

TEST(EngineMatchesReference, GregoriusLeavesOutPairsWithoutTypedLoci) {
    Workspace ws = MakeWorkspace({SampleDataKind::Multilocus, 15, false, 5});
    ws.Options.AnalysisOption = 1;
    // Individual 3 is untyped at every selected locus.
    for (std::size_t l = 0; l < 4; ++l)
        ws.Data.Allele1(2, l) = -1;
    ws.Data.Allele2(5, 0) = -1;
    RunControl control;
    RunRequest request;
    request.seed = 3;
    const RunOutcome outcome = RunAnalysis(ws, request, control);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    EXPECT_EQ(outcome.results.LeftOutPairs, 14);
    EXPECT_EQ(outcome.warnings.size(), 1u);
    const ReferenceResult expected = ReferenceAnalysis(ws, 3);
    EXPECT_EQ(outcome.results.Observed, expected.observed);
    EXPECT_EQ(outcome.results.ReferenceValue, expected.reference);
}

TEST(EngineMatchesReference, SameSeedSameResultsWithOneAndTwoThreads) {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 30, true, 9});
    ws.Settings.PermutationCount = 101; // not a multiple of the batch size
    RunControl control;
    RunRequest one;
    one.seed = 77;
    one.threads = 1;
    RunRequest two = one;
    two.threads = 2;
    const RunOutcome a = RunAnalysis(ws, one, control);
    const RunOutcome b = RunAnalysis(ws, two, control);
    ASSERT_EQ(a.status, RunStatus::Finished);
    EXPECT_EQ(a.results.PermStats.cells, b.results.PermStats.cells);
    EXPECT_EQ(a.results.CILower, b.results.CILower);
    EXPECT_EQ(a.results.PAboveUpper, b.results.PAboveUpper);
}

} // namespace
} // namespace tolmara::testing
