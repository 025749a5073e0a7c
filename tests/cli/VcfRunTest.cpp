// Runs of tolmara-cli on SNPs of a VCF file with its sample sheet: the
// options of the VCF path and their faults, the import summary and the JSON
// counts, the same results as the native multilocus or frequency file
// written from the same data, and shards of such a run.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

namespace tolmara::cli {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunTool;

// The example VCF and its sheet come from the folder the build passes in as TOLMARA_EXAMPLES_DIR.
// The counts checked below, 240 samples and 2000 records, are those of this bundled file.
const std::string kExamples = TOLMARA_EXAMPLES_DIR;
const std::string kVcf = kExamples + "/snps.vcf.gz";
const std::string kSheet = kExamples + "/snps-samples.csv";

// Takes head by value and appends more to that copy, so a shared option list can serve several
// runs. Nesting the call, as the merge run does, chains three lists.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& more) {
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

// Reads the whole file in binary mode, so no line endings are translated and two outputs can be
// compared byte for byte.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VcfRun : public ::testing::Test {
  protected:
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer and creates the folder, so
    // each test gets a fresh folder. A null return fails the test before it runs. TearDown removes
    // the folder and all it holds.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tolmara-vcf-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // The example's sheet with its first `rows` samples only.
    std::string ShortSheet(int rows) const {
        // The loop copies rows + 1 lines, the header and then the first rows samples, so
        // ShortSheet(20) writes 21 lines. Every call overwrites the same file. The stream is
        // flushed and closed on return, before the caller passes the path to the tool.
        std::ifstream in(kSheet);
        std::ofstream out(Path("short-sheet.csv"));
        std::string line;
        for (int k = 0; k <= rows && std::getline(in, line); ++k)
            out << line << '\n';
        return Path("short-sheet.csv");
    }

    fs::path folder_;
};

TEST_F(VcfRun, OptionsThatCannotBeUsedAreRefusedWithOneMessage) {
    const std::string genepop = std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/beech.gen";
    const std::string beechSheet =
        std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/beech-sheet.csv";
    const std::vector<std::string> sheet = {"--samples", kSheet};
    // Each case gives the arguments, the exit code and the first line of the expected message.
    // Faults of the options expect kExitUsage; the two that depend on the VCF file itself, its
    // missing index and its lack of distance classes, expect kExitFailure.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {Args(sheet, {"--min-maf", "0.6", kVcf}), kExitUsage,
         "--min-maf: expected a frequency from 0 to 0.5, found '0.6'"},
        {Args(sheet, {"--min-maf", "5%", kVcf}), kExitUsage,
         "--min-maf: expected a frequency from 0 to 0.5, found '5%'"},
        {Args(sheet, {"--max-missing", "1.5", kVcf}), kExitUsage,
         "--max-missing: expected a share from 0 to 1, found '1.5'"},
        {Args(sheet, {"--regions", "chr1:900-100", kVcf}), kExitUsage,
         "--regions: expected chr or chr:from-to (positions whole numbers from 1, from <= to), "
         "separated by commas, found 'chr1:900-100' in 'chr1:900-100'"},
        {Args(sheet, {"--regions", "chr1,,chr2", kVcf}), kExitUsage,
         "--regions: expected chr or chr:from-to (positions whole numbers from 1, from <= to), "
         "separated by commas, found '' in 'chr1,,chr2'"},
        {{"--format", "vcf", kVcf},
         kExitUsage,
         "--format vcf needs --samples SHEET: a VCF file gives no positions, the sheet gives them "
         "(id and x, y or lon, lat)"},
        {{"--samples-subset", kVcf},
         kExitUsage,
         "--samples-subset needs --samples SHEET: it keeps the samples the sheet lists"},
        {{"--format", "genepop", "--samples", beechSheet, "--max-missing", "0.1", genepop},
         kExitUsage,
         "--max-missing applies to VCF files only, not to --format genepop"},
        {{"--samples", beechSheet, "--min-maf", "0.1", genepop},
         kExitUsage,
         "--min-maf applies to VCF files only; " + genepop + " is a Genepop file"},
        {{kVcf},
         kExitUsage,
         "--samples is required for a VCF file (" + kVcf +
             "): the sample sheet gives the positions (id and x, y or lon, lat)"},
        {Args(sheet, {"--kind", "traits", "--measure", "block", kVcf}), kExitUsage,
         "--kind: the genotypes of a VCF file are analysed as multilocus or frequencies, not "
         "traits"},
        {Args(sheet, {"--measure", "nei", kVcf}), kExitUsage,
         "--measure: 'nei' is not a measure of --kind multilocus; expected gregorius, moran, "
         "geary, common, loiselle, ritland or smouse-peakall"},
        {Args(sheet, {"--regions", "chr1:1-5000", kVcf}), kExitFailure,
         kVcf + ": --regions needs an index of the file (.csi or .tbi, made with 'bcftools "
                "index'); none was found"},
        {Args(sheet, {"--file-classes", kVcf}), kExitFailure,
         kVcf + ": the file gives no distance classes to apply (only a SPAGeDi file whose second "
                "line is not 0 gives them)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        // Cases without their own --measure get gregorius. The two that set one, block with traits
        // and nei, keep theirs, since that measure is part of what they test.
        if (std::find(args.begin(), args.end(), "--measure") == args.end())
            args.insert(args.begin(), {"--measure", "gregorius"});
        // Every run asks for the same JSON file in the test's folder, and the check below shows
        // that no refused run writes it.
        args.insert(args.begin(), {"--no-permutation", "--json", Path("out.json")});
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Only the first line of the error output is compared, together with the tool's prefix.
        // When there is no newline, find gives npos and substr keeps the whole text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "tolmara-cli: error: " + c.message);
        EXPECT_FALSE(fs::exists(Path("out.json")));
    }

    // Samples of the file missing from the sheet: an error naming them, or
    // with --samples-subset left out and counted.
    const std::string shortSheet = ShortSheet(20);
    // The file has 240 samples and the short sheet has 20, so 220 are missing. The message names
    // the first five, T21 to T25, and counts the other 215.
    const CliRun missing =
        RunTool({"--measure", "gregorius", "--no-permutation", "--samples", shortSheet, kVcf});
    EXPECT_EQ(missing.exitCode, kExitFailure);
    EXPECT_NE(missing.err.find(kVcf + ": 220 sample(s) of the file are not in the sample sheet: "
                                      "'T21', 'T22', 'T23', 'T24', 'T25' and 215 more; add them "
                                      "to the sheet, or give --samples-subset"),
              std::string::npos)
        << missing.err;
    // With --json - the JSON goes to standard output, while the import summary goes to standard
    // error, so each is searched in its own stream.
    const CliRun subset = RunTool({"--measure", "gregorius", "--no-permutation", "--samples",
                                   shortSheet, "--samples-subset", "--json", "-", kVcf});
    ASSERT_EQ(subset.exitCode, kExitSuccess) << subset.err;
    EXPECT_NE(subset.err.find("import: samples in the file: 240, analysed: 20, left out (not in "
                              "the sheet): 220\n"),
              std::string::npos)
        << subset.err;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(subset.out);
    EXPECT_EQ(json["samples"], 20);
    EXPECT_EQ(json["samples_left_out"], 220);
}

// Two JSON values alike, their numbers within 1e-12 (relative to the larger
// value, or absolute below 1).
void ExpectSameWithin1e12(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b,
                          const std::string& where) {
    // Any two numbers are compared as doubles, whatever their JSON number type, so 3 and 3.0
    // match. The limit is 1e-12 times the largest of 1, |x| and |y|. For x = 2000 and y = 2000 +
    // 1e-9 the limit is 2e-9 and the pair passes; below 1 the limit is a plain 1e-12.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        EXPECT_LE(std::fabs(x - y), 1e-12 * std::max({1.0, std::fabs(x), std::fabs(y)}))
            << where << ": " << x << " " << y;
        return;
    }
    // A number against a non-number fails here. Each ASSERT ends only the current call, so the
    // callers still check the siblings of a failed element.
    ASSERT_EQ(a.type(), b.type()) << where;
    if (a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << where;
        for (std::size_t k = 0; k < a.size(); ++k)
            ExpectSameWithin1e12(a[k], b[k], where + "[" + std::to_string(k) + "]");
    } else if (a.is_object()) {
        // Equal sizes, together with every key of a being found in b, mean both objects have the
        // same keys. Values are then matched by key, not by position.
        ASSERT_EQ(a.size(), b.size()) << where;
        for (const auto& [key, value] : a.items()) {
            ASSERT_TRUE(b.contains(key)) << where << "." << key;
            ExpectSameWithin1e12(value, b[key], where + "." + key);
        }
    } else {
        EXPECT_EQ(a, b) << where;
    }
}

// Kinship on the example's SNPs (from the bit planes) equals kinship on the
// same genotypes as a native multilocus file to 1e-12: the classes with
// their limits and p-values, the reference and the summary of b and Sp.
TEST_F(VcfRun, KinshipOfTheExampleEqualsThatOfItsNativeFile) {
    for (const char* measure : {"loiselle", "ritland"}) {
        const std::vector<std::string> common = {"--seed",    "5",    "--permutations", "19",
                                                 "--json",    "-",    "--classes",      "6",
                                                 "--measure", measure};
        // --export-native writes the SNPs of this run to native.txt. The second run reads that
        // file as multilocus without any sheet.
        const CliRun run = RunTool(Args(common, {"--samples", kSheet, "--max-missing", "0.02",
                                                 "--export-native", Path("native.txt"), kVcf}));
        ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
        const CliRun native = RunTool(Args(common, {"--kind", "multilocus", Path("native.txt")}));
        ASSERT_EQ(native.exitCode, kExitSuccess) << native.err;
        const nlohmann::ordered_json a = nlohmann::ordered_json::parse(run.out);
        const nlohmann::ordered_json b = nlohmann::ordered_json::parse(native.out);
        // Only these three members are compared, and with the tolerance of ExpectSameWithin1e12
        // rather than exact equality.
        for (const char* member : {"classes", "reference", "fsgs"})
            ExpectSameWithin1e12(a[member], b[member], std::string(measure) + " " + member);
        // The tolerant comparison would also pass if both runs gave a non-number for sp, so this
        // checks that a number was produced.
        EXPECT_TRUE(a["fsgs"]["sp"].is_number()) << measure;
    }
}

TEST_F(VcfRun, TheExampleGivesTheResultsOfItsNativeFileAndCountsWhatWasLeftOut) {
    const std::vector<std::string> common = {
        "--seed", "11", "--permutations", "49", "--json", "-", "--classes", "6", "--mantel"};
    const CliRun run = RunTool(
        Args(common, {"--measure", "gregorius", "--samples", kSheet, "--max-missing", "0.02",
                      "--min-maf", "0,05", "--export-native", Path("native.txt"), kVcf}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // The counts add up. The 2000 records, less 8 multiallelic ones and 8 that are not SNPs, leave
    // 1984 SNPs; --max-missing removes 181 and --min-maf 31, which leaves the 1772 kept.
    for (const char* line :
         {"import: imported ", "import: records read: 2000\n", "import: SNPs kept: 1772\n",
          "import: skipped, multiallelic: 8\n",
          "import: skipped, not a SNP (indel, symbolic allele or no ALT): 8\n",
          "import: skipped, no GT: 0\n", "import: left out by --max-missing: 181\n",
          "import: left out by --min-maf: 31\n"}) {
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    }
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(json["kind"], "multilocus");
    EXPECT_EQ(json["samples"], 240);
    EXPECT_EQ(json["sample_names"].size(), 240u);
    EXPECT_EQ(json["sample_names"][0], "T1");
    EXPECT_EQ(json["source_format"], "vcf");
    EXPECT_EQ(json["records_read"], 2000);
    EXPECT_EQ(json["snps"], 1772);
    EXPECT_EQ(json["skipped"],
              nlohmann::ordered_json::parse(R"({"multiallelic": 8, "not_snp": 8, "no_gt": 0})"));
    EXPECT_EQ(json["filtered"],
              nlohmann::ordered_json::parse(R"({"max_missing": 181, "min_maf": 31})"));
    EXPECT_EQ(json["samples_left_out"], 0);
    EXPECT_FALSE(json.contains("allele_codes"));

    // The SNPs written as a native multilocus file (REF 1, ALT 2, missing
    // -1 -1) give the same classes, bit for bit.
    const CliRun native = RunTool(
        Args(common, {"--kind", "multilocus", "--measure", "gregorius", Path("native.txt")}));
    ASSERT_EQ(native.exitCode, kExitSuccess) << native.err;
    const nlohmann::ordered_json nativeJson = nlohmann::ordered_json::parse(native.out);
    EXPECT_EQ(nativeJson["classes"], json["classes"]);
    EXPECT_EQ(nativeJson["mantel"], json["mantel"]);
    EXPECT_EQ(nativeJson["reference"], json["reference"]);

    // Pooled per population of the sheet: the same as the frequency file.
    const CliRun pooled =
        RunTool(Args(common, {"--kind", "frequencies", "--measure", "nei", "--samples", kSheet,
                              "--export-native", Path("pooled.txt"), kVcf}));
    ASSERT_EQ(pooled.exitCode, kExitSuccess) << pooled.err;
    const nlohmann::ordered_json pooledJson = nlohmann::ordered_json::parse(pooled.out);
    EXPECT_EQ(pooledJson["kind"], "frequencies");
    // This run sets neither --max-missing nor --min-maf, so all 1984 SNPs that remain after the
    // multiallelic and non-SNP records are skipped are used.
    EXPECT_EQ(pooledJson["snps"], 1984);
    // After pooling, samples must equal the number of names, whatever number of populations the
    // sheet has.
    EXPECT_EQ(pooledJson["samples"], pooledJson["sample_names"].size());
    EXPECT_NE(pooled.err.find("import: pooled into the allele frequencies of "), std::string::npos);
    const CliRun frequencies =
        RunTool(Args(common, {"--kind", "frequencies", "--measure", "nei", Path("pooled.txt")}));
    ASSERT_EQ(frequencies.exitCode, kExitSuccess) << frequencies.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(frequencies.out)["classes"], pooledJson["classes"]);
}

TEST_F(VcfRun, CorrelogramsOnSnpsWithMissingCallsSayWhichFilterHelps) {
    const std::vector<std::string> moran = {"--measure", "moran",  "--no-permutation", "--samples",
                                            kSheet,      "--json", Path("moran.json")};
    const CliRun refused = RunTool(Args(moran, {kVcf}));
    EXPECT_EQ(refused.exitCode, kExitFailure);
    // The error is searched for anywhere in the standard error, and only its first line is taken.
    // If that line has no newline, npos - start makes substr keep the rest of the text.
    const std::size_t start = refused.err.find("tolmara-cli: error: ");
    ASSERT_NE(start, std::string::npos) << refused.err;
    const std::string message = refused.err.substr(start, refused.err.find('\n', start) - start);
    // rfind with position 0 can match only at the start, so this is a prefix check. The text after
    // 'in' is not checked.
    EXPECT_EQ(message.rfind("tolmara-cli: error: " + kVcf +
                                ": Missing calls (-1) at 1794 SNPs: loci 1 (snp1) in ",
                            0),
              0u)
        << message;
    // Five SNPs are named and 1789 more are counted, 1794 in all. The 1984 SNPs less these 1794
    // leave 190, the count that --max-missing 0 keeps below.
    EXPECT_NE(message.find(" and 1789 more. The correlograms need every allele typed at the "
                           "selected loci; --max-missing 0 keeps only the SNPs typed in every "
                           "sample."),
              std::string::npos)
        << message;
    EXPECT_FALSE(fs::exists(Path("moran.json")));
    const CliRun typed = RunTool(Args(moran, {"--max-missing", "0", kVcf}));
    ASSERT_EQ(typed.exitCode, kExitSuccess) << typed.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(ReadFile(Path("moran.json")))["snps"], 190);
}

TEST_F(VcfRun, ShardsOfAFilteredSubsetMergeIntoTheWholeRun) {
    // The last element, the --min-maf value, is replaced further down, so it must stay last.
    // ShortSheet(60) keeps 60 samples, and --samples-subset leaves out the rest of the file's
    // samples.
    const std::vector<std::string> settings = {
        "--measure",    "common",           "--seed",    "3",  "--permutations", "41", "--samples",
        ShortSheet(60), "--samples-subset", "--min-maf", "0.1"};
    const CliRun whole = RunTool(Args(settings, {"--json", Path("whole.json"), kVcf}));
    ASSERT_EQ(whole.exitCode, kExitSuccess) << whole.err;
    std::vector<std::string> partials;
    for (const char* shard : {"1/2", "2/2"}) {
        // shard[0] is the shard's number, so the partial files are named part1 and part2.
        partials.push_back(Path(std::string("part") + shard[0]));
        const CliRun part =
            RunTool(Args(settings, {"--shard", shard, "--partial", partials.back(), kVcf}));
        ASSERT_EQ(part.exitCode, kExitSuccess) << part.err;
    }
    // Builds the command merge part1 part2 --json merged.json.
    const CliRun merged = RunTool(Args(Args({"merge"}, partials), {"--json", Path("merged.json")}));
    ASSERT_EQ(merged.exitCode, kExitSuccess) << merged.err;
    // The merged JSON must equal the JSON of the whole run byte for byte, not merely in value.
    EXPECT_EQ(ReadFile(Path("merged.json")), ReadFile(Path("whole.json")));

    // A shard of other filters is no part of the run.
    const std::string other = Path("other");
    std::vector<std::string> changed = settings;
    changed[changed.size() - 1] = "0.2";
    ASSERT_EQ(RunTool(Args(changed, {"--shard", "1/2", "--partial", other, kVcf})).exitCode,
              kExitSuccess);
    // Shard 1 of the changed filters and shard 2 of the first run cover both shards between them.
    // Their filters are the only thing that differs, and the error names --min-maf.
    const CliRun mixed = RunTool({"merge", other, partials[1], "--json", Path("mixed.json")});
    EXPECT_EQ(mixed.exitCode, kExitFailure);
    EXPECT_NE(mixed.err.find("--min-maf"), std::string::npos) << mixed.err;
}

TEST(VcfExample, TheBundledVcfRunsWithItsSheetAsTheReadmeShows) {
    // The command of the README, run from the source folder.
    const fs::path here = fs::current_path();
    // The relative paths of the README work from the parent of the examples folder. The working
    // folder is restored before any ASSERT, because a failing ASSERT returns at once and would
    // leave later tests in this folder.
    fs::current_path(fs::path(kExamples).parent_path());
    const CliRun run =
        RunTool({"--measure", "gregorius", "--seed", "1", "--samples", "examples/snps-samples.csv",
                 "--min-maf", "0.05", "examples/snps.vcf.gz"});
    fs::current_path(here);
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // With --min-maf 0.05 alone, 1951 of the 1984 SNPs are kept.
    EXPECT_NE(run.err.find("import: SNPs kept: 1951\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Distogram using mean Genetic Distance (Gregorius 1978)"),
              std::string::npos)
        << run.out;
    // Isolation by distance: the nearest pairs are the most alike.
    EXPECT_NE(run.out.find("     0- 196.15      1726          "), std::string::npos) << run.out;
}

} // namespace
} // namespace tolmara::cli
