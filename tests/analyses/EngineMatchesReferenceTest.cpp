// The engine against the straightforward loops, bit for bit, for every
// measure, with planar and great-circle distances.

#include "TestData.h"

#include "analyses/MeasureCatalog.h"
#include "analyses/RunDriver.h"
#include "literal/LiteralLoops.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolmara::testing {
namespace {

// One measure of the catalogue paired with the ploidy to run it at.
struct MeasureCase {
    const MeasureInfo* measure;
    double ploidy;
};

// Every measure of the table, diploid, and the haploid alleles in common and r.
std::vector<MeasureCase> MeasureCases() {
    // Each measure is run diploid. Multilocus options 5 and 10 are run haploid as well.
    std::vector<MeasureCase> cases;
    for (const MeasureInfo* measure : AllMeasures()) {
        cases.push_back({measure, 2});
        if (measure->dataKind == SampleDataKind::Multilocus &&
            (measure->analysisOption == 5 || measure->analysisOption == 10))
            cases.push_back({measure, 1});
    }
    return cases;
}

// Parameters are a measure case and whether coordinates are geographic, so each case is run on
// planar and on great-circle distances.
class EngineMatchesReference
    : public ::testing::TestWithParam<std::tuple<MeasureCase, bool /*geographic*/>> {};

TEST_P(EngineMatchesReference, SameObservedReferencePermutationsLimitsAndShares) {
    const auto& [measure, geographic] = GetParam();
    // Seventeen individuals of the measure's data kind.
    Workspace ws = MakeWorkspace({measure.measure->dataKind, 17, geographic, 11});
    ws.Options.AnalysisOption = measure.measure->analysisOption;
    ws.Options.Ploidy = measure.ploidy;
    // The same seed goes to the engine and to the literal loops, so both draw the same
    // permutations.
    const std::uint64_t seed = 20261212;

    RunControl control;
    RunRequest request;
    request.seed = seed;
    // Two threads; a later test checks that the thread count leaves the results unchanged.
    request.threads = 2;
    const RunOutcome outcome = RunAnalysis(ws, request, control);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    const Results& r = outcome.results;

    literal::LiteralResult expected = literal::RunLiteralAnalysis(ws, seed);
    // Plain EXPECT_EQ on vectors of doubles: the engine must agree with the loops to the last bit.
    EXPECT_EQ(r.PairsPerClass, expected.pairCounts);
    EXPECT_EQ(r.Observed, expected.observed);
    EXPECT_EQ(r.ReferenceValue, expected.reference);
    // The engine sorts each class's permutation values; so does the reduction.
    ASSERT_EQ(r.PermStats.rows, expected.permStats.rows);
    const std::size_t classes = expected.observed.size();
    // Per class, the number of permutation values strictly below the observed one, counted before
    // sorting.
    std::vector<double> observedBelow(classes, 0);
    for (std::size_t k = 0; k < classes; ++k) {
        std::vector<double> column;
        for (std::size_t p = 0; p < expected.permStats.rows; ++p)
            column.push_back(expected.permStats(p, k));
        for (double v : column)
            observedBelow[k] += v < expected.observed[k];
        // Sorted so that its ranks line up with the engine's sorted column.
        std::sort(column.begin(), column.end());
        for (std::size_t p = 0; p < column.size(); ++p) {
            ASSERT_EQ(r.PermStats(p, k), column[p]) << "class " << k + 1 << " rank " << p + 1;
        }
        // 40 permutations at 95 %: ranks 1 and 39.
        EXPECT_EQ(r.CILower[k], column[0]);
        // Rank 39 sits at index 38.
        EXPECT_EQ(r.CIUpper[k], column[38]);
        // The share of the 40 permutation values below the observed one; for example, 30 below
        // gives 0.75.
        EXPECT_EQ(r.PAboveUpper[k], observedBelow[k] / 40);
    }
}

INSTANTIATE_TEST_SUITE_P(AllMeasures, EngineMatchesReference,
                         ::testing::Combine(::testing::ValuesIn(MeasureCases()), ::testing::Bool()),
                         [](const auto& info) {
                             // The name joins the data kind, the measure, "_haploid" when the
                             // ploidy is 1, and the distance kind.
                             const MeasureCase& c = std::get<0>(info.param);
                             std::string name =
                                 std::string(FindKindOf(c.measure->dataKind)->name) + "_" +
                                 c.measure->name + (c.ploidy == 1 ? "_haploid" : "") +
                                 (std::get<1>(info.param) ? "_geographic" : "_planar");
                             // A test name holds letters, digits and '_' only.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Individual 3 is left out against each of the other 14, giving 14 pairs. Individual 6 misses one
// copy at one locus only, still has typed loci, and loses no pair.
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
    // A single warning: the left-out pairs.
    EXPECT_EQ(outcome.warnings.size(), 1u);
    const literal::LiteralResult expected = literal::RunLiteralAnalysis(ws, 3);
    EXPECT_EQ(outcome.results.Observed, expected.observed);
    EXPECT_EQ(outcome.results.ReferenceValue, expected.reference);
}

TEST(EngineMatchesReference, MoranAndGearyFillMissingAllelesWithTheLocusMean) {
    for (const double option : {2.0, 3.0}) {
        Workspace ws = MakeWorkspace({SampleDataKind::Multilocus, 15, false, 5});
        ws.Options.AnalysisOption = option;
        ws.Options.FillMissingWithMean = true;
        // One copy missing at every locus, both at a selected one and at the
        // locus not selected.
        for (std::size_t l = 0; l < 4; ++l)
            ws.Data.Allele1(2, l) = -1;
        // Individual 3 adds one filled genotype at each selected locus (3 in all) and individual 5
        // adds one at locus 1. Individual 6's gap lies at the unselected locus and is not counted,
        // which gives 4.
        ws.Data.Allele1(4, 0) = ws.Data.Allele2(4, 0) = -1;
        ws.Data.Allele1(5, 2) = ws.Data.Allele2(5, 2) = -1;
        RunControl control;
        RunRequest request;
        request.seed = 3;
        const RunOutcome outcome = RunAnalysis(ws, request, control);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        EXPECT_EQ(outcome.results.FilledGenotypes, 4); // 3 + 1 at the selected loci
        const literal::LiteralResult expected = literal::RunLiteralAnalysis(ws, 3);
        EXPECT_EQ(outcome.results.Observed, expected.observed);
        EXPECT_EQ(outcome.results.ReferenceValue, expected.reference);
        for (std::size_t k = 0; k < expected.observed.size(); ++k) {
            std::vector<double> column;
            for (std::size_t p = 0; p < expected.permStats.rows; ++p)
                column.push_back(expected.permStats(p, k));
            std::sort(column.begin(), column.end());
            for (std::size_t p = 0; p < column.size(); ++p)
                ASSERT_EQ(outcome.results.PermStats(p, k), column[p]) << "class " << k + 1;
        }

        // Without missing alleles the filled shares are the shares.
        Workspace complete = MakeWorkspace({SampleDataKind::Multilocus, 15, false, 5});
        complete.Options.AnalysisOption = option;
        // The same data run without and then with filling must give identical observed values and
        // no filled genotype.
        const RunOutcome plain = RunAnalysis(complete, request, control);
        complete.Options.FillMissingWithMean = true;
        const RunOutcome same = RunAnalysis(complete, request, control);
        ASSERT_EQ(same.status, RunStatus::Finished) << same.message;
        EXPECT_EQ(same.results.Observed, plain.results.Observed);
        EXPECT_EQ(same.results.FilledGenotypes, 0);
    }
}

TEST(EngineMatchesReference, SameSeedSameResultsWithOneAndTwoThreads) {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 30, true, 9});
    // The count of 101 leaves a partial batch at the end.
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
    // Results must match bit for bit across thread counts, permutation table included.
    EXPECT_EQ(a.results.PermStats.cells, b.results.PermStats.cells);
    EXPECT_EQ(a.results.CILower, b.results.CILower);
    EXPECT_EQ(a.results.PAboveUpper, b.results.PAboveUpper);
}

} // namespace
} // namespace tolmara::testing
