// The kinship sums from the SNP planes equal those of the per-locus terms of
// the same genotypes as alleles REF 1 and ALT 2, pair by pair, with and
// without missing calls, diploid and haploid, and over several words of
// SNPs and tiles of samples.

#include "analyses/SnpKinshipPairs.h"
#include "analyses/KinshipTerms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tolmara::testing {
namespace {

struct PlanesCase {
    const char* name;
    KinshipEstimator estimator;
    bool haploid;
    double missingRate;
};

class SnpKinshipSums : public ::testing::TestWithParam<PlanesCase> {};

TEST_P(SnpKinshipSums, EqualTheTermsOfTheAlleles) {
    const PlanesCase& c = GetParam();
    const std::size_t n = 37, snps = 203;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(0, 1);
    SnpMatrix matrix(n, snps);
    DataSetFields alleles;
    alleles.SampleCount = static_cast<int>(n);
    alleles.LocusNames.assign(snps, "snp");
    alleles.Allele1 = Table<double>(n, snps, -1.0);
    alleles.Allele2 = Table<double>(n, snps, -1.0);
    for (std::size_t l = 0; l < snps; ++l) {
        // Every tenth SNP monomorphic (REF or ALT), the others of any frequency.
        const double p = l % 10 == 0 ? (l % 20 == 0 ? 0.0 : 1.0) : uniform(random);
        for (std::size_t i = 0; i < n; ++i) {
            const int dosage = (uniform(random) < p) + (uniform(random) < p);
            const bool missing = uniform(random) < c.missingRate;
            matrix.Set(i, l, missing ? kMissingDosage : dosage);
            if (!missing) {
                alleles.Allele1(i, l) = dosage == 2 ? 2 : 1;
                alleles.Allele2(i, l) = dosage == 0 ? 1 : 2;
            }
        }
    }
    // Sample 5 untyped everywhere: its pairs have no value.
    for (std::size_t l = 0; l < snps; ++l) {
        matrix.Set(5, l, kMissingDosage);
        alleles.Allele1(5, l) = alleles.Allele2(5, l) = -1;
    }
    std::vector<std::size_t> loci;
    for (std::size_t l = 0; l < snps; ++l) {
        if (l % 7 != 3)
            loci.push_back(l);
    }
    const KinshipTerms terms(alleles, loci, c.haploid, c.estimator);
    SnpKinshipPairs planes(matrix, loci, c.haploid, c.estimator);
    EXPECT_EQ(planes.UsedLoci(), terms.UsedLoci());
    EXPECT_EQ(planes.MonomorphicLoci(), terms.MonomorphicLoci());
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(planes.Prepare(PairOrder::UpperRows, 2, cancel));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            double num = 0, wt = 0, expectedNum = 0, expectedWt = 0;
            const bool any = planes.PairSums(i, j, num, wt);
            ASSERT_EQ(any, terms.PairSums(i, j, expectedNum, expectedWt)) << i << " " << j;
            if (!any)
                continue;
            // The sums to rounding at the scale of their terms, the ratio
            // to 1e-12.
            EXPECT_NEAR(num, expectedNum,
                        1e-12 * std::max({1.0, std::fabs(expectedNum), expectedWt}))
                << i << " " << j;
            EXPECT_NEAR(wt, expectedWt, 1e-12 * expectedWt) << i << " " << j;
            EXPECT_NEAR(num / wt, expectedNum / expectedWt, 1e-12) << i << " " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Estimators, SnpKinshipSums,
    ::testing::Values(PlanesCase{"Loiselle", KinshipEstimator::Loiselle, false, 0.0},
                      PlanesCase{"LoiselleMissing", KinshipEstimator::Loiselle, false, 0.1},
                      PlanesCase{"LoiselleHaploidMissing", KinshipEstimator::Loiselle, true, 0.1},
                      PlanesCase{"Ritland", KinshipEstimator::Ritland, false, 0.0},
                      PlanesCase{"RitlandMissing", KinshipEstimator::Ritland, false, 0.1},
                      PlanesCase{"RitlandHaploidMissing", KinshipEstimator::Ritland, true, 0.1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tolmara::testing
