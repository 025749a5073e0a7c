// Directional analyses through the run driver: the worked example of five
// individuals (sectors and cos² weights for the Loiselle kinship, Moran's I
// along and across), one sector as the ordinary analysis bit for bit, the
// sectors sharing out a class's pairs, the weights summing to K/2 per pair,
// and the runs refused.

#include "RelatednessWorkedExample.h"

#include "TestData.h"
#include "analyses/Analyses.h"
#include "analyses/RunDriver.h"
#include "permutation/ShufflePositions.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairBearing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tolmara {
namespace {

// Half a unit in the sixth decimal: a computed value passes when it rounds to the printed one.
constexpr double kPrinted = 5e-7; // the example's values have six decimals

// Five individuals at (0,0), (1,0), (1,1), (3,0), (3,2); class limits 1.5,
// 3 and 4 (upper rule), no permutations.
Workspace FiveIndividuals(double option, int ploidy) {
    Workspace ws;
    DataSetFields& d = ws.Data;
    d.DataKind = SampleDataKind::Multilocus;
    d.DataSetName = "directions";
    d.SampleCount = 5;
    // These positions put pairs 1-2, 1-3 and 2-3 (distances 1, 1.41, 1) in class 1. Pairs 1-4,
    // 2-4, 2-5, 3-4, 3-5 and 4-5 (3, 2, 2.83, 2.24, 2.24, 2) fall in class 2, and pair 1-5 (3.61)
    // in class 3. Pair 1-4 lies exactly on the limit 3 and counts in class 2 only because the
    // upper rule closes each class at its upper limit.
    d.PosX = {0, 1, 1, 3, 3};
    d.PosY = {0, 0, 1, 0, 2};
    GeneralSettings& s = ws.Settings;
    s.CoordKind = 1;
    s.Scheme.Kind = ClassSchemeKind::Limits;
    s.Scheme.Boundary = BoundaryRule::Upper;
    s.Scheme.Limits = {1.5, 3.0, 4.0};
    // Must agree with the three limits above, one class per limit.
    s.ClassCount = 3;
    s.NoPermutation = 1;
    s.AlphaPct = 5;
    ws.Options.AnalysisOption = option;
    ws.Options.Ploidy = ploidy;
    ws.Options.MinAlleleFreq = 0.05;
    ws.Options.MaxAllelesPerLocus = 20;
    return ws;
}

// The two diploid loci of the kinship example.
Workspace KinshipExample() {
    // The argument is taken as the analysis option; 8 is the Loiselle estimator, as DirectSlope in
    // the kinship tests maps it.
    return test::RelatednessWorkedExample(8);
}

// Takes the workspace by value, so setting the directions never touches the caller's copy. A
// request whose seed tests false gets seed 7, which keeps every run of these tests repeatable and
// makes two calls on one workspace draw the same permutations.
RunOutcome RunWithDirections(Workspace ws, DirectionMode mode, int count, RunRequest request = {}) {
    ws.Settings.Inference.Directions = {mode, count, false};
    RunControl control;
    if (!request.seed)
        request.seed = 7;
    return RunAnalysis(ws, request, control);
}

// With four directions the centres are 0°, 45°, 90° and 135°. Sectors split class 2's six pairs 2,
// 2, 1, 1 by bearing, so each pair lands in one sector only. Weights keep all six pairs in every
// direction and give each a cos² weight instead, which is why every weighted row lists 6 pairs.
TEST(DirectionalRun, WorkedExampleKinshipInSectorsAndWeights) {
    struct Case {
        DirectionMode mode;
        double centre;
        double pairs;
        double weightSum; // sectors: none
        double kinship;
    };
    // Class 2 (pairs 1-4, 2-4, 2-5, 3-4, 3-5, 4-5).
    const Case cases[] = {
        {DirectionMode::Sectors, 0, 2, NAN, 0.091880},
        {DirectionMode::Sectors, 45, 2, NAN, 0.034188},
        {DirectionMode::Sectors, 90, 1, NAN, -0.158120},
        {DirectionMode::Sectors, 135, 1, NAN, 0.034188},
        {DirectionMode::Weights, 0, 6, 4.1, 0.056702},
        {DirectionMode::Weights, 45, 6, 3.5, 0.025397},
        {DirectionMode::Weights, 90, 6, 1.9, -0.054881},
        {DirectionMode::Weights, 135, 6, 2.5, 0.015726},
    };
    for (const DirectionMode mode : {DirectionMode::Sectors, DirectionMode::Weights}) {
        // A fresh example each time, since RunWithDirections consumes its workspace argument.
        const RunOutcome outcome = RunWithDirections(KinshipExample(), mode, 4);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        const DirectionalResults& directions = outcome.results.Directions;
        ASSERT_EQ(directions.List.size(), 4u);
        EXPECT_EQ(directions.PairsNoBearing, 0);
        double weightTotal = 0;
        for (const Case& c : cases) {
            if (c.mode != mode)
                continue;
            // Centres are 45° apart, so dividing by 45 turns 0, 45, 90 and 135 into the list
            // indices 0 to 3.
            const DirectionResults& d = directions.List[static_cast<std::size_t>(c.centre / 45)];
            SCOPED_TRACE(std::to_string(c.centre));
            EXPECT_EQ(d.Centre, c.centre);
            // Index 1 is class 2, the class the cases describe.
            EXPECT_EQ(d.PairsPerClass[1], c.pairs);
            EXPECT_NEAR(d.Observed[1], c.kinship, kPrinted);
            if (mode == DirectionMode::Weights) {
                EXPECT_NEAR(d.WeightSum[1], c.weightSum, 1e-12);
                weightTotal += d.WeightSum[1];
            } else {
                // Four sectors share 180°, so each is 45° wide and reaches 22.5° either side of
                // its centre.
                EXPECT_EQ(d.From, c.centre - 22.5);
                EXPECT_EQ(d.To, c.centre + 22.5);
            }
        }
        // Over K equally spaced centres on a half turn, Σ cos²(bearing − centre) is K/2 for any
        // bearing when K ≥ 2. Each pair therefore carries weight 2 in total, and six pairs give 12
        // = 4.1 + 3.5 + 1.9 + 2.5.
        if (mode == DirectionMode::Weights) {
            EXPECT_NEAR(weightTotal, 6 * 4 / 2.0, 1e-12); // pairs × K/2
        }
    }
}

TEST(DirectionalRun, MoranAlongAndAcrossTheClass) {
    // One haploid locus with two alleles: Moran's I over the allele shares is
    // that of the indicator x = (1, 1, 0, 1, 0); e = x - 0.6, Σ e² = 1.2.
    // Class 1: pairs 1-2 at 0°, 1-3 at 45°, 2-3 at 90°; e_i e_j = 0.16,
    // -0.24, -0.24.
    Workspace ws = FiveIndividuals(2, 1);
    DataSetFields& d = ws.Data;
    d.LocusCount = 1;
    d.LocusNames = {"L1"};
    d.LocusSelected = {1};
    d.Allele1 = Table<double>(5, 1);
    d.Allele2 = Table<double>(5, 1);
    // Every individual is homozygous, so the share of allele 1 is 1 or 0 and reads as the
    // indicator x in the comment above.
    const double alleles[5] = {1, 1, 2, 1, 2};
    for (std::size_t i = 0; i < 5; ++i)
        d.Allele1(i, 0) = d.Allele2(i, 0) = alleles[i];
    struct Case {
        int direction; // of 4
        double expected;
    };
    // Each expected value is (n / Σw) · Σ w e_i e_j / Σ e² with n = 5, where w is cos² of the
    // pair's bearing less the centre. At 0° the pairs 1-2, 1-3 and 2-3 weigh 1, 0.5 and 0 (Σw =
    // 1.5). At 90° they weigh 0, 0.5 and 1. At 45° they weigh 0.5, 1 and 0.5 (Σw = 2, giving
    // −0.583333).
    const Case cases[] = {
        {0, (5 / 1.5) * (0.16 - 0.5 * 0.24) / 1.2},              // along: 0.111111
        {2, (5 / 1.5) * (-0.5 * 0.24 - 0.24) / 1.2},             // across: -1
        {1, (5 / 2.0) * (0.5 * 0.16 - 0.24 - 0.5 * 0.24) / 1.2}, // 45°: weights 0.5, 1, 0.5
    };
    const RunOutcome outcome = RunWithDirections(ws, DirectionMode::Weights, 4);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    // The ordinary class 1 value is the same sum with every weight 1: three pairs, Σ e_i e_j =
    // 0.16 − 0.24 − 0.24 = −0.32, so −0.444444.
    EXPECT_NEAR(outcome.results.Observed[0], (5 / 3.0) * (-0.32 / 1.2), 1e-12);
    for (const Case& c : cases) {
        const DirectionResults& direction =
            outcome.results.Directions.List[static_cast<std::size_t>(c.direction)];
        EXPECT_NEAR(direction.Observed[0], c.expected, 1e-12) << c.direction;
    }
}

// Every measure of the multilocus kind on data with many coincident points.
std::vector<Workspace> GeneratedRuns() {
    std::vector<Workspace> runs;
    for (const double option : {1.0, 2.0, 3.0, 5.0, 8.0}) {
        // Forty multilocus individuals on planar coordinates, rebuilt with the same arguments for
        // each option so every run sees the same data.
        Workspace ws = testing::MakeWorkspace({SampleDataKind::Multilocus, 40, false, 11});
        ws.Options.AnalysisOption = option;
        runs.push_back(ws);
    }
    Workspace frequencies = testing::MakeWorkspace({SampleDataKind::Allel, 30, true, 12});
    frequencies.Options.AnalysisOption = 3; // Fst: sectors only
    runs.push_back(frequencies);
    return runs;
}

// One sector spans every bearing, so its cells must equal the plain run's exactly: EXPECT_EQ on
// doubles, with no tolerance. Both runs get seed 7 from RunWithDirections, which is what lets
// their permutation tables be compared cell by cell.
TEST(DirectionalRun, OneSectorIsTheOrdinaryAnalysisBitForBit) {
    for (const Workspace& ws : GeneratedRuns()) {
        SCOPED_TRACE(ws.Options.AnalysisOption);
        // Mode None with count 0 is the plain analysis the sector is checked against.
        const RunOutcome plain = RunWithDirections(ws, DirectionMode::None, 0);
        const RunOutcome one = RunWithDirections(ws, DirectionMode::Sectors, 1);
        ASSERT_EQ(plain.status, RunStatus::Finished) << plain.message;
        ASSERT_EQ(one.status, RunStatus::Finished) << one.message;
        const Results& r = plain.results;
        ASSERT_EQ(one.results.Directions.List.size(), 1u);
        const DirectionResults& d = one.results.Directions.List[0];
        EXPECT_EQ(d.PairsPerClass, r.PairsPerClass);
        EXPECT_EQ(d.Observed, r.Observed);
        EXPECT_EQ(d.NoValue, r.NoValue);
        EXPECT_EQ(d.PermStats.cells, r.PermStats.cells);
        EXPECT_EQ(d.CILower, r.CILower);
        EXPECT_EQ(d.CIUpper, r.CIUpper);
        EXPECT_EQ(d.PAboveUpper, r.PAboveUpper);
        // The ordinary results are untouched by a directional analysis.
        EXPECT_EQ(one.results.Observed, r.Observed);
        EXPECT_EQ(one.results.PermStats.cells, r.PermStats.cells);
        EXPECT_EQ(one.results.CIUpper, r.CIUpper);
    }
}

// The progress total covers the ordinary permutations and the directional ones together, not just
// one pass.
TEST(DirectionalRun, ProgressCountsBothPasses) {
    Workspace ws = testing::MakeWorkspace({SampleDataKind::Multilocus, 20, false, 2});
    ws.Options.AnalysisOption = 1;
    for (const DirectionMode mode : {DirectionMode::Sectors, DirectionMode::Weights}) {
        std::vector<std::pair<int, int>> calls;
        RunRequest request;
        // A single thread, so the lambda records the callbacks one after another in call order.
        request.threads = 1;
        request.progress = [&](int done, int total) { calls.emplace_back(done, total); };
        const RunOutcome outcome = RunWithDirections(ws, mode, 3, request);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        ASSERT_FALSE(calls.empty());
        // Pairs sort by done first; with a fixed total this means done never goes backwards.
        EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
        EXPECT_EQ(calls.back(), std::make_pair(80, 80)); // 40 permutations, twice
    }
}

TEST(DirectionalRun, SectorsShareOutTheClassPairsWithABearing) {
    for (const bool geographic : {false, true}) {
        // Sixty individuals of one kind, planar in one round and longitude/latitude in the other.
        Workspace ws = testing::MakeWorkspace({SampleDataKind::Multilocus, 60, geographic, 5});
        ws.Options.AnalysisOption = 8;
        // The upper rule puts pairs at distance 0 into class 1 (the strict
        // rule into no class).
        ws.Settings.Scheme.Boundary = BoundaryRule::Upper;
        if (geographic) { // coincident points among distinct ones
            // Individuals 4 and 10 move onto individual 3, adding the coincident pairs 3-4, 3-10
            // and 4-10.
            ws.Data.PosX[3] = ws.Data.PosX[2];
            ws.Data.PosY[3] = ws.Data.PosY[2];
            ws.Data.PosX[9] = ws.Data.PosX[2];
            ws.Data.PosY[9] = ws.Data.PosY[2];
        }
        // Coincident pairs are counted by comparing every pair i < j. The planar data must already
        // hold some, as the assertion below requires.
        long long coincident = 0;
        for (std::size_t i = 0; i < ws.Data.PosX.size(); ++i) {
            for (std::size_t j = i + 1; j < ws.Data.PosX.size(); ++j) {
                coincident +=
                    ws.Data.PosX[i] == ws.Data.PosX[j] && ws.Data.PosY[i] == ws.Data.PosY[j];
            }
        }
        ASSERT_GT(coincident, 0);
        // Includes an odd count, 7, whose sectors are not multiples of 45°.
        for (const int k : {2, 3, 4, 7}) {
            SCOPED_TRACE(std::to_string(k) + (geographic ? " lon/lat" : " planar"));
            const RunOutcome outcome = RunWithDirections(ws, DirectionMode::Sectors, k);
            ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
            const Results& r = outcome.results;
            double classPairs = 0;
            double sectorPairs = 0;
            for (std::size_t c = 0; c < r.PairsPerClass.size(); ++c) {
                classPairs += r.PairsPerClass[c];
                for (const DirectionResults& d : r.Directions.List)
                    sectorPairs += d.PairsPerClass[c];
            }
            // Every coincident pair is at distance 0, in class 1.
            EXPECT_EQ(r.Directions.PairsNoBearing, coincident);
            // Every pair with a bearing falls in exactly one sector. The sectors together
            // therefore hold the class pairs less the coincident ones, whatever k is.
            EXPECT_EQ(sectorPairs, classPairs - static_cast<double>(coincident));
            ASSERT_FALSE(outcome.warnings.empty());
            // The warning must carry the same count that PairsNoBearing reports.
            EXPECT_NE(
                outcome.warnings.back().find(std::to_string(coincident) + " pairs have no bearing"),
                std::string::npos)
                << outcome.warnings.back();
            // Every cell is tested on the permutations of the run.
            for (const DirectionResults& d : r.Directions.List)
                EXPECT_EQ(d.PermStats.rows, static_cast<std::size_t>(r.PermutationsDone));
        }
    }
}

TEST(DirectionalRun, WeightsOfAPairSumToHalfTheDirections) {
    // Fifty individuals of the Kontinuierlich kind on planar coordinates.
    Workspace ws = testing::MakeWorkspace({SampleDataKind::Kontinuierlich, 50, false, 3});
    ws.Options.AnalysisOption = 1;
    for (const int k : {2, 4, 9}) {
        const RunOutcome outcome = RunWithDirections(ws, DirectionMode::Weights, k);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        const Results& r = outcome.results;
        for (std::size_t c = 0; c < r.PairsPerClass.size(); ++c) {
            double sum = 0;
            for (const DirectionResults& d : r.Directions.List)
                sum += d.WeightSum[c];
            // In weights mode every direction keeps each pair that has a bearing, so direction 0's
            // count stands for all of them.
            const double withBearing = r.Directions.List[0].PairsPerClass[c];
            // With k = 2, for example, the centres are 0° and 90°, and cos² + sin² = 1 = k/2 per
            // pair. The tolerance grows with the number of pairs summed.
            EXPECT_NEAR(sum, withBearing * k / 2, 1e-9 * withBearing) << k << " class " << c;
        }
    }
}

// Each permuted value of a weighted cell is the weighted mean a plain loop
// gives over the pairs at their permuted positions, weights cos² taken pair
// by pair.
TEST(DirectionalRun, PermutedWeightedValuesAreThoseOfTheWeightedLoop) {
    Workspace ws = testing::MakeWorkspace({SampleDataKind::Kontinuierlich, 30, true, 8});
    ws.Options.AnalysisOption = 1; // block distance: the class mean of the pair values
    const int directions = 3;
    const RunOutcome outcome = RunWithDirections(ws, DirectionMode::Weights, directions);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    const Results& r = outcome.results;
    const std::unique_ptr<PairMeasure> measure = MakeAnalysis(ws.Data, ws.Options);
    const std::size_t n = ws.Data.PosX.size();
    // Built from the run's own class bounds, so the loop classifies each pair exactly as the run
    // did.
    const DistanceClassifier classifier(2, r.ClassLower, r.ClassUpper);
    for (int p = 0; p < 3; ++p) {
        // Permutations are numbered from 1 in this call; p + 1 names the run's p-th permutation.
        const std::vector<std::uint32_t> at = PermutationOfRun(r.Seed, p + 1, n);
        for (int d = 0; d < directions; ++d) {
            const double theta = DirectionCentre(d, directions);
            std::vector<double> weight(r.ClassLower.size(), 0.0), sum(weight.size(), 0.0);
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = i + 1; j < n; ++j) {
                    // Individual i keeps its genotype but sits at position at[i]; only the
                    // coordinates are permuted.
                    const Position a{ws.Data.PosX[at[i]], ws.Data.PosY[at[i]]};
                    const Position b{ws.Data.PosX[at[j]], ws.Data.PosY[at[j]]};
                    const int k = classifier.ClassOf(a, b);
                    const std::optional<double> bearing = MidpointBearing(a, b);
                    // Class 0 means the pair falls in no class. A pair with no bearing gets no
                    // weight in any direction.
                    if (k == 0 || !bearing)
                        continue;
                    // The bearing and the centre are in degrees. For example, a bearing 30° off
                    // the centre weighs cos²30° = 0.75.
                    const double w = std::pow(std::cos((*bearing - theta) * M_PI / 180), 2);
                    double first = 0, second = 0;
                    // Only the first pair value enters, because this option's class value is a
                    // mean of pair values.
                    measure->PairValue(i, j, first, second);
                    weight[static_cast<std::size_t>(k - 1)] += w;
                    sum[static_cast<std::size_t>(k - 1)] += w * first;
                }
            }
            const DirectionResults& direction = r.Directions.List[static_cast<std::size_t>(d)];
            for (std::size_t k = 0; k < weight.size(); ++k) {
                // A class with no weight has no weighted mean, so there is nothing to compare.
                if (weight[k] == 0)
                    continue;
                const double expected = sum[k] / weight[k];
                // Every row of the column is searched, since the engine stores each class's
                // permutation values sorted, so permutation p's row is not known.
                bool found = false;
                for (std::size_t q = 0; q < direction.PermStats.rows; ++q)
                    found = found || std::abs(direction.PermStats(q, k) - expected) <=
                                         1e-12 * std::abs(expected);
                EXPECT_TRUE(found) << "permutation " << p << " direction " << d << " class " << k;
            }
        }
    }
}

TEST(DirectionalRun, RunsWithoutBearingsOrWithoutPairMeansAreRefused) {
    struct Case {
        const char* name;
        DirectionMode mode;
        int count;
        const char* expected;
    };
    // Each case must be refused, and the message must carry the given words: weights on Fst, a
    // single weight direction, and more than 36 sectors.
    const Case cases[] = {
        {"fst weights", DirectionMode::Weights, 4, "Fst is a ratio over all pairs"},
        {"one weight", DirectionMode::Weights, 1, "from 2 to 36"},
        {"37 sectors", DirectionMode::Sectors, 37, "from 1 to 36"},
    };
    Workspace frequencies = testing::MakeWorkspace({SampleDataKind::Allel, 20, true, 4});
    frequencies.Options.AnalysisOption = 3;
    for (const Case& c : cases) {
        const RunOutcome outcome = RunWithDirections(frequencies, c.mode, c.count);
        EXPECT_EQ(outcome.status, RunStatus::Refused) << c.name;
        EXPECT_NE(outcome.message.find(c.expected), std::string::npos) << outcome.message;
    }
    Workspace matrix = testing::MakeWorkspace({SampleDataKind::Multilocus, 6, false, 4});
    matrix.Options.AnalysisOption = 1;
    // Distances given as a matrix carry no coordinates and so no bearings; sectors are refused on
    // them.
    auto distances = std::make_shared<DistanceMatrix>(6);
    matrix.Data.UserDistances = distances;
    RunOutcome outcome = RunWithDirections(matrix, DirectionMode::Sectors, 4);
    EXPECT_EQ(outcome.status, RunStatus::Refused);
    EXPECT_NE(outcome.message.find("distance matrix"), std::string::npos) << outcome.message;

    Workspace blocks = testing::MakeWorkspace({SampleDataKind::Multilocus, 20, false, 4});
    blocks.Options.AnalysisOption = 1;
    RunRequest request;
    // Pair-block mode refuses weighted directions.
    request.pairBlocks = true;
    outcome = RunWithDirections(blocks, DirectionMode::Weights, 4, request);
    EXPECT_EQ(outcome.status, RunStatus::Refused);
    EXPECT_NE(outcome.message.find("pair-block mode"), std::string::npos) << outcome.message;
}

} // namespace
} // namespace tolmara
