// The Mantel test of a run on the bundled examples against a plain loop
// over the pairs, on the observed and on permuted positions.

#include "TestData.h"

#include "analyses/Analyses.h"
#include "analyses/RunDriver.h"
#include "inference/MantelStatistic.h"
#include "input/Loaders.h"
#include "permutation/ShufflePositions.h"
#include "spatial/SpatialDistance.h"
#include "workspace/DataSetInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tolmara {
namespace {

// One bundled example and how to run it: file is joined to the examples directory, kind picks the
// loader, option becomes Options.AnalysisOption and coordKind becomes Settings.CoordKind.
// LoadExample also reads coordKind to choose the class size: 200 for kind 1 and 150 otherwise.
struct ExampleRun {
    const char* file;
    SampleDataKind kind;
    double option;
    double coordKind;
};

// The settings are written after InstallDataSet, so they replace whatever the install put in those
// fields. The permutation count of 20 is the length the test later requires of PermutedR.
Workspace LoadExample(const ExampleRun& example) {
    Workspace ws;
    InstallDataSet(
        ws, LoadDataFile(example.kind, std::string(TOLMARA_EXAMPLES_DIR) + "/" + example.file));
    ws.Settings.CoordKind = example.coordKind;
    ws.Settings.ClassCount = 6;
    ws.Settings.ClassSize =
        example.coordKind == 1 ? 200 : 150; // whatever the classes, r covers all pairs
    ws.Settings.PermutationCount = 20;
    ws.Settings.AlphaPct = 5;
    ws.Options.AnalysisOption = example.option;
    ws.Options.Ploidy = 2;
    ws.Options.MinAlleleFreq = 0.05;
    ws.Options.MaxAllelesPerLocus = 20;
    return ws;
}

// r over the pairs with sample i at position order[i]; the pair value is
// the measure's own, scaled by its Mantel factor.
double PlainR(const Workspace& ws, const PairMeasure& measure,
              const std::vector<std::uint32_t>& order, bool logDistance, double& meanValue) {
    // order moves positions and not values: sample i keeps its own pair value but is placed at the
    // position of sample order[i], so the identity order gives the observed r. A pair whose
    // measure has a second value of 0 is left out of both the mean and the sums. A pair with a
    // distance that is not positive is left out of the sums only under ln distance, and still
    // counts toward meanValue.
    const std::size_t n = static_cast<std::size_t>(ws.Data.SampleCount);
    MantelSums sums;
    double valueSum = 0, counted = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // second starts at 1 so that a measure without a second value never meets the skip
            // below.
            double first = 0, second = 1;
            measure.PairValue(i, j, first, second);
            if (measure.HasSecondValue() && second == 0)
                continue; // a pair without a value
            const double v = *measure.MantelFactor() * first;
            valueSum += v;
            counted += 1;
            // The positions come through order while the value v stays with the pair (i, j), which
            // is what a permutation of positions means here.
            const std::size_t a = order[i], b = order[j];
            const double d =
                SpatialDistance(ws.Settings.CoordKind, {ws.Data.PosX[a], ws.Data.PosY[a]},
                                {ws.Data.PosX[b], ws.Data.PosY[b]});
            // The test is written !(d > 0) and not d <= 0, so a NaN distance is skipped as well as
            // a zero one before std::log sees it.
            if (logDistance && !(d > 0))
                continue;
            sums.Add(v, logDistance ? std::log(d) : d);
        }
    }
    // If no pair was counted, this is 0/0 and meanValue is NaN.
    meanValue = valueSum / counted;
    // The result of MantelCorrelation is dereferenced without a check, so the sums must produce a
    // value.
    return *MantelCorrelation(sums);
}

class MantelOnExamples : public ::testing::TestWithParam<ExampleRun> {};

TEST_P(MantelOnExamples, EqualsAPlainLoopOverThePairs) {
    const ExampleRun& example = GetParam();
    Workspace ws = LoadExample(example);
    const std::unique_ptr<PairMeasure> measure = MakeAnalysis(ws.Data, ws.Options);
    // Both runs must fill the Mantel results. With plain distance the run gets MantelTest, and
    // with ln distance it gets MantelLogDistance. LogDistance must then match the flag that was
    // set.
    for (const bool logDistance : {false, true}) {
        SCOPED_TRACE(logDistance ? "ln distance" : "distance");
        RunControl control;
        RunRequest request;
        // The seed must be the first argument of PermutationOfRun below, so that the test rebuilds
        // the run's own permuted orders. These orders are expected to match even though the run
        // uses 2 threads.
        request.seed = 11;
        request.threads = 2;
        ws.Settings.Inference.MantelLogDistance = logDistance;
        ws.Settings.Inference.MantelTest = !logDistance;
        const RunOutcome outcome = RunAnalysis(ws, request, control);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        const MantelResults& mantel = outcome.results.Mantel;
        ASSERT_TRUE(mantel.Run && mantel.R);
        EXPECT_EQ(mantel.LogDistance, logDistance);

        std::vector<std::uint32_t> identity(static_cast<std::size_t>(ws.Data.SampleCount));
        for (std::size_t i = 0; i < identity.size(); ++i)
            identity[i] = static_cast<std::uint32_t>(i);
        double meanValue = 0;
        EXPECT_NEAR(*mantel.R, PlainR(ws, *measure, identity, logDistance, meanValue), 1e-10);
        // The scaled pair value is the term whose mean is the class value:
        // over all pairs its mean is the value of no structure.
        EXPECT_NEAR(meanValue, outcome.results.CrossingReference,
                    1e-9 * std::max(1.0, std::fabs(meanValue)));

        ASSERT_EQ(mantel.PermutedR.size(), 20u);
        // PermutedR is indexed from 0 but permutations are counted from 1, so p = 7 checks stream
        // 8, the eighth permutation. The first, a middle and the last permutation are checked.
        for (const int p : {0, 7, 19}) {
            const auto order =
                PermutationOfRun(11, static_cast<std::uint64_t>(p) + 1, identity.size());
            EXPECT_NEAR(mantel.PermutedR[static_cast<std::size_t>(p)],
                        PlainR(ws, *measure, order, logDistance, meanValue), 1e-10)
                << "permutation " << p + 1;
        }
    }
}

// Only the listed (kind, option) pairs are run. Allel option 3 has its own test further down,
// because it yields no Mantel value.
INSTANTIATE_TEST_SUITE_P(
    Examples, MantelOnExamples,
    ::testing::Values(ExampleRun{"genotypes.txt", SampleDataKind::Multilocus, 1, 1},
                      ExampleRun{"genotypes.txt", SampleDataKind::Multilocus, 2, 1},
                      ExampleRun{"genotypes.txt", SampleDataKind::Multilocus, 3, 1},
                      ExampleRun{"genotypes.txt", SampleDataKind::Multilocus, 5, 1},
                      ExampleRun{"frequencies.txt", SampleDataKind::Allel, 2, 2},
                      ExampleRun{"traits.txt", SampleDataKind::Kontinuierlich, 1, 1},
                      ExampleRun{"bands.txt", SampleDataKind::RAPD, 1, 2}));

// r over 1.8 million pairs (1900 samples without structure, r near 0)
// against r from long double sums of deviations: 12 digits and more, where
// the sums of the plain values keep fewer.
TEST(MantelRun, RKeepsTwelveDigitsOverMillionsOfPairs) {
    // 1900 samples give 1900 × 1899 / 2 = 1,804,050 pairs, which is the count the size check below
    // relies on.
    Workspace ws = testing::MakeWorkspace({SampleDataKind::Kontinuierlich, 1900, false, 17});
    // Only the observed r is compared, so the run does no permutations.
    ws.Settings.NoPermutation = 1;
    ws.Settings.Inference.MantelTest = true;
    RunControl control;
    RunRequest request;
    request.seed = 1;
    const RunOutcome outcome = RunAnalysis(ws, request, control);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    ASSERT_TRUE(outcome.results.Mantel.R);

    const std::unique_ptr<PairMeasure> measure = MakeAnalysis(ws.Data, ws.Options);
    const std::size_t n = static_cast<std::size_t>(ws.Data.SampleCount);
    std::vector<long double> v, x;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            double first = 0, second = 1;
            measure->PairValue(i, j, first, second);
            // Unlike PlainR, this loop skips no pair, and it uses coordinate kind 1 together with
            // the observed positions.
            v.push_back(*measure->MantelFactor() * first);
            x.push_back(SpatialDistance(1, {ws.Data.PosX[i], ws.Data.PosY[i]},
                                        {ws.Data.PosX[j], ws.Data.PosY[j]}));
        }
    }
    ASSERT_GT(v.size(), 1'800'000u);
    // The reference is built in two passes in long double: the means first, then the sums of
    // products of deviations. With r near 0, sums of the plain values lose digits to cancellation.
    long double meanV = 0, meanX = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        meanV += v[k];
        meanX += x[k];
    }
    meanV /= static_cast<long double>(v.size());
    meanX /= static_cast<long double>(v.size());
    long double vv = 0, xx = 0, vx = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        vv += (v[k] - meanV) * (v[k] - meanV);
        xx += (x[k] - meanX) * (x[k] - meanX);
        vx += (v[k] - meanV) * (x[k] - meanX);
    }
    const double reference = static_cast<double>(vx / std::sqrt(vv * xx));
    // The tolerance is relative to |reference|, so a result near 0 must still agree to 12
    // significant digits.
    EXPECT_NEAR(*outcome.results.Mantel.R, reference, 1e-12 * std::fabs(reference));
}

// Allel option 3: the run still marks Mantel as run, but it gives no r and no permuted values, and
// its note must name Fst.
TEST(MantelRun, FstHasNoMantelValue) {
    Workspace ws = LoadExample({"frequencies.txt", SampleDataKind::Allel, 3, 2});
    RunControl control;
    RunRequest request;
    request.seed = 1;
    ws.Settings.Inference.MantelTest = true;
    const RunOutcome outcome = RunAnalysis(ws, request, control);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    EXPECT_TRUE(outcome.results.Mantel.Run);
    EXPECT_FALSE(outcome.results.Mantel.R);
    EXPECT_NE(outcome.results.Mantel.Note.find("Fst"), std::string::npos);
    EXPECT_TRUE(outcome.results.Mantel.PermutedR.empty());
}

} // namespace
} // namespace tolmara
