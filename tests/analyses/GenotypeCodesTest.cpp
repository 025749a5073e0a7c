// The recoded genotype pair rules against the straightforward ones, bit for
// bit, on every pair of a set of genotypes built to hit each case: every
// pattern of equal and unequal alleles, missing alleles on either side
// (pairwise deletion), codes that are equal as numbers but written apart
// (0 and -0), fractional and large codes, and a locus left unselected.

#include "analyses/Analyses.h"
#include "analyses/GenotypeMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace tolmara {
namespace {

// Genotypes of one locus: each returned pair is one individual's alleles.
std::vector<std::pair<double, double>> LocusCases() {
    const double codes[] = {1, 2, 3, -1, 0, 2.5};
    std::vector<std::pair<double, double>> cases;
    for (double a : codes)
        for (double b : codes)
            cases.emplace_back(a, b);
    cases.emplace_back(-0.0, 0.0);
    cases.emplace_back(1e300, -1);
    return cases;
}

// N individuals at `loci` loci: the first locus runs through every case
// against every other (so all two-genotype patterns occur), the others are
// drawn from the cases at random; the last locus is not selected.
DataSetFields Genotypes(int loci, unsigned seed) {
    const auto cases = LocusCases();
    const int n = static_cast<int>(cases.size());
    DataSetFields d;
    d.DataKind = SampleDataKind::Multilocus;
    d.SampleCount = n;
    d.LocusCount = loci;
    d.LocusSelected.assign(loci, 1);
    d.LocusSelected.back() = 0;
    d.LocusNames.assign(loci, "locus");
    d.PosX.assign(n, 0);
    d.PosY.assign(n, 0);
    d.Allele1 = Table<double>(n, loci);
    d.Allele2 = Table<double>(n, loci);
    std::mt19937 random(seed);
    for (int i = 0; i < n; ++i) {
        for (int l = 0; l < loci; ++l) {
            const auto& genotype = l == 0 ? cases[i] : cases[random() % cases.size()];
            d.Allele1(i, l) = genotype.first;
            d.Allele2(i, l) = genotype.second;
        }
    }
    return d;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectRulesAgree(const DataSetFields& data) {
    std::vector<std::size_t> loci;
    for (int l = 0; l < data.LocusCount; ++l) {
        if (data.LocusSelected[l])
            loci.push_back(static_cast<std::size_t>(l));
    }
    AnalysisOptions options;
    options.AnalysisOption = 1;
    const auto gregorius = MakeAnalysis(data, options);
    options.AnalysisOption = 5;
    options.Ploidy = 2;
    const auto diploid = MakeAnalysis(data, options);
    options.Ploidy = 1;
    const auto haploid = MakeAnalysis(data, options);
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            int usable = 0;
            const double distance = GenotypeDistance(data, loci, i, j, usable);
            double first = 0, second = 0;
            gregorius->PairValue(i, j, first, second);
            ASSERT_TRUE(SameBits(first, distance)) << i << " " << j << ": " << first;
            ASSERT_EQ(second, usable > 0 ? 1 : 0) << i << " " << j;
            double diploidWeight = 0, haploidWeight = 0;
            for (std::size_t l : loci) {
                const int shared = SharedAlleleCount(data, i, j, l);
                diploidWeight += shared;
                haploidWeight += shared == 2 ? 1 : shared;
            }
            diploid->PairValue(i, j, first, second);
            ASSERT_TRUE(SameBits(first, diploidWeight)) << i << " " << j;
            haploid->PairValue(i, j, first, second);
            ASSERT_TRUE(SameBits(first, haploidWeight)) << i << " " << j;
        }
    }
}

TEST(GenotypeCodes, PairValuesEqualTheStraightforwardRules) {
    ExpectRulesAgree(Genotypes(2, 1));  // one selected locus: every pattern on its own
    ExpectRulesAgree(Genotypes(11, 2)); // ten selected loci, missing ones among them
    ExpectRulesAgree(Genotypes(40, 3));
}

TEST(GenotypeCodes, CodeThatIsNotANumberFallsBackToTheStraightforwardRules) {
    DataSetFields data = Genotypes(4, 4);
    data.Allele1(3, 1) = std::numeric_limits<double>::quiet_NaN();
    data.Allele2(7, 2) = std::numeric_limits<double>::quiet_NaN();
    ExpectRulesAgree(data);
}

} // namespace
} // namespace tolmara
