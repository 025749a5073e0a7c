// Smouse & Peakall's autocorrelation coefficient r: the worked example of
// five diploids at two loci (distance matrix, covariance matrix, r per
// class, the corrected form, the same data with missing loci interpolated,
// the permutation p-values by complete enumeration), the properties that
// hold on any data, and the refusals and undefined cases.

#include "RelatednessWorkedExample.h"

#include "TestData.h"

#include "analyses/AutocorrelationTerms.h"
#include "analyses/RunDriver.h"
#include "literal/LiteralLoops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tolmara {
namespace {

// Half a unit in the sixth decimal, so a computed value passes exactly when it rounds to the
// printed six-decimal figure.
constexpr double kPrinted = 5e-7; // the example's values have six decimals

// The relatedness worked example, measured by r.
Workspace WorkedExample() {
    return test::RelatednessWorkedExample(10);
}

// Individual 2 is "1/-1" at locus 1 (untyped there), individual 4 untyped
// at locus 2.
Workspace WorkedExampleWithMissing() {
    Workspace ws = WorkedExample();
    // Indices are zero-based, so row 1 is individual 2 and column 0 is locus 1; a single -1 allele
    // is enough for that locus to count as untyped, as the eight interpolated cells below show.
    ws.Data.Allele2(1, 0) = -1;
    ws.Data.Allele1(3, 1) = -1;
    ws.Data.Allele2(3, 1) = -1;
    return ws;
}

// A fresh RunControl each call and a fixed seed of 1 make repeated runs reproducible, so results
// from different thread counts can be compared bit for bit.
RunOutcome RunR(const Workspace& ws, int threads = 1) {
    RunControl control;
    RunRequest request;
    request.seed = 1;
    request.threads = threads;
    return RunAnalysis(ws, request, control);
}

// Builds the terms directly, without RunAnalysis, from the loci whose LocusSelected flag is 1; the
// haploid flag is true only for Ploidy 1. The cancel flag is never raised, so Build is expected to
// complete. EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's fatal assertions need a
// void function.
AutocorrelationTerms BuiltTerms(const Workspace& ws) {
    std::vector<std::size_t> loci;
    for (std::size_t l = 0; l < ws.Data.LocusSelected.size(); ++l) {
        if (ws.Data.LocusSelected[l] == 1)
            loci.push_back(l);
    }
    AutocorrelationTerms terms(ws.Data, loci, ws.Options.Ploidy == 1);
    const std::atomic<bool> cancel{false};
    EXPECT_TRUE(terms.Build(1, cancel));
    return terms;
}

TEST(AutocorrelationWorkedExample, DistanceAndCovarianceMatrices) {
    const AutocorrelationTerms terms = BuiltTerms(WorkedExample());
    // Distances are whole numbers and compared exactly. Each covariance row sums to zero, and D =
    // c_ii + c_jj - 2 c_ij holds; for pair 1-2 that is 1.4 + 0.4 - 0.8 = 1.
    const double distance[5][5] = {
        {0, 1, 7, 2, 4}, {1, 0, 4, 2, 2}, {7, 4, 0, 4, 5}, {2, 2, 4, 0, 4}, {4, 2, 5, 4, 0}};
    const double covariance[5][5] = {{1.4, 0.4, -1.5, 0.2, -0.5},
                                     {0.4, 0.4, -0.5, -0.3, 0.0},
                                     {-1.5, -0.5, 2.6, -0.2, -0.4},
                                     {0.2, -0.3, -0.2, 1.0, -0.7},
                                     {-0.5, 0.0, -0.4, -0.7, 1.6}};
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = 0; j < 5; ++j) {
            EXPECT_EQ(terms.Distance(i, j), distance[i][j]) << i + 1 << "-" << j + 1;
            EXPECT_NEAR(terms.Covariance(i, j), covariance[i][j], 1e-12) << i + 1 << "-" << j + 1;
        }
    }
    // Complete data interpolate no cell and leave nobody untyped everywhere.
    EXPECT_EQ(terms.InterpolatedCells(), 0);
    EXPECT_TRUE(terms.UntypedEverywhere().empty());
}

TEST(AutocorrelationWorkedExample, ClassValuesReferenceAndWarnings) {
    const struct {
        const char* name;
        bool missing, corrected;
        std::vector<double> r;
        double reference;
        bool interpolated;
    } cases[] = {
        {"complete", false, false, {-0.363636, -0.172840, -0.333333}, -0.25, false},
        {"complete, corrected", false, true, {-0.113636, 0.077160, -0.083333}, 0, false},
        {"interpolated", true, false, {-0.279762, -0.215278, -0.363636}, -0.25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws = c.missing ? WorkedExampleWithMissing() : WorkedExample();
        ws.Options.CorrectedR = c.corrected;
        const RunOutcome outcome = RunR(ws);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        const Results& r = outcome.results;
        // The 3 + 6 + 1 pairs add up to all 10 pairs of 5 individuals, with or without missing
        // loci.
        EXPECT_EQ(r.PairsPerClass, (std::vector<double>{3, 6, 1}));
        ASSERT_EQ(r.Observed.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(r.Observed[k], c.r[k], kPrinted) << "class " << k + 1;
        // The reference is -1/(n - 1) = -0.25 for n = 5. The corrected form adds 0.25 to every
        // class, for example -0.363636 + 0.25 = -0.113636, which brings the reference to 0.
        EXPECT_NEAR(r.ReferenceValue, c.reference, 1e-15);
        const std::string interpolated =
            "Missing loci interpolated with the locus mean (as GenAlEx): 8 pair-locus cell(s).";
        EXPECT_EQ(std::count(outcome.warnings.begin(), outcome.warnings.end(), interpolated),
                  c.interpolated ? 1 : 0);
    }
}

TEST(AutocorrelationWorkedExample, MissingLociTakeTheLocusMeanOfTheTypedPairs) {
    const AutocorrelationTerms terms = BuiltTerms(WorkedExampleWithMissing());
    // Locus 1: 13/6 over the 6 pairs of the typed individuals; locus 2: 12/6.
    EXPECT_DOUBLE_EQ(terms.LocusMeans()[0], 13.0 / 6);
    EXPECT_DOUBLE_EQ(terms.LocusMeans()[1], 2.0);
    EXPECT_EQ(terms.InterpolatedCells(), 8);          // 4 pairs each of individuals 2 and 4
    // Individual 2 is untyped at locus 1, so that locus takes the mean 13/6, and locus 2 adds 0
    // because both are 12.
    EXPECT_DOUBLE_EQ(terms.Distance(0, 1), 13.0 / 6); // locus 1 interpolated, 12 vs 12
    EXPECT_DOUBLE_EQ(terms.Distance(0, 3), 1 + 2.0);  // 11 vs 13, locus 2 interpolated
}

// All 120 arrangements of the five positions, the identity among them, as
// the replicates: the p-values and the envelope of every class.
TEST(AutocorrelationWorkedExample, CompleteEnumerationOfThePermutations) {
    const struct {
        bool missing;
        std::vector<double> upper, lower;
    } sets[] = {
        {false, {0.9008, 0.1736, 0.7025}, {0.2066, 0.8512, 0.5041}},
        {true, {0.6033, 0.2893, 0.8017}, {0.5041, 0.7355, 0.3058}},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.missing ? "interpolated" : "complete");
        const Workspace ws = set.missing ? WorkedExampleWithMissing() : WorkedExample();
        const AutocorrelationTerms terms = BuiltTerms(ws);
        // Individual i is placed at position at[i] while its covariances stay its own. The class
        // is chosen from the new distance, with 1.5 and 3 included in the lower class. r for a
        // class is the sum of 2 c_ij over the sum of c_ii + c_jj.
        const auto classValues = [&](const std::vector<std::uint32_t>& at) {
            std::vector<double> numerator(3, 0.0), denominator(3, 0.0);
            for (std::size_t i = 0; i < 5; ++i) {
                for (std::size_t j = i + 1; j < 5; ++j) {
                    const double d = std::hypot(ws.Data.PosX[at[i]] - ws.Data.PosX[at[j]],
                                                ws.Data.PosY[at[i]] - ws.Data.PosY[at[j]]);
                    const std::size_t k = d <= 1.5 ? 0 : d <= 3 ? 1 : 2;
                    numerator[k] += 2 * terms.Covariance(i, j);
                    denominator[k] += terms.Covariance(i, i) + terms.Covariance(j, j);
                }
            }
            std::vector<double> r(3);
            for (std::size_t k = 0; k < 3; ++k)
                r[k] = numerator[k] / denominator[k];
            return r;
        };
        // The vector starts sorted, so the do-while loop first records the identity and then every
        // other order: 5! = 120 replicates.
        std::vector<std::uint32_t> at = {0, 1, 2, 3, 4};
        const std::vector<double> observed = classValues(at);
        std::vector<std::vector<double>> replicates(3);
        do {
            const std::vector<double> r = classValues(at);
            for (std::size_t k = 0; k < 3; ++k)
                replicates[k].push_back(r[k]);
        } while (std::next_permutation(at.begin(), at.end()));
        for (std::size_t k = 0; k < 3; ++k) {
            double above = 0, below = 0;
            for (double r : replicates[k]) {
                // The 1e-9 slack lets replicates that equal the observed value only up to rounding
                // count as ties. Each count over the 120 replicates is raised by one and divided
                // by 121.
                above += r >= observed[k] - 1e-9;
                below += r <= observed[k] + 1e-9;
            }
            // 5e-5 is half a unit in the fourth decimal of the expected p-values.
            EXPECT_NEAR((above + 1) / 121, set.upper[k], 5e-5) << "class " << k + 1;
            EXPECT_NEAR((below + 1) / 121, set.lower[k], 5e-5) << "class " << k + 1;
        }
        if (!set.missing) {
            // The envelope x(3), x(118) of the 120 values.
            const double envelope[3][2] = {
                {-0.428571, 0.107143}, {-0.382979, -0.086957}, {-0.75, 0.444444}};
            for (std::size_t k = 0; k < 3; ++k) {
                // After an ascending sort, the zero-based indices 2 and 117 are the 3rd and 118th
                // of the 120 values.
                std::sort(replicates[k].begin(), replicates[k].end());
                EXPECT_NEAR(replicates[k][2], envelope[k][0], kPrinted) << "class " << k + 1;
                EXPECT_NEAR(replicates[k][117], envelope[k][1], kPrinted) << "class " << k + 1;
            }
        }
    }
}

// Properties of any data: rows of C sum to 0 and D = c_ii + c_jj - 2 c_ij;
// |r| <= 1 in every class and every permutation; one class holding every
// pair gives E = -1/(n - 1); the engine equals the straightforward loop bit
// for bit with missing loci as well.
TEST(Autocorrelation, PropertiesOnRandomData) {
    const struct {
        int samples;
        double ploidy;
        bool missing;
        std::uint64_t seed;
    } cases[] = {{12, 2, false, 3}, {17, 2, true, 5}, {9, 1, true, 8}, {25, 2, true, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE("samples " + std::to_string(c.samples));
        Workspace ws =
            testing::MakeWorkspace({SampleDataKind::Multilocus, c.samples, false, c.seed});
        // Selects r, the same option number the worked example is built with.
        ws.Options.AnalysisOption = 10;
        ws.Options.Ploidy = c.ploidy;
        // Row 1 loses an allele at locus 1, row 2 at locus 2, and row 4 is untyped at every locus.
        // The chained assignment sets both alleles. Every case has at least 9 samples, so these
        // rows exist.
        if (c.missing) {
            ws.Data.Allele1(1, 0) = -1;
            ws.Data.Allele2(2, 1) = -1;
            for (std::size_t l = 0; l < ws.Data.Allele1.cols; ++l)
                ws.Data.Allele1(4, l) = ws.Data.Allele2(4, l) = -1; // untyped everywhere
        }
        const AutocorrelationTerms terms = BuiltTerms(ws);
        const std::size_t n = static_cast<std::size_t>(c.samples);
        // The loop includes i == j, where the distance must be 0 = 2 c_ii - 2 c_ii.
        for (std::size_t i = 0; i < n; ++i) {
            double row = 0;
            for (std::size_t j = 0; j < n; ++j) {
                row += terms.Covariance(i, j);
                EXPECT_NEAR(terms.Distance(i, j),
                            terms.Covariance(i, i) + terms.Covariance(j, j) -
                                2 * terms.Covariance(i, j),
                            1e-12);
            }
            EXPECT_NEAR(row, 0, 1e-12) << "row " << i + 1;
        }

        const RunOutcome outcome = RunR(ws, 2);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
        const Results& r = outcome.results;
        for (std::size_t k = 0; k < r.Observed.size(); ++k) {
            EXPECT_LE(std::fabs(r.Observed[k]), 1 + 1e-12);
            // PermStats has one row per permutation and one column per class, so the bound is
            // checked on every replicate as well as on the observed values.
            for (std::size_t p = 0; p < r.PermStats.rows; ++p)
                EXPECT_LE(std::fabs(r.PermStats(p, k)), 1 + 1e-12);
        }
        const literal::LiteralResult expected = literal::RunLiteralAnalysis(ws, 1);
        // Exact equality with the plain loop means the engine's sums must add the same terms in
        // the same order.
        EXPECT_EQ(r.Observed, expected.observed);
        EXPECT_EQ(r.ReferenceValue, expected.reference);

        // A single class with an upper limit of 1e9 holds every pair. Because rows of C sum to
        // zero, the numerator over all pairs is -sum c_ii and the denominator is (n - 1) sum c_ii,
        // so r = -1/(n - 1); for 12 samples that is -1/11.
        Workspace oneClass = ws;
        oneClass.Settings.Scheme.Kind = ClassSchemeKind::Limits;
        oneClass.Settings.Scheme.Boundary = BoundaryRule::Upper;
        oneClass.Settings.Scheme.Limits = {1e9};
        oneClass.Settings.ClassCount = 1;
        const RunOutcome all = RunR(oneClass);
        ASSERT_EQ(all.status, RunStatus::Finished) << all.message;
        EXPECT_NEAR(all.results.Observed[0], -1.0 / (c.samples - 1), 1e-12);
    }
}

TEST(Autocorrelation, TwoIndividualsAreRefusedIdenticalOnesHaveNoValue) {
    Workspace two = WorkedExample();
    // The count, the positions and both allele tables are all cut to two individuals so they stay
    // consistent and only the size check can refuse the run.
    two.Data.SampleCount = 2;
    two.Data.PosX.resize(2);
    two.Data.PosY.resize(2);
    two.Data.Allele1 = Table<double>(2, 2, 1.0);
    two.Data.Allele2 = Table<double>(2, 2, 2.0);
    const RunOutcome refused = RunR(two);
    EXPECT_NE(refused.status, RunStatus::Finished);
    EXPECT_NE(refused.message.find("at least 3 individuals needed"), std::string::npos)
        << refused.message;

    Workspace same = WorkedExample();
    // Every individual is 1/2 at every locus, so all covariances are zero and every class
    // denominator is 0. The run still finishes with permutations requested, flags each class as
    // having no value and puts the variation warning first.
    same.Data.Allele1 = Table<double>(5, 2, 1.0);
    same.Data.Allele2 = Table<double>(5, 2, 2.0);
    same.Settings.NoPermutation = 0;
    same.Settings.PermutationCount = 20;
    const RunOutcome outcome = RunR(same);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    EXPECT_EQ(outcome.results.NoValue, (std::vector<std::uint8_t>{1, 1, 1}));
    ASSERT_FALSE(outcome.warnings.empty());
    EXPECT_NE(outcome.warnings[0].find("No genetic variation"), std::string::npos);
}

} // namespace
} // namespace tolmara

namespace tolmara {
namespace {

// The pair bootstrap of the worked example: the distinct resamples, the
// class of one pair at [r, r], limits within the extremes a class can
// reach, and the same bits with 1 and 3 threads.
TEST(AutocorrelationBootstrap, WorkedExampleAndThreads) {
    Workspace ws = WorkedExample();
    ws.Options.Bootstraps = 999;
    const RunOutcome one = RunR(ws, 1);
    const RunOutcome three = RunR(ws, 3);
    ASSERT_EQ(one.status, RunStatus::Finished) << one.message;
    ASSERT_EQ(three.status, RunStatus::Finished) << three.message;
    const AutocorrelationResults& r = one.results.Autocorrelation;
    EXPECT_EQ(r.Bootstraps, 999);
    // A class of m pairs resampled with replacement has C(2m - 1, m) distinct resamples: C(5, 3) =
    // 10 for 3 pairs, C(11, 6) = 462 for 6 and 1 for the single pair.
    EXPECT_EQ(r.DistinctResamples, (std::vector<double>{10, 462, 1}));
    EXPECT_EQ(r.BootUsed, (std::vector<int>{999, 999, 999}));
    // The third class holds one pair, so every resample repeats it and both limits equal the
    // observed r.
    ASSERT_TRUE(r.BootLower[2] && r.BootUpper[2]);
    EXPECT_EQ(*r.BootLower[2], one.results.Observed[2]);
    EXPECT_EQ(*r.BootUpper[2], one.results.Observed[2]);
    ASSERT_TRUE(r.BootLower[0] && r.BootUpper[0]);
    EXPECT_GE(*r.BootLower[0], -0.75 - 1e-12);
    EXPECT_LE(*r.BootUpper[0], 4.0 / 9 + 1e-12);
    EXPECT_LT(*r.BootLower[0], *r.BootUpper[0]);
    // Bootstrap limits from 1 and 3 threads must match exactly.
    EXPECT_EQ(r.BootLower, three.results.Autocorrelation.BootLower);
    EXPECT_EQ(r.BootUpper, three.results.Autocorrelation.BootUpper);

    // The corrected form shifts the interval with r.
    ws.Options.CorrectedR = true;
    const RunOutcome corrected = RunR(ws, 2);
    ASSERT_EQ(corrected.status, RunStatus::Finished) << corrected.message;
    for (std::size_t k = 0; k < 3; ++k) {
        // 0.25 is 1/(n - 1) for n = 5, the same shift the corrected form gives r.
        EXPECT_NEAR(*corrected.results.Autocorrelation.BootLower[k], *r.BootLower[k] + 0.25, 1e-12);
    }
}

TEST(AutocorrelationBootstrap, SameBitsWithOneAndThreeThreadsOnLargerData) {
    Workspace ws = testing::MakeWorkspace({SampleDataKind::Multilocus, 60, true, 21});
    ws.Options.AnalysisOption = 10;
    ws.Options.Bootstraps = 199;
    const RunOutcome one = RunR(ws, 1);
    const RunOutcome three = RunR(ws, 3);
    ASSERT_EQ(one.status, RunStatus::Finished) << one.message;
    EXPECT_EQ(one.results.Autocorrelation.BootLower, three.results.Autocorrelation.BootLower);
    EXPECT_EQ(one.results.Autocorrelation.BootUpper, three.results.Autocorrelation.BootUpper);
    // The permutation replicates must also be identical across thread counts, not only the
    // bootstrap limits.
    EXPECT_EQ(one.results.PermStats.cells, three.results.PermStats.cells);
    // Without the bootstrap nothing of it is filled.
    ws.Options.Bootstraps = 0;
    const RunOutcome none = RunR(ws, 1);
    // With zero bootstraps the limit vectors stay empty, and the observed r is the same as in the
    // bootstrapped run.
    EXPECT_TRUE(none.results.Autocorrelation.BootLower.empty());
    EXPECT_EQ(none.results.Observed, one.results.Observed);
}

} // namespace
} // namespace tolmara
