// The kinship coefficients of Loiselle and Ritland: the worked example of
// five diploids at two loci with every intermediate value, the same data
// with missing and incomplete genotypes, the exact mean over all pairs of
// complete one-locus data, and the loci that are left out.

#include "analyses/KinshipTerms.h"
#include "analyses/RunDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tolmara {
namespace {

constexpr double kPrinted = 5e-7; // the example's values have six decimals

// Five diploids, two loci; class limits 1.5, 3 and 4 (upper rule).
Workspace WorkedExample(double option) {
    Workspace ws;
    DataSetFields& d = ws.Data;
    d.DataKind = SampleDataKind::Multilocus;
    d.DataSetName = "worked example";
    d.SampleCount = 5;
    d.LocusCount = 2;
    d.LocusNames = {"L1", "L2"};
    d.LocusSelected = {1, 1};
    d.PosX = {0, 1, 1, 3, 3};
    d.PosY = {0, 0, 1, 0, 2};
    const double genotypes[5][4] = {
        {1, 1, 1, 2}, {1, 2, 1, 2}, {2, 2, 3, 3}, {1, 3, 2, 3}, {2, 3, 1, 1}};
    d.Allele1 = Table<double>(5, 2);
    d.Allele2 = Table<double>(5, 2);
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t l = 0; l < 2; ++l) {
            d.Allele1(i, l) = genotypes[i][2 * l];
            d.Allele2(i, l) = genotypes[i][2 * l + 1];
        }
    }
    GeneralSettings& s = ws.Settings;
    s.CoordKind = 1;
    s.Scheme.Kind = ClassSchemeKind::Limits;
    s.Scheme.Boundary = BoundaryRule::Upper;
    s.Scheme.Limits = {1.5, 3.0, 4.0};
    s.ClassCount = 3;
    s.NoPermutation = 1;
    s.AlphaPct = 5;
    ws.Options.AnalysisOption = option;
    ws.Options.Ploidy = 2;
    return ws;
}

// Individual 2 is "1/-1" at locus 1, individual 4 untyped at locus 2.
Workspace WorkedExampleWithMissing(double option) {
    Workspace ws = WorkedExample(option);
    ws.Data.Allele2(1, 0) = -1;
    ws.Data.Allele1(3, 1) = -1;
    ws.Data.Allele2(3, 1) = -1;
    return ws;
}

RunOutcome RunKinship(const Workspace& ws) {
    RunControl control;
    RunRequest request;
    request.seed = 1;
    return RunAnalysis(ws, request, control);
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                double tolerance, const char* what) {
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

TEST(Kinship, ReferenceFrequenciesAndSmallSampleTerms) {
    const FrequencyCase cases[] = {
        {"complete locus 1", false, 0, {0.4, 0.4, 0.2}, 0.64, 0.64 / 9},
        {"complete locus 2", false, 1, {0.4, 0.3, 0.3}, 0.66, 0.66 / 9},
        {"missing locus 1", true, 0, {0.5, 0.3, 0.2}, 0.62, 0.0775},
        {"missing locus 2", true, 1, {0.5, 0.25, 0.25}, 0.625, 0.625 / 7},
    };
    for (const FrequencyCase& c : cases) {
        const Workspace ws = c.missing ? WorkedExampleWithMissing(6) : WorkedExample(6);
        const KinshipTerms terms(ws.Data, {0, 1}, false, KinshipEstimator::Loiselle);
        ASSERT_EQ(terms.UsedLoci().size(), 2u) << c.name;
        ExpectNear(terms.Frequencies(c.locus), c.frequencies, 1e-15, c.name);
        EXPECT_NEAR(terms.Weight(c.locus), c.diversity, 1e-15) << c.name;
        EXPECT_NEAR(terms.BiasTerm(c.locus), c.bias, 1e-15) << c.name;
    }
}

struct PairCase {
    std::size_t i, j; // 1-based as in the example
    double loiselle[2];
    double loiselleF;
    double ritland[2];
    double ritlandF;
};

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
    const Workspace ws = WorkedExample(6);
    const KinshipTerms loiselle(ws.Data, {0, 1}, false, KinshipEstimator::Loiselle);
    const KinshipTerms ritland(ws.Data, {0, 1}, false, KinshipEstimator::Ritland);
    for (const PairCase& c : cases) {
        const auto check = [&](const KinshipTerms& terms, const double* nums, double f,
                               double weight) {
            int loci = 0;
            terms.ForEachLocusTerm(c.i - 1, c.j - 1, [&](std::size_t q, double num, double wt) {
                EXPECT_NEAR(num, nums[q], kPrinted) << c.i << "-" << c.j << " locus " << q + 1;
                if (terms.Estimator() == KinshipEstimator::Ritland)
                    EXPECT_EQ(wt, weight);
                ++loci;
            });
            EXPECT_EQ(loci, 2);
            double numerator = 0, sum = 0;
            ASSERT_TRUE(terms.PairSums(c.i - 1, c.j - 1, numerator, sum));
            EXPECT_NEAR(numerator / sum, f, kPrinted) << c.i << "-" << c.j;
        };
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

TEST(Kinship, ClassMeansAndReferenceLine) {
    const ClassMeanCase cases[] = {
        {"Loiselle", 6, false, {-0.094017, 0.021368, -0.081197}, -0.023504},
        {"Ritland", 7, false, {-0.170139, -0.100694, -0.187500}, -0.130208},
        {"Loiselle, missing", 6, true, {-0.089596, 0.024045, -0.163224}, NAN},
        {"Ritland, missing", 7, true, {-0.208333, -0.118056, -0.250000}, NAN},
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
        if (!std::isnan(c.reference))
            EXPECT_NEAR(r.ReferenceValue, c.reference, kPrinted) << c.name;
    }
    // Pairs with individual 4 use locus 1 only: F_14 = 0.1075 / 0.62.
    const Workspace ws = WorkedExampleWithMissing(6);
    const KinshipTerms terms(ws.Data, {0, 1}, false, KinshipEstimator::Loiselle);
    double numerator = 0, weight = 0;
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
        const double ho = heterozygotes / n;
        const double expected = -(1 - ho / (2 * terms.Weight(0))) / (n - 1) + 1.0 / (2 * n - 1);
        EXPECT_NEAR(sum / pairs, expected, 1e-12) << n;
    }
}

TEST(Kinship, MonomorphicLociAreLeftOutAndNamed) {
    for (double option : {6.0, 7.0}) {
        Workspace ws = WorkedExample(option);
        const Results without = RunKinship(ws).results;
        // A third locus where every individual is 4/4.
        DataSetFields& d = ws.Data;
        d.LocusCount = 3;
        d.LocusNames.push_back("FIX");
        d.LocusSelected.push_back(1);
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
    for (double option : {6.0, 7.0}) {
        Workspace haploid = WorkedExample(option);
        haploid.Options.Ploidy = 1;
        Workspace halves = WorkedExample(option);
        for (std::size_t i = 0; i < 5; ++i) {
            for (std::size_t l = 0; l < 2; ++l) {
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
    Workspace ws = WorkedExample(6);
    for (std::size_t l = 0; l < 2; ++l)
        ws.Data.Allele1(2, l) = ws.Data.Allele2(2, l) = -1; // individual 3 untyped
    const RunOutcome outcome = RunKinship(ws);
    ASSERT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    EXPECT_EQ(outcome.results.LeftOutPairs, 4);
    EXPECT_EQ(outcome.results.PairsPerClass, (std::vector<double>{3, 6, 1}));
}

} // namespace
} // namespace tolmara
