// SNP data read from a VCF gives the numbers of the same genotypes written as
// a multilocus genotype file (REF = allele 1, ALT = allele 2, missing = -1):
// Gregorius, alleles in common and Geary's c bit for bit, Moran's I and the
// kinship coefficients (with their summary) within 1e-12
// relative. The VCFs use every kind of call, and enough samples and
// SNPs for several tiles and words.

#include "analyses/RunDriver.h"
#include "input/Loaders.h"
#include "input/VcfReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <unistd.h>

namespace tolmara::testing {
namespace {

namespace fs = std::filesystem;

// Calls of a biallelic record and how a multilocus file writes them.
struct CallCase {
    const char* gt;
    const char* alleles;
};
constexpr CallCase kCalls[] = {
    {"0/0", "1 1"}, {"0/1", "1 2"},   {"1/1", "2 2"}, {"./.", "-1 -1"},
    {"0|1", "1 2"}, {"1|0", "2 1"},   {".", "-1 -1"}, {"0", "1 1"},
    {"1", "2 2"},   {"./1", "-1 -1"}, {"1|1", "2 2"}, {"0|0", "1 1"},
};
constexpr std::size_t kTypedCalls = 3; // the first ones are typed diploid calls

struct SnpFiles {
    std::string vcfText;
    std::string nativeText;
    std::vector<VcfSample> samples;
};

// N samples on a small grid (many pairs exactly on class limits), L SNPs,
// with records the reader skips in between: multiallelic (with a 1/2 call),
// an indel and one without GT.
SnpFiles MakeFiles(int n, int snps, bool withMissing, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    SnpFiles files;
    std::ostringstream vcf;
    vcf << "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
           "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
           "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
           "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int i = 0; i < n; ++i) {
        const std::string id = "s" + std::to_string(i + 1);
        vcf << '\t' << id;
        files.samples.push_back({id, "", double(random() % 6), double(random() % 6)});
    }
    vcf << '\n';
    std::vector<std::vector<std::string>> alleles(n);
    std::vector<std::string> names;
    const std::size_t choices = withMissing ? std::size(kCalls) : kTypedCalls;
    for (int l = 0; l < snps; ++l) {
        const int position = 100 + 10 * l;
        if (l % 17 == 3) {
            vcf << "chr1\t" << position - 5 << "\tmulti\tA\tC,G\t.\tPASS\t.\tGT";
            for (int i = 0; i < n; ++i)
                vcf << (i % 2 ? "\t1/2" : "\t0/1");
            vcf << "\nchr1\t" << position - 4 << "\tindel\tA\tAT\t.\tPASS\t.\tGT";
            for (int i = 0; i < n; ++i)
                vcf << "\t0/1";
            vcf << "\nchr1\t" << position - 3 << "\tnogt\tA\tT\t.\tPASS\t.\tDP";
            for (int i = 0; i < n; ++i)
                vcf << "\t7";
            vcf << '\n';
        }
        names.push_back("snp" + std::to_string(l + 1));
        vcf << "chr1\t" << position << '\t' << names.back() << "\tA\tG\t.\tPASS\t.\tGT";
        for (int i = 0; i < n; ++i) {
            const CallCase& call = kCalls[random() % choices];
            vcf << '\t' << call.gt;
            alleles[i].push_back(call.alleles);
        }
        vcf << '\n';
    }
    files.vcfText = vcf.str();

    std::ostringstream native;
    native << "SNPs\n" << n << '\n' << snps << '\n';
    for (const std::string& name : names)
        native << name << '\n';
    for (int i = 0; i < n; ++i) {
        native << i + 1 << ' ' << files.samples[i].x << ' ' << files.samples[i].y;
        for (const std::string& pair : alleles[i])
            native << ' ' << pair;
        native << '\n';
    }
    files.nativeText = native.str();
    return files;
}

Workspace WithSettings(DataSetFields data) {
    Workspace ws;
    ws.Data = std::move(data);
    ws.Settings.CoordKind = 1;
    ws.Settings.PermutationCount = 30;
    ws.Settings.AlphaPct = 5;
    ws.Settings.ClassCount = 5;
    ws.Settings.ClassSize = 1;
    ws.Options.MinAlleleFreq = 0.05;
    ws.Options.MaxAllelesPerLocus = 20;
    ws.Options.Ploidy = 2;
    ws.Flags.DataLoaded = 1;
    return ws;
}

Results RunSeeded(const Workspace& ws, int threads) {
    RunControl control;
    RunRequest request;
    request.seed = 2024;
    request.threads = threads;
    RunOutcome outcome = RunAnalysis(ws, request, control);
    EXPECT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    return std::move(outcome.results);
}

// Within 1e-12 relative to the larger value, or to `floor` when that is
// larger (kinship values near 0 compare within 1e-12 absolute).
void ExpectClose(const std::vector<double>& snp, const std::vector<double>& native,
                 const char* what, double floor = 0) {
    ASSERT_EQ(snp.size(), native.size()) << what;
    for (std::size_t k = 0; k < snp.size(); ++k) {
        if (std::isnan(native[k])) {
            EXPECT_TRUE(std::isnan(snp[k])) << what << " " << k;
            continue;
        }
        const double scale = std::max({std::fabs(snp[k]), std::fabs(native[k]), floor});
        EXPECT_LE(std::fabs(snp[k] - native[k]), 1e-12 * scale) << what << " " << k;
    }
}

void ExpectCloseOptional(const std::optional<double>& snp, const std::optional<double>& native,
                         const char* what) {
    ASSERT_EQ(snp.has_value(), native.has_value()) << what;
    if (native)
        ExpectClose(std::vector<double>{*snp}, std::vector<double>{*native}, what, 1);
}

// The summary of a kinship run (the jackknife over loci is not offered for SNP data).
void ExpectSameKinshipSummary(const Results& got, const Results& expected) {
    const FsgsResults& a = got.Fsgs;
    const FsgsResults& b = expected.Fsgs;
    EXPECT_EQ(a.LociUsed, b.LociUsed);
    EXPECT_EQ(a.LociMonomorphic, b.LociMonomorphic);
    EXPECT_EQ(a.PairsUsed, b.PairsUsed);
    EXPECT_EQ(a.RegressionPairs, b.RegressionPairs);
    ExpectCloseOptional(a.F1, b.F1, "F1");
    ExpectCloseOptional(a.B, b.B, "b");
    ExpectCloseOptional(a.Sp, b.Sp, "Sp");
    ExpectClose(a.PermutedB, b.PermutedB, "permuted b", 1);
    ExpectClose(a.PermutedSp, b.PermutedSp, "permuted Sp", 1);
    ExpectCloseOptional(got.ReferenceValue, expected.ReferenceValue, "reference");
}

struct EquivalenceCase {
    const char* name;
    double option;
    bool withMissing;
    double ploidy;
    bool deselectSome;
    bool exact; // bit for bit; else within 1e-12 relative
    bool kinship = false;
};

class SnpMatchesNative : public ::testing::TestWithParam<EquivalenceCase> {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tolmara-snp-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_P(SnpMatchesNative, SameResultsAsTheMultilocusFile) {
    const EquivalenceCase& c = GetParam();
    const SnpFiles files = MakeFiles(41, 150, c.withMissing, 7);
    const fs::path vcfPath = folder_ / "snps.vcf";
    std::ofstream(vcfPath) << files.vcfText;

    VcfImportSummary summary;
    Workspace snp = WithSettings(LoadVcfFile(vcfPath.string(), files.samples, {}, summary));
    Workspace native = WithSettings(ParseMultilocusFile(files.nativeText, "native.txt"));
    ASSERT_TRUE(snp.Data.Snps);
    EXPECT_EQ(summary.snpsKept, 150);
    EXPECT_EQ(summary.multiallelic, 9);
    EXPECT_EQ(summary.notSnp, 9);
    EXPECT_EQ(summary.noGenotype, 9);
    for (Workspace* ws : {&snp, &native}) {
        ws->Options.AnalysisOption = c.option;
        ws->Options.Ploidy = c.ploidy;
        if (c.deselectSome) {
            for (std::size_t l = 0; l < ws->Data.LocusSelected.size(); l += 3)
                ws->Data.LocusSelected[l] = 0;
        }
    }
    const Results expected = RunSeeded(native, 1);
    for (int threads : {1, 2}) {
        const Results got = RunSeeded(snp, threads);
        EXPECT_EQ(got.PairsPerClass, expected.PairsPerClass);
        EXPECT_EQ(got.NoValue, expected.NoValue);
        EXPECT_EQ(got.LeftOutPairs, expected.LeftOutPairs);
        if (c.kinship) {
            ExpectClose(got.Observed, expected.Observed, "observed", 1);
            ExpectClose(got.PermStats.cells, expected.PermStats.cells, "permutation values", 1);
            ExpectSameKinshipSummary(got, expected);
        } else if (c.exact) {
            EXPECT_EQ(got.Observed, expected.Observed);
            EXPECT_EQ(got.ReferenceValue, expected.ReferenceValue);
            EXPECT_EQ(got.PermStats.cells, expected.PermStats.cells);
            EXPECT_EQ(got.CILower, expected.CILower);
            EXPECT_EQ(got.CIUpper, expected.CIUpper);
            EXPECT_EQ(got.PBelowLower, expected.PBelowLower);
        } else {
            ExpectClose(got.Observed, expected.Observed, "observed");
            ExpectClose(got.PermStats.cells, expected.PermStats.cells, "permutation values");
            EXPECT_EQ(got.ReferenceValue, expected.ReferenceValue);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Measures, SnpMatchesNative,
    ::testing::Values(EquivalenceCase{"Gregorius", 1, true, 2, false, true},
                      EquivalenceCase{"GregoriusSomeLociDeselected", 1, true, 2, true, true},
                      EquivalenceCase{"GregoriusNoMissing", 1, false, 2, false, true},
                      EquivalenceCase{"AllelesInCommon", 5, true, 2, false, true},
                      EquivalenceCase{"AllelesInCommonHaploid", 5, true, 1, true, true},
                      EquivalenceCase{"GearyExact", 3, false, 2, false, true},
                      EquivalenceCase{"GearySomeLociDeselected", 3, false, 2, true, true},
                      EquivalenceCase{"Moran", 2, false, 2, false, false},
                      EquivalenceCase{"MoranSomeLociDeselected", 2, false, 2, true, false},
                      EquivalenceCase{"Loiselle", 8, true, 2, false, false, true},
                      EquivalenceCase{"LoiselleSomeLociDeselected", 8, true, 2, true, false, true},
                      EquivalenceCase{"LoiselleNoMissing", 8, false, 2, false, false, true},
                      EquivalenceCase{"Ritland", 9, true, 2, false, false, true},
                      EquivalenceCase{"RitlandSomeLociDeselected", 9, true, 2, true, false, true},
                      EquivalenceCase{"RitlandNoMissing", 9, false, 2, false, false, true},
                      EquivalenceCase{"SmousePeakall", 10, true, 2, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The pair-block mode counts the SNPs of one block of rows at a time: the
// same numbers as the counts of all pairs, to 1e-12 (another summation
// order), and the same bits whichever shards hold the blocks.
TEST(SnpPairBlocks, BlockCountsGiveTheNumbersOfTheOrdinaryMode) {
    const fs::path folder =
        fs::temp_directory_path() / ("tolmara-snp-blocks-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const SnpFiles files = MakeFiles(41, 150, true, 7);
    std::ofstream(folder / "snps.vcf") << files.vcfText;
    VcfImportSummary summary;
    Workspace ws =
        WithSettings(LoadVcfFile((folder / "snps.vcf").string(), files.samples, {}, summary));
    fs::remove_all(folder);
    for (const double option : {1.0, 5.0}) { // Gregorius (pairs left out), alleles in common
        SCOPED_TRACE(option);
        ws.Options.AnalysisOption = option;
        const Results ordinary = RunSeeded(ws, 1);
        RunControl control;
        RunRequest request;
        request.seed = 2024;
        request.pairBlocks = true;
        const RunOutcome blocks = RunAnalysis(ws, request, control);
        ASSERT_EQ(blocks.status, RunStatus::Finished) << blocks.message;
        const Results& got = blocks.results;
        EXPECT_EQ(got.PairsPerClass, ordinary.PairsPerClass);
        EXPECT_EQ(got.LeftOutPairs, ordinary.LeftOutPairs);
        ExpectClose(got.Observed, ordinary.Observed, "observed");
        ExpectClose(got.PermStats.cells, ordinary.PermStats.cells, "permutation values");
        ExpectClose({got.ReferenceValue}, {ordinary.ReferenceValue}, "reference");

        request.blockShard = std::pair{2, 3};
        const RunOutcome shard = RunAnalysis(ws, request, control);
        request.blockShard = std::pair{1, 1};
        const RunOutcome whole = RunAnalysis(ws, request, control);
        ASSERT_TRUE(shard.blockParts && whole.blockParts);
        const PairBlockParts& part = *shard.blockParts;
        const std::size_t length = part.ObservedLength();
        EXPECT_TRUE(std::equal(part.observed.begin(), part.observed.end(),
                               whole.blockParts->observed.begin() +
                                   static_cast<std::ptrdiff_t>(part.firstBlock * length)));
    }
}

} // namespace
} // namespace tolmara::testing
