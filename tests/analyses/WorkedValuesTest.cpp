// Worked values of the measures, the confidence ranks and the shuffle.

#include "analyses/GenotypeMeasures.h"
#include "analyses/RunDriver.h"
#include "permutation/ConfidenceLimits.h"
#include "permutation/ShufflePositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tolmara {
namespace {

// Two individuals at one selected locus, the first at (0, 0) and the second at (3, 4).
DataSetFields TwoGenotypes(double a1, double a2, double b1, double b2) {
    DataSetFields d;
    d.DataKind = SampleDataKind::Multilocus;
    d.SampleCount = 2;
    d.LocusCount = 1;
    d.LocusNames = {"PGI-B"};
    d.LocusSelected = {1};
    d.PosX = {0, 3};
    d.PosY = {0, 4};
    d.Allele1 = Table<double>(2, 1);
    d.Allele2 = Table<double>(2, 1);
    // Comma operators only sequence the four assignments.
    d.Allele1(0, 0) = a1, d.Allele2(0, 0) = a2, d.Allele1(1, 0) = b1, d.Allele2(1, 0) = b2;
    return d;
}

// One worked case: two genotypes with the expected distance and the expected count of shared
// alleles.
struct GenotypePair {
    double a1, a2, b1, b2;
    double gregorius;
    int shared;
};

TEST(GenotypeMeasures, GregoriusDistanceAndSharedAllelesOfOneLocus) {
    // Expected distances are 0, 0.5 or 1, exact in binary, so EXPECT_EQ can compare them without
    // tolerance.
    const GenotypePair cases[] = {
        {1, 2, 2, 1, 0, 2},   // AB / BA
        {1, 1, 1, 2, 0.5, 1}, // AA / AB
        {1, 2, 3, 4, 1, 0},   // AB / CD
        {1, 2, 1, 3, 0.5, 1}, // AB / AC
        {1, 2, 2, 2, 0.5, 1}, // AB / BB
        {1, 1, 2, 2, 1, 0},   // AA / BB
        {1, 1, 1, 1, 0, 2},   // AA / AA
    };
    for (const GenotypePair& c : cases) {
        const DataSetFields d = TwoGenotypes(c.a1, c.a2, c.b1, c.b2);
        int usable = 0;
        // The locus list {0} selects the only locus, and usable reports through its reference how
        // many loci both individuals had typed.
        EXPECT_EQ(GenotypeDistance(d, {0}, 0, 1, usable), c.gregorius)
            << c.a1 << c.a2 << c.b1 << c.b2;
        EXPECT_EQ(usable, 1);
        EXPECT_EQ(SharedAlleleCount(d, 0, 1, 0), c.shared) << c.a1 << c.a2 << c.b1 << c.b2;
    }
    const DataSetFields missing = TwoGenotypes(-1, 2, 1, 2);
    // usable starts at 1 so the test shows the call overwrites it with 0 when one allele is -1.
    int usable = 1;
    GenotypeDistance(missing, {0}, 0, 1, usable);
    EXPECT_EQ(usable, 0);
    EXPECT_EQ(SharedAlleleCount(TwoGenotypes(-1, -1, -1, -1), 0, 1, 0), 2); // shared like any code
}

// One distance class of size 1000, without permutations, so for these small coordinates every pair
// falls in class 0. The option argument becomes AnalysisOption and picks the measure.
Workspace OneClassWorkspace(DataSetFields data, double option) {
    Workspace ws;
    ws.Data = std::move(data);
    ws.Settings.CoordKind = 1;
    ws.Settings.ClassCount = 1;
    ws.Settings.ClassSize = 1000;
    ws.Settings.NoPermutation = 1;
    ws.Options.AnalysisOption = option;
    ws.Options.Ploidy = 2;
    ws.Options.MinAlleleFreq = 0.05;
    ws.Options.MaxAllelesPerLocus = 20;
    return ws;
}

// Seed 1 keeps runs repeatable. A failed status is reported, but the results are still returned so
// later checks run.
Results RunOnce(const Workspace& ws) {
    RunControl control;
    RunRequest request;
    request.seed = 1;
    RunOutcome outcome = RunAnalysis(ws, request, control);
    EXPECT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    return outcome.results;
}

TEST(AllelesInCommon, PloidyWeights) {
    struct Case {
        double a1, a2, b1, b2, ploidy, expected;
    } cases[] = {
        {1, 2, 2, 1, 2, 2},                                         // AB / BA diploid
        {1, 1, 1, 2, 2, 1}, {1, 1, 1, 2, 1, 1},                     // AA / AB
        {1, 1, 1, 1, 1, 1},                                         // AA / AA haploid
        {3, 3, 3, 3, 1, 1}, {3, 3, 4, 4, 1, 0}, {3, 0, 4, 0, 1, 1}, // haplotypes, fillers
    };
    for (const Case& c : cases) {
        // Only one pair exists, so the single class's observed value and the reference value both
        // equal that pair's weight.
        Workspace ws = OneClassWorkspace(TwoGenotypes(c.a1, c.a2, c.b1, c.b2), 5);
        ws.Options.Ploidy = c.ploidy;
        const Results r = RunOnce(ws);
        EXPECT_EQ(r.Observed[0], c.expected);
        EXPECT_EQ(r.ReferenceValue, c.expected);
    }
}

// Four individuals at three loci, -1 for a missing allele; D is typed
// nowhere. Compared, the missing code counts like an allele; skipped, each
// pair's mean runs over the loci typed in both (A-B: L1 only, shared 2; A-C:
// L1 and L2, shared 0; B-C: L1, shared 0) and the pairs with D are left out.
TEST(AllelesInCommon, MissingAllelesComparedOrSkipped) {
    DataSetFields d;
    d.DataKind = SampleDataKind::Multilocus;
    d.SampleCount = 4;
    d.LocusCount = 3;
    d.LocusNames = {"L1", "L2", "L3"};
    d.LocusSelected = {1, 1, 1};
    d.PosX = {0, 1, 2, 3};
    d.PosY = {0, 0, 0, 0};
    const double genotypes[4][3][2] = {
        {{1, 2}, {1, 1}, {-1, -1}},
        {{1, 2}, {-1, 2}, {-1, -1}},
        {{3, 3}, {2, 2}, {1, 1}},
        {{-1, -1}, {-1, -1}, {-1, -1}},
    };
    d.Allele1 = Table<double>(4, 3);
    d.Allele2 = Table<double>(4, 3);
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t l = 0; l < 3; ++l) {
            d.Allele1(i, l) = genotypes[i][l][0];
            d.Allele2(i, l) = genotypes[i][l][1];
        }
    }
    Workspace ws = OneClassWorkspace(d, 5);
    // The weights add up to 4 + 0 + 1 + 2 + 3 + 0 = 10, and 6 pairs times 3 loci gives the 18 in
    // the divisor.
    const Results compared = RunOnce(ws);
    // Weights over the three loci: A-B 4, A-C 0, B-C 1, A-D 2 and B-D 3 (the
    // missing codes match), C-D 0.
    EXPECT_DOUBLE_EQ(compared.Observed[0], 10.0 / 18);
    EXPECT_EQ(compared.LeftOutPairs, 0);

    ws.Options.SkipUntypedLoci = true;
    const Results skipped = RunOnce(ws);
    // The per-pair means are 2/1, 0/2 and 0/1, so the average over the three kept pairs is 2/3.
    // The class still counts all 6 pairs, while the 3 pairs with D are reported as left out.
    EXPECT_EQ(skipped.Observed[0], 2.0 / 3);
    EXPECT_EQ(skipped.ReferenceValue, 2.0 / 3);
    EXPECT_EQ(skipped.PairsPerClass[0], 6);
    EXPECT_EQ(skipped.LeftOutPairs, 3);
}

// The frequency table holds 2 populations, 1 locus and as many slots as the first vector has
// values; the cells are the first population's values followed by the second's.
DataSetFields TwoPopulations(std::vector<double> first, std::vector<double> second) {
    DataSetFields d;
    d.DataKind = SampleDataKind::Allel;
    d.SampleCount = 2;
    d.LocusCount = 1;
    d.LocusNames = {"GOT_B"};
    d.LocusSelected = {1};
    d.PosX = {0, 3};
    d.PosY = {0, 4};
    d.AlleleCount = {int(first.size())};
    d.AlleleFreq = {2, 1, first.size(), {}};
    d.AlleleFreq.cells = first;
    d.AlleleFreq.cells.insert(d.AlleleFreq.cells.end(), second.begin(), second.end());
    return d;
}

TEST(FrequencyMeasures, WorkedPairOfPopulations) {
    // Between {0.5, 0.5, 0} and {1, 0, 0}, options 1 and 3 give 0.5 and option 2 gives 0.5 ln 2.
    const DataSetFields d = TwoPopulations({0.5, 0.5, 0}, {1, 0, 0});
    EXPECT_DOUBLE_EQ(RunOnce(OneClassWorkspace(d, 1)).Observed[0], 0.5);
    EXPECT_DOUBLE_EQ(RunOnce(OneClassWorkspace(d, 2)).Observed[0], 0.5 * std::log(2.0));
    EXPECT_DOUBLE_EQ(RunOnce(OneClassWorkspace(d, 3)).Observed[0], 0.5);
    const DataSetFields same = TwoPopulations({0.3, 0.7, 0}, {0.3, 0.7, 0});
    // Identical populations should score 0, but rounding can leave a trace, hence the tolerance of
    // 1e-15.
    EXPECT_NEAR(RunOnce(OneClassWorkspace(same, 3)).Observed[0], 0, 1e-15);
    EXPECT_NEAR(RunOnce(OneClassWorkspace(same, 2)).Observed[0], 0, 1e-15);
    const DataSetFields fixed = TwoPopulations({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(RunOnce(OneClassWorkspace(fixed, 3)).Observed[0], 1);
    EXPECT_EQ(RunOnce(OneClassWorkspace(fixed, 1)).Observed[0], 1);
}

// Six genotypes give 15 pairs, all in the one class. Option 2 must land on its reference value,
// -1/(6 - 1) = -0.2, and option 3 on 1.
TEST(Correlograms, OneClassHoldingEveryPairGivesTheReferenceValue) {
    DataSetFields d = TwoGenotypes(1, 2, 2, 2);
    d.SampleCount = 6;
    d.PosX = {0, 1, 2, 3, 4, 5.5};
    d.PosY = {0, 0.5, 0, 0.5, 0, 0.5};
    d.Allele1 = Table<double>(6, 1);
    d.Allele2 = Table<double>(6, 1);
    const double alleles[6][2] = {{1, 2}, {2, 2}, {1, 3}, {3, 3}, {2, 3}, {1, 1}};
    for (int i = 0; i < 6; ++i)
        d.Allele1(i, 0) = alleles[i][0], d.Allele2(i, 0) = alleles[i][1];
    const Results moran = RunOnce(OneClassWorkspace(d, 2));
    EXPECT_NEAR(moran.Observed[0], moran.ReferenceValue, 1e-12);
    EXPECT_DOUBLE_EQ(moran.ReferenceValue, -1.0 / 5);
    const Results geary = RunOnce(OneClassWorkspace(d, 3));
    EXPECT_NEAR(geary.Observed[0], 1, 1e-12);
}

// Genotypes AA, AB, B- (one typed copy) and -- (none): the shares of A are
// 1, 0.5, 0 and the mean of those three, 0.5; of B 0, 0.5, 1 and 0.5. The
// deviations from the frequencies (0.5 each) are +-0.5, 0, -+0.5, 0, so Z = 1;
// the Moran terms add to -0.5 over the six pairs (one pair, AA with B-, has
// a term), the Geary squared differences to 4.
TEST(Correlograms, MissingAllelesFilledWithTheLocusMeanShare) {
    // TwoGenotypes only supplies the single-locus setup; the count, positions and allele tables
    // are replaced for four individuals.
    DataSetFields d = TwoGenotypes(1, 1, 1, 2);
    d.SampleCount = 4;
    d.PosX = {0, 1, 2, 3};
    d.PosY = {0, 0, 0, 0};
    d.Allele1 = Table<double>(4, 1);
    d.Allele2 = Table<double>(4, 1);
    const double alleles[4][2] = {{1, 1}, {1, 2}, {2, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i)
        d.Allele1(i, 0) = alleles[i][0], d.Allele2(i, 0) = alleles[i][1];
    for (const double option : {2.0, 3.0}) {
        Workspace ws = OneClassWorkspace(d, option);
        RunControl control;
        RunRequest request;
        request.seed = 1;
        // The first run has no fill option, so it must refuse and name LeaveOutLociOrFillMean as
        // the way out.
        const RunOutcome refused = RunAnalysis(ws, request, control);
        EXPECT_EQ(refused.status, RunStatus::Refused);
        EXPECT_EQ(refused.wayOut, WayOut::LeaveOutLociOrFillMean);
        ws.Options.FillMissingWithMean = true;
        const Results filled = RunOnce(ws);
        // Option 2 expects -0.5 scaled by 4 individuals over 6 pairs, that is -1/3. Option 3
        // expects 4 times (4 - 1) over 6 pairs times 2, that is 1.
        EXPECT_DOUBLE_EQ(filled.Observed[0], option == 2 ? -0.5 * 4 / 6 : 4.0 * 3 / (6 * 2));
        // The two filled genotypes are B- and --.
        EXPECT_EQ(filled.FilledGenotypes, 2);
    }
}

TEST(BandMeasures, NoBandPresent) {
    DataSetFields d;
    d.DataKind = SampleDataKind::RAPD;
    d.SampleCount = 2;
    d.TraitCount = 3;
    d.TraitNames = {"Frag 1", "Frag 2", "Frag 3"};
    d.LocusSelected = {1, 1, 1};
    d.PosX = {0, 3};
    d.PosY = {0, 4};
    d.TraitValues = Table<double>(2, 3, 0.0);
    d.TraitValues(0, 1) = 2; // not exactly 1: absent
    // With every value other than exactly 1 counting as absent, option 2 gives 0, while option 1
    // gives 1 against a reference of 0.
    EXPECT_EQ(RunOnce(OneClassWorkspace(d, 2)).Observed[0], 0);
    const Results sharing = RunOnce(OneClassWorkspace(d, 1));
    EXPECT_EQ(sharing.Observed[0], 1);
    EXPECT_EQ(sharing.ReferenceValue, 0);
}

TEST(ConfidenceLimits, RanksOfTheLimits) {
    struct Case {
        int permutations;
        double alphaPct;
        int lowerRank; // 0 = no rank passes, the limit stays 0
        int upperRank;
    } cases[] = {{1000, 5, 25, 975}, {999, 5, 24, 974}, {100, 5, 2, 97}, {1000, 1, 5, 995},
                 {100, 1, 0, 99},    {1, 5, 0, 0},      {100, 0, 0, 100}};
    for (const Case& c : cases) {
        // Value p is permutations - p + 10, so after an ascending sort the value at 1-based rank k
        // is k + 10, and each expected limit is its rank plus 10. For 1000 permutations at 5 %,
        // the limits are ranks 25 and 975.
        Table<double> stats(c.permutations, 1);
        // Values p + 10 in descending order, so the sort matters.
        for (int p = 0; p < c.permutations; ++p)
            stats(p, 0) = c.permutations - p + 10;
        std::vector<double> lower, upper;
        ComputeConfidenceLimits(stats, c.alphaPct, lower, upper);
        EXPECT_EQ(lower[0], c.lowerRank ? c.lowerRank + 10 : 0)
            << c.permutations << " " << c.alphaPct;
        EXPECT_EQ(upper[0], c.upperRank ? c.upperRank + 10 : 0)
            << c.permutations << " " << c.alphaPct;
    }
}

TEST(Significance, SharesBelowTheObservedValue) {
    Table<double> stats(4, 2);
    const double values[4][2] = {{1, 5}, {2, 5}, {3, 5}, {4, 5}};
    for (int p = 0; p < 4; ++p)
        stats(p, 0) = values[p][0], stats(p, 1) = values[p][1];
    std::vector<double> above, below;
    // Observed values 3 and 5. above gets the share of permuted values strictly below the observed
    // one: 1 and 2 of 4 give 0.5, and none for 5. below gets the share at or above: 3 and 4 give
    // 0.5, and four ties give 1.
    ComputeSignificance(stats, {3, 5}, above, below);
    EXPECT_EQ(above, (std::vector<double>{0.5, 0}));
    EXPECT_EQ(below, (std::vector<double>{0.5, 1}));
}

TEST(ShufflePositions, EveryPermutationOfThreeEquallyLikely) {
    std::map<std::vector<std::uint32_t>, int> seen;
    const int draws = 60000;
    for (int p = 1; p <= draws; ++p)
        ++seen[PermutationOfRun(99, p, 3)];
    ASSERT_EQ(seen.size(), 6u);
    // Binomial(60000, 1/6): sd about 91; allow 5 sd.
    for (const auto& [order, count] : seen)
        EXPECT_NEAR(count, draws / 6.0, 460);
    // Positions travel whole and each is used once.
    std::vector<std::uint32_t> order = PermutationOfRun(5, 1, 50);
    // After sorting, the order must be exactly 0 to 49, with no index lost or repeated.
    std::sort(order.begin(), order.end());
    for (std::uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    // A single position can only map to itself.
    EXPECT_EQ(PermutationOfRun(5, 1, 1), std::vector<std::uint32_t>{0});
}

} // namespace
} // namespace tolmara
