// The kinship coefficients of Loiselle and Ritland: the worked example of
// five diploids at two loci with every intermediate value, the same data
// with missing and incomplete genotypes, the exact mean over all pairs of
// complete one-locus data, and the loci that are left out.

#include "RelatednessWorkedExample.h"

#include "analyses/KinshipTerms.h"
#include "analyses/RunDriver.h"
#include "inference/Jackknife.h"
#include "output/RunInference.h"
#include "permutation/ShufflePositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tolmara {
namespace {

// Values pass when they round to the example's six printed decimals.
constexpr double kPrinted = 5e-7; // the example's values have six decimals

Workspace WorkedExample(double option) {
    return test::RelatednessWorkedExample(option);
}

// Individual 2 is "1/-1" at locus 1, individual 4 untyped at locus 2.
Workspace WorkedExampleWithMissing(double option) {
    Workspace ws = WorkedExample(option);
    // Row 1 is individual 2 and column 0 is locus 1; row 3 is individual 4 and column 1 is locus
    // 2.
    ws.Data.Allele2(1, 0) = -1;
    ws.Data.Allele1(3, 1) = -1;
    ws.Data.Allele2(3, 1) = -1;
    return ws;
}

// Seed 1 is fixed, so repeated runs of one workspace compare exactly.
RunOutcome RunKinship(const Workspace& ws) {
    RunControl control;
    RunRequest request;
    request.seed = 1;
    return RunAnalysis(ws, request, control);
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                double tolerance, const char* what) {
    // ASSERT stops the helper on a size mismatch before any element is read.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << what << " [" << k << "]";
}

struct FrequencyCase {
    const char* name;
    bool missing;
    std::size_t locus;
    std::vector<double> frequencies;
    double diversity;
    double bias;
};

// The diversity is 1 − Σp². At locus 1 this is 1 − (0.16 + 0.16 + 0.04) = 0.64, and with missing
// data 1 − (0.25 + 0.09 + 0.04) = 0.62. For complete data the bias term is the diversity over 9 =
// 2·5 − 1. With missing data the divisors are 8 and 7; at locus 2, individual 4 is untyped and 2·4
// − 1 = 7.
TEST(Kinship, ReferenceFrequenciesAndSmallSampleTerms) {
    const FrequencyCase cases[] = {
        {"complete locus 1", false, 0, {0.4, 0.4, 0.2}, 0.64, 0.64 / 9},
        {"complete locus 2", false, 1, {0.4, 0.3, 0.3}, 0.66, 0.66 / 9},
        {"missing locus 1", true, 0, {0.5, 0.3, 0.2}, 0.62, 0.0775},
        {"missing locus 2", true, 1, {0.5, 0.25, 0.25}, 0.625, 0.625 / 7},
    };
    for (const FrequencyCase& c : cases) {
        const Workspace ws = c.missing ? WorkedExampleWithMissing(8) : WorkedExample(8);
        const KinshipTerms terms(ws.Data, {0, 1}, false, KinshipEstimator::Loiselle);
        ASSERT_EQ(terms.UsedLoci().size(), 2u) << c.name;
        ExpectNear(terms.Frequencies(c.locus), c.frequencies, 1e-15, c.name);
        EXPECT_NEAR(terms.Weight(c.locus), c.diversity, 1e-15) << c.name;
        EXPECT_NEAR(terms.BiasTerm(c.locus), c.bias, 1e-15) << c.name;
    }
}

// The per-locus numerators and the pair value, once per estimator.
struct PairCase {
    std::size_t i, j; // 1-based as in the example
    double loiselle[2];
    double loiselleF;
    double ritland[2];
    double ritlandF;
};

// A pair value is Σ numerators / Σ weights over the two loci. For Loiselle and pair 1-2 this is
// (0.131111 + 0.213333) / (0.64 + 0.66) = 0.264957. For Ritland each locus weighs 2, so it is
// (0.25 + 0.458333) / 4 = 0.177083.
TEST(Kinship, PerLocusTermsAndPairValuesOfTheWorkedExample) {
    const PairCase cases[] = {
        {1, 2, {0.131111, 0.213333}, 0.264957, {0.25, 0.458333}, 0.177083},
        {1, 3, {-0.368889, -0.236667}, -0.465812, {-1, -1}, -0.5},
        {2, 3, {0.131111, -0.236667}, -0.081197, {0.25, -1}, -0.1875},
        {1, 4, {0.231111, 0.013333}, 0.188034, {0.25, -0.166667}, 0.020833},
        {2, 4, {-0.018889, 0.013333}, -0.004274, {-0.375, -0.166667}, -0.135417},
        {2, 5, {-0.018889, 0.163333}, 0.111111, {-0.375, 0.25}, -0.03125},
        {3, 4, {-0.268889, 0.313333}, 0.034188, {-1, 0.666667}, -0.083333},
        {3, 5, {0.231111, -0.286667}, -0.042735, {0.25, -1}, -0.1875},
        {4, 5, {0.081111, -0.286667}, -0.158120, {0.25, -1}, -0.1875},
        {1, 5, {-0.268889, 0.163333}, -0.081197, {-1, 0.25}, -0.1875},
    };
    const Workspace ws = WorkedExample(8);
    const KinshipTerms loiselle(ws.Data, {0, 1}, false, KinshipEstimator::Loiselle);
    const KinshipTerms ritland(ws.Data, {0, 1}, false, KinshipEstimator::Ritland);
    for (const PairCase& c : cases) {
        const auto check = [&](const KinshipTerms& terms, const double* nums, double f,
                               double weight) {
            int loci = 0;
            // Indices are 0-based here. The callback gets the locus, its numerator and its weight.
            terms.ForEachLocusTerm(c.i - 1, c.j - 1, [&](std::size_t q, double num, double wt) {
                EXPECT_NEAR(num, nums[q], kPrinted) << c.i << "-" << c.j << " locus " << q + 1;
                if (terms.Estimator() == KinshipEstimator::Ritland) {
                    EXPECT_EQ(wt, weight);
                }
                ++loci;
            });
            EXPECT_EQ(loci, 2);
            double numerator = 0, sum = 0;
            ASSERT_TRUE(terms.PairSums(c.i - 1, c.j - 1, numerator, sum));
            EXPECT_NEAR(numerator / sum, f, kPrinted) << c.i << "-" << c.j;
        };
        // The Loiselle weight is not compared, since 0 is passed only to fill the argument.
        check(loiselle, c.loiselle, c.loiselleF, 0);
        check(ritland, c.ritland, c.ritlandF, 2);
    }
}

struct ClassMeanCase {
    const char* name;
    double option;
    bool missing;
    std::vector<double> means;
    double reference;
};

// Class 1 holds pairs 1-2, 1-3 and 2-3: (0.264957 − 0.465812 − 0.081197) / 3 = −0.094017. The
// reference line is the mean of all ten Loiselle pair values, −0.235045 / 10 = −0.023504.
TEST(Kinship, ClassMeansAndReferenceLine) {
    const ClassMeanCase cases[] = {
        {"Loiselle", 8, false, {-0.094017, 0.021368, -0.081197}, -0.023504},
        {"Ritland", 9, false, {-0.170139, -0.100694, -0.187500}, -0.130208},
        {"Loiselle, missing", 8, true, {-0.089596, 0.024045, -0.163224}, NAN},
        {"Ritland, missing", 9, true, {-0.208333, -0.118056, -0.250000}, NAN},
    };
    for (const ClassMeanCase& c : cases) {
        const Workspace ws =
            c.missing ? WorkedExampleWithMissing(c.option) : WorkedExample(c.option);
        const RunOutcome outcome = RunKinship(ws);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << c.name << ": " << outcome.message;
        const Results& r = outcome.results;
        EXPECT_EQ(r.PairsPerClass, (std::vector<double>{3, 6, 1})) << c.name;
        ExpectNear(r.Observed, c.means, kPrinted, c.name);
        EXPECT_EQ(r.LeftOutPairs, 0) << c.name;
        // The reference is not checked for the missing-data cases.
        if (!std::isnan(c.reference)) {
            EXPECT_NEAR(r.ReferenceValue, c.reference, kPrinted) << c.name;
        }
    }
    // Pairs with individual 4 use locus 1 only: F_14 = 0.1075 / 0.62.
    const Workspace ws = WorkedExampleWithMissing(8);
    const KinshipTerms terms(ws.Data, {0, 1}, false, KinshipEstimator::Loiselle);
    double numerator = 0, weight = 0;
    // Pairs with individual 4 use locus 1 only, so the sum of weights is locus 1's missing-data
    // diversity, 0.62, found in the frequency test.
    ASSERT_TRUE(terms.PairSums(0, 3, numerator, weight));
    EXPECT_NEAR(numerator / weight, 0.173387, kPrinted);
    EXPECT_NEAR(weight, 0.62, 1e-15);
}

// For complete diploid data at one locus, the mean over all pairs is
// -(1 - Ho/(2D))/(n - 1) + 1/(2n - 1); a wrong small-sample term fails it.
TEST(Kinship, MeanOverAllPairsOfCompleteOneLocusData) {
    for (int n : {7, 40, 151}) {
        std::mt19937_64 random(static_cast<std::uint64_t>(n));
        std::uniform_int_distribution<int> allele(1, 5);
        DataSetFields d;
        d.DataKind = SampleDataKind::Multilocus;
        d.SampleCount = n;
        d.LocusCount = 1;
        d.LocusNames = {"L"};
        d.LocusSelected = {1};
        d.Allele1 = Table<double>(static_cast<std::size_t>(n), 1);
        d.Allele2 = Table<double>(static_cast<std::size_t>(n), 1);
        double heterozygotes = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            d.Allele1(i, 0) = allele(random);
            // A draw of 5 copies the first allele, making the individual homozygous; otherwise a
            // second draw picks the other allele, which may also match.
            d.Allele2(i, 0) = allele(random) == 5 ? d.Allele1(i, 0) : allele(random);
            heterozygotes += d.Allele1(i, 0) != d.Allele2(i, 0);
        }
        const KinshipTerms terms(d, {0}, false, KinshipEstimator::Loiselle);
        double sum = 0, pairs = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            for (std::size_t j = i + 1; j < static_cast<std::size_t>(n); ++j) {
                double numerator = 0, weight = 0;
                ASSERT_TRUE(terms.PairSums(i, j, numerator, weight));
                sum += numerator / weight;
                pairs += 1;
            }
        }
        // Ho is the share of heterozygous individuals, and Weight(0) is the diversity D in the
        // formula.
        const double ho = heterozygotes / n;
        const double expected = -(1 - ho / (2 * terms.Weight(0))) / (n - 1) + 1.0 / (2 * n - 1);
        EXPECT_NEAR(sum / pairs, expected, 1e-12) << n;
    }
}

TEST(Kinship, MonomorphicLociAreLeftOutAndNamed) {
    for (double option : {8.0, 9.0}) {
        Workspace ws = WorkedExample(option);
        // Results taken before the third locus is added; the run with it must match them bit for
        // bit.
        const Results without = RunKinship(ws).results;
        // A third locus where every individual is 4/4.
        DataSetFields& d = ws.Data;
        d.LocusCount = 3;
        d.LocusNames.push_back("FIX");
        d.LocusSelected.push_back(1);
        // The tables are rebuilt with a third column, the two original loci copied into it.
        Table<double> a1(5, 3), a2(5, 3);
        for (std::size_t i = 0; i < 5; ++i) {
            for (std::size_t l = 0; l < 2; ++l)
                a1(i, l) = d.Allele1(i, l), a2(i, l) = d.Allele2(i, l);
            a1(i, 2) = a2(i, 2) = 4;
        }
        d.Allele1 = a1;
        d.Allele2 = a2;
        const RunOutcome with = RunKinship(ws);
        ASSERT_EQ(with.status, RunStatus::Finished) << with.message;
        EXPECT_EQ(with.results.Observed, without.Observed);
        const std::string named = "Locus 3 (FIX) is monomorphic in the sample: not used for the "
                                  "kinship coefficients.";
        EXPECT_NE(std::find(with.warnings.begin(), with.warnings.end(), named),
                  with.warnings.end());
        // Nothing varies: refused with the reason.
        d.LocusSelected = {0, 0, 1};
        const RunOutcome none = RunKinship(ws);
        EXPECT_EQ(none.status, RunStatus::Refused);
        EXPECT_NE(none.message.find("no polymorphic locus"), std::string::npos) << none.message;
    }
}

// Haploid data read the first allele only, whatever fills the second: the
// same as diploid data whose second copy is missing.
TEST(Kinship, HaploidReadsTheFirstAlleleOnly) {
    for (double option : {8.0, 9.0}) {
        Workspace haploid = WorkedExample(option);
        haploid.Options.Ploidy = 1;
        Workspace halves = WorkedExample(option);
        for (std::size_t i = 0; i < 5; ++i) {
            for (std::size_t l = 0; l < 2; ++l) {
                // The haploid run must ignore the 99s. The diploid run with each second copy at -1
                // must give identical results.
                haploid.Data.Allele2(i, l) = 99;
                halves.Data.Allele2(i, l) = -1;
            }
        }
        const RunOutcome a = RunKinship(haploid), b = RunKinship(halves);
        ASSERT_EQ(a.status, RunStatus::Finished) << a.message;
        EXPECT_EQ(a.results.Observed, b.results.Observed);
        EXPECT_EQ(a.results.ReferenceValue, b.results.ReferenceValue);
    }
}

TEST(Kinship, PairsWithoutACommonTypedLocusAreLeftOut) {
    Workspace ws = WorkedExample(8);
    for (std::size_t l = 0; l < 2; ++l)
        ws.Data.Allele1(2, l) = ws.Data.Allele2(2, l) = -1; // individual 3 untyped
    const RunOutcome outcome = RunKinship(ws);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    // Individual 3 is left out against each of the other four, giving 4 pairs. The class counts
    // stay {3, 6, 1}, so left-out pairs still count in their classes.
    EXPECT_EQ(outcome.results.LeftOutPairs, 4);
    EXPECT_EQ(outcome.results.PairsPerClass, (std::vector<double>{3, 6, 1}));
}

// The slope b, intercept a, r², the class 1 mean F1 and Sp for each case.
struct FsgsCase {
    const char* name;
    double option;
    bool missing;
    double b, a, r2, f1, sp;
};

// Sp is −b / (1 − F1): −0.055365 / 1.094017 = −0.050607 for Loiselle. F1 equals the class 1 means
// of the class-mean test. The missing-data cases leave a and r² unchecked, and Ritland with
// missing data checks Sp only through the formula.
TEST(KinshipSummary, SlopeF1AndSpOfTheWorkedExample) {
    const FsgsCase cases[] = {
        {"Loiselle", 8, false, 0.055365, -0.060948, 0.014351, -0.094017, -0.050607},
        {"Ritland", 9, false, 0.008926, -0.136245, 0.000495, -0.170139, -0.007628},
        {"Loiselle, missing", 8, true, -0.037352, NAN, NAN, -0.089596, 0.034280},
        {"Ritland, missing", 9, true, -0.037919, NAN, NAN, -0.208333, NAN},
    };
    for (const FsgsCase& c : cases) {
        const Workspace ws =
            c.missing ? WorkedExampleWithMissing(c.option) : WorkedExample(c.option);
        const RunOutcome outcome = RunKinship(ws);
        ASSERT_EQ(outcome.status, RunStatus::Finished) << c.name << ": " << outcome.message;
        const FsgsResults& f = outcome.results.Fsgs;
        ASSERT_TRUE(f.Run && f.B && f.F1 && f.Sp) << c.name;
        EXPECT_NEAR(*f.B, c.b, kPrinted) << c.name;
        EXPECT_NEAR(*f.F1, c.f1, kPrinted) << c.name;
        if (!std::isnan(c.sp)) {
            EXPECT_NEAR(*f.Sp, c.sp, kPrinted) << c.name;
        }
        EXPECT_NEAR(*f.Sp, -*f.B / (1 - *f.F1), 1e-15) << c.name;
        if (!std::isnan(c.a)) {
            EXPECT_NEAR(*f.A, c.a, kPrinted) << c.name;
            EXPECT_NEAR(*f.R2, c.r2, kPrinted) << c.name;
        }
        EXPECT_EQ(f.RegressionPairs, 10) << c.name;
        EXPECT_EQ(f.PairsAtZero, 0) << c.name;
        EXPECT_EQ(f.PairsUsed, (std::vector<double>{3, 6, 1})) << c.name;
        EXPECT_EQ(f.Estimator, c.option == 8 ? "Loiselle (Nason)" : "Ritland") << c.name;
    }
}

// The straightforward fit: pairs with a value at a distance in (0, inf) or
// within [low, high], b of the pairwise values on ln distance.
std::optional<double> DirectSlope(const DataSetFields& d, const std::vector<std::uint32_t>& at,
                                  double option, double low, double high) {
    const KinshipTerms terms(d, {0, 1}, false,
                             option == 8 ? KinshipEstimator::Loiselle : KinshipEstimator::Ritland);
    std::vector<double> x, y;
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = i + 1; j < 5; ++j) {
            double numerator = 0, weight = 0;
            if (!terms.PairSums(i, j, numerator, weight))
                continue;
            const double distance =
                std::hypot(d.PosX[at[i]] - d.PosX[at[j]], d.PosY[at[i]] - d.PosY[at[j]]);
            // This rejects distance 0 and NaN, as well as distances outside [low, high].
            if (!(distance > 0) || distance < low || distance > high)
                continue;
            x.push_back(std::log(distance));
            y.push_back(numerator / weight);
        }
    }
    // Fewer than two points give no slope.
    if (x.size() < 2)
        return std::nullopt;
    double mx = 0, my = 0;
    for (std::size_t k = 0; k < x.size(); ++k)
        mx += x[k] / static_cast<double>(x.size()), my += y[k] / static_cast<double>(x.size());
    double sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < x.size(); ++k)
        sxx += (x[k] - mx) * (x[k] - mx), sxy += (x[k] - mx) * (y[k] - my);
    // Points all at one distance leave sxx at zero and give no slope.
    if (!(sxx > 1e-12))
        return std::nullopt;
    return sxy / sxx;
}

// All 120 arrangements of the five positions, the identity among them, as
// the replicates: the p-values of b and of class 1 of the worked example.
TEST(KinshipSummary, CompleteEnumerationOfTheWorkedExample) {
    const Workspace ws = WorkedExample(8);
    const KinshipTerms terms(ws.Data, {0, 1}, false, KinshipEstimator::Loiselle);
    // Class 1 is distance ≤ 1.5 under the upper rule, computed from the permuted positions.
    const auto classOneMean = [&](const std::vector<std::uint32_t>& at) {
        double sum = 0, pairs = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            for (std::size_t j = i + 1; j < 5; ++j) {
                const double d = std::hypot(ws.Data.PosX[at[i]] - ws.Data.PosX[at[j]],
                                            ws.Data.PosY[at[i]] - ws.Data.PosY[at[j]]);
                double numerator = 0, weight = 0;
                if (d <= 1.5 && terms.PairSums(i, j, numerator, weight))
                    sum += numerator / weight, pairs += 1;
            }
        }
        return sum / pairs;
    };
    // Starting sorted lets next_permutation visit all 5! = 120 arrangements, the identity first.
    std::vector<std::uint32_t> at = {0, 1, 2, 3, 4};
    const double b = *DirectSlope(ws.Data, at, 8, 0, INFINITY);
    const double f1 = classOneMean(at);
    double bAbove = 0, bBelow = 0, fAbove = 0, fBelow = 0, replicates = 0;
    do {
        const double permutedB = *DirectSlope(ws.Data, at, 8, 0, INFINITY);
        const double permutedF1 = classOneMean(at);
        // The tolerance counts near-ties on both sides, so the identity adds to both the upper and
        // the lower count.
        bAbove += permutedB >= b - 1e-9;
        bBelow += permutedB <= b + 1e-9;
        fAbove += permutedF1 >= f1 - 1e-9;
        fBelow += permutedF1 <= f1 + 1e-9;
        replicates += 1;
    } while (std::next_permutation(at.begin(), at.end()));
    ASSERT_EQ(replicates, 120);
    const struct {
        const char* name;
        double count;
        double p;
    } cases[] = {{"b p_upper", bAbove, 0.3967},
                 {"b p_lower", bBelow, 0.6198},
                 {"F(1) p_upper", fAbove, 0.9008},
                 {"F(1) p_lower", fBelow, 0.2066}};
    for (const auto& c : cases)
        EXPECT_NEAR((c.count + 1) / 121, c.p, 5e-5) << c.name;
}

// Every permutation's b and Sp equal the fit on the permuted positions,
// whether the engine sums the cross products (alone or with a Mantel test
// on ln distance) or the summary takes them itself (beside a Mantel test on
// distance), and within a regression range.
TEST(KinshipSummary, PermutedSlopeAndSpEqualTheFitOnPermutedPositions) {
    struct RangeCase {
        const char* name;
        bool mantel, mantelLog;
        std::optional<std::pair<double, double>> range;
    } cases[] = {
        {"alone", false, false, std::nullopt},
        {"beside Mantel on ln distance", true, true, std::nullopt},
        {"beside Mantel on distance", true, false, std::nullopt},
        {"range 1.2 to 3", false, false, std::pair<double, double>{1.2, 3.0}},
    };
    for (double option : {8.0, 9.0}) {
        for (const RangeCase& c : cases) {
            Workspace ws = WorkedExampleWithMissing(option);
            // Zero turns permutations on, here 60 of them.
            ws.Settings.NoPermutation = 0;
            ws.Settings.PermutationCount = 60;
            ws.Settings.Inference.MantelTest = c.mantel;
            ws.Settings.Inference.MantelLogDistance = c.mantelLog;
            ws.Settings.Inference.RegressionRange = c.range;
            const RunOutcome outcome = RunKinship(ws);
            ASSERT_EQ(outcome.status, RunStatus::Finished) << c.name << ": " << outcome.message;
            const Results& r = outcome.results;
            const FsgsResults& f = r.Fsgs;
            // PermutedB stays in run order, which is what lets entry p be set against
            // PermutationOfRun(seed, p + 1).
            ASSERT_EQ(f.PermutedB.size(), 60u) << c.name;
            const double low = c.range ? c.range->first : 0;
            const double high = c.range ? c.range->second : INFINITY;
            ASSERT_TRUE(f.B.has_value()) << c.name;
            // The identity arrangement gives the observed b.
            EXPECT_NEAR(*f.B, *DirectSlope(ws.Data, {0, 1, 2, 3, 4}, option, low, high), 1e-12)
                << c.name;
            std::size_t above = 0, below = 0, tied = 0;
            for (int p = 0; p < 60; ++p) {
                const std::vector<std::uint32_t> at = PermutationOfRun(r.Seed, p + 1, 5);
                const std::optional<double> b = DirectSlope(ws.Data, at, option, low, high);
                // NaN in PermutedB marks a permutation with no slope, and the fit must have none
                // there either.
                ASSERT_EQ(b.has_value(), !std::isnan(f.PermutedB[p])) << c.name << " " << p;
                if (!b)
                    continue;
                EXPECT_NEAR(f.PermutedB[p], *b, 1e-12) << c.name << " permutation " << p;
                const double tolerance = 1e-9;
                above += *b > *f.B + tolerance;
                below += *b < *f.B - tolerance;
                tied += std::fabs(*b - *f.B) <= tolerance;
            }
            const RunInference inference = InferFromResults(r, Correction::Holm);
            ASSERT_TRUE(inference.fsgsB.has_value()) << c.name;
            // Only permutations with a slope count, plus one for the observed b. For example, 20
            // above, 5 tied and 30 below give an upper p of 26/56.
            const double outOf = static_cast<double>(above + below + tied + 1);
            EXPECT_DOUBLE_EQ(inference.fsgsB->upper, (above + tied + 1) / outOf) << c.name;
            EXPECT_DOUBLE_EQ(inference.fsgsB->lower, (below + tied + 1) / outOf) << c.name;
        }
    }
}

// The errors of F1, b and Sp from the runs without each locus, by the
// jackknife's formula; two loci are too few.
TEST(KinshipSummary, JackknifeOverThePolymorphicLoci) {
    Workspace two = WorkedExample(8);
    two.Settings.Inference.JackknifeOverLoci = true;
    // Two polymorphic loci: the run finishes, but no jackknife errors are given.
    const RunOutcome few = RunKinship(two);
    ASSERT_EQ(few.status, RunStatus::Finished) << few.message;
    EXPECT_EQ(few.results.Jackknife.Note, "n/a (fewer than 3 informative loci)");
    EXPECT_FALSE(few.results.Jackknife.BSE.has_value());

    // Three polymorphic loci and a monomorphic one, which is no jackknife unit.
    Workspace ws = WorkedExample(8);
    DataSetFields& d = ws.Data;
    const double third[5][2] = {{1, 2}, {2, 2}, {1, 1}, {1, 2}, {2, 3}};
    d.LocusCount = 4;
    d.LocusNames = {"L1", "L2", "L3", "FIX"};
    d.LocusSelected = {1, 1, 1, 1};
    Table<double> a1(5, 4), a2(5, 4);
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t l = 0; l < 2; ++l)
            a1(i, l) = d.Allele1(i, l), a2(i, l) = d.Allele2(i, l);
        a1(i, 2) = third[i][0], a2(i, 2) = third[i][1];
        // Every individual is 7/7 at the fourth locus, so it is not a jackknife unit and the count
        // stays 3.
        a1(i, 3) = a2(i, 3) = 7;
    }
    d.Allele1 = a1;
    d.Allele2 = a2;
    ws.Settings.Inference.JackknifeOverLoci = true;
    const RunOutcome outcome = RunKinship(ws);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    const FsgsResults& f = outcome.results.Fsgs;
    const JackknifeResults& j = outcome.results.Jackknife;
    EXPECT_EQ(j.Loci, 3);
    std::vector<std::optional<double>> f1, b, sp;
    for (std::size_t l = 0; l < 3; ++l) {
        // One rerun per polymorphic locus with that locus deselected and the jackknife off.
        Workspace without = ws;
        without.Settings.Inference.JackknifeOverLoci = false;
        without.Data.LocusSelected[l] = 0;
        const RunOutcome run = RunKinship(without);
        ASSERT_EQ(run.status, RunStatus::Finished) << run.message;
        f1.push_back(run.results.Fsgs.F1);
        b.push_back(run.results.Fsgs.B);
        sp.push_back(run.results.Fsgs.Sp);
    }
    // Each standard error must equal JackknifeOverLoci applied to the full estimate and the three
    // leave-one-out estimates.
    const std::pair<std::optional<double>, std::optional<double>> checks[] = {
        {j.F1SE, JackknifeOverLoci(*f.F1, f1).standardError},
        {j.BSE, JackknifeOverLoci(*f.B, b).standardError},
        {j.SpSE, JackknifeOverLoci(*f.Sp, sp).standardError},
    };
    for (const auto& [actual, expected] : checks) {
        ASSERT_TRUE(actual.has_value() && expected.has_value());
        EXPECT_NEAR(*actual, *expected, 1e-12);
    }
}

TEST(KinshipSummary, UndefinedParts) {
    // Class 1 holds no pair: F1 and Sp are n/a, b is still fitted.
    Workspace ws = WorkedExample(8);
    // A first limit of 0.5 leaves class 1 empty as long as no pair lies within 0.5.
    ws.Settings.Scheme.Limits = {0.5, 1.5, 3.0, 4.0};
    ws.Settings.ClassCount = 4;
    const FsgsResults empty = RunKinship(ws).results.Fsgs;
    EXPECT_TRUE(empty.B.has_value());
    EXPECT_FALSE(empty.F1.has_value());
    EXPECT_FALSE(empty.Sp.has_value());
    EXPECT_NE(empty.Note.find("class 1"), std::string::npos) << empty.Note;
    // A range holding one pair: no slope.
    ws = WorkedExample(8);
    // With one pair in the range there are fewer than two points, so there is no slope and no Sp.
    ws.Settings.Inference.RegressionRange = std::pair<double, double>{3.5, 4.0};
    const FsgsResults one = RunKinship(ws).results.Fsgs;
    EXPECT_EQ(one.RegressionPairs, 1);
    EXPECT_FALSE(one.B.has_value());
    EXPECT_FALSE(one.Sp.has_value());
    // Coincident individuals: their pair is counted at distance 0 and left
    // out of the fit only.
    ws = WorkedExample(8);
    // The pair of coincident individuals is counted at distance 0 and kept out of the fit, which
    // leaves 9 of the 10 pairs.
    ws.Data.PosX[1] = 0;
    const FsgsResults zero = RunKinship(ws).results.Fsgs;
    EXPECT_EQ(zero.PairsAtZero, 1);
    EXPECT_EQ(zero.RegressionPairs, 9);
}

} // namespace
} // namespace tolmara
