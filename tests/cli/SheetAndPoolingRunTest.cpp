// Runs of tolmara-cli on imported files where the sheet or the pooling
// needs care: a population without a typed allele at a locus (left out with
// one warning, --skip taken first), a SNP without a call in one population,
// samples matched to the sheet by order, and a sheet of populations.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tolmara::cli {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunTool;

// Test files come from the directory given at build time by TOLMARA_TEST_DATA_DIR.
std::string ImportData(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/" + name;
}

// Appends `more` to the copy `head`; unlike the other test files, callers here often put options
// such as --skip first.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& more) {
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

// Records a failed run together with its standard error and returns a null JSON instead of parsing
// error output, so later lookups fail as expectations rather than by a parse exception.
// ordered_json keeps members in the order they were written.
nlohmann::ordered_json JsonOf(const CliRun& run) {
    EXPECT_EQ(run.exitCode, kExitSuccess) << run.err;
    return run.exitCode == kExitSuccess ? nlohmann::ordered_json::parse(run.out)
                                        : nlohmann::ordered_json();
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Three runs share the same data: without --skip the tool warns about the untyped locus and lists
// it in "loci_left_out". When Fs01 is skipped by name or by number, the tool must say nothing
// about it.
TEST(PooledUnknownFrequencies, AnUntypedLocusIsLeftOutOnceUnlessSkipped) {
    const std::vector<std::string> common = {"--kind",
                                             "frequencies",
                                             "--measure",
                                             "gregorius",
                                             "--seed",
                                             "7",
                                             "--json",
                                             "-",
                                             "--samples",
                                             ImportData("beech-sheet.csv"),
                                             "--classes",
                                             "1",
                                             "--class-size",
                                             "5000",
                                             ImportData("beech-untyped-locus.gen")};
    const std::string warning =
        "locus 'Fs01' is left out of the pooled analysis: population 'B2' has no typed allele at "
        "it, so its allele frequencies there are unknown";
    const struct {
        std::vector<std::string> skip;
        bool reported;
    } cases[] = {{{}, true}, {{"--skip", "Fs01"}, false}, {{"--skip", "1"}, false}};
    nlohmann::ordered_json firstClasses;
    for (const auto& c : cases) {
        // The trace label is the value given to --skip, "Fs01" or "1".
        SCOPED_TRACE(c.skip.empty() ? "no --skip" : c.skip[1]);
        const CliRun run = RunTool(Args(c.skip, common));
        const nlohmann::ordered_json json = JsonOf(run);
        EXPECT_EQ(Contains(run.err, warning), c.reported) << run.err;
        EXPECT_EQ(Contains(run.err, "import: left out of the pooled analysis, no typed allele in "
                                    "some population: 1 loci ('Fs01')\n"),
                  c.reported)
            << run.err;
        EXPECT_EQ(json.contains("loci_left_out"), c.reported);
        if (c.reported) {
            EXPECT_EQ(json["loci_left_out"], nlohmann::ordered_json::parse(R"(["Fs01"])"));
        }
        // The same two loci enter the analysis every time.
        if (firstClasses.is_null())
            firstClasses = json["classes"];
        EXPECT_EQ(json["classes"], firstClasses);
    }
}

TEST(PooledUnknownFrequencies, ASnpWithoutCallsInOnePopulationIsLeftOutNotTakenAsZero) {
    // s1: population A has ALT frequency 0.5, B 0.25, so Gregorius' distance
    // is 0.25; s2 has no call in B. Taken as frequency 0 there, s2 would add
    // a distance of 0.5 and the mean would be 0.375.
    const std::vector<std::string> common = {"--kind",
                                             "frequencies",
                                             "--measure",
                                             "gregorius",
                                             "--json",
                                             "-",
                                             "--samples",
                                             ImportData("uncalled-sheet.csv"),
                                             "--classes",
                                             "1",
                                             "--class-size",
                                             "20",
                                             ImportData("uncalled-in-b.vcf")};
    const CliRun run = RunTool(common);
    const nlohmann::ordered_json json = JsonOf(run);
    ASSERT_FALSE(json.is_null());
    // 0.25 is s1's distance alone, so s2 did not enter as frequency 0, which would have given
    // 0.375.
    EXPECT_DOUBLE_EQ(json["classes"][0]["observed"].get<double>(), 0.25);
    EXPECT_EQ(json["loci_left_out"], nlohmann::ordered_json::parse(R"(["s2"])"));
    EXPECT_TRUE(Contains(run.err, "1 SNPs are left out of the pooled analysis: some population "
                                  "has no call at them"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "import: left out, no call in some population: 1 SNPs\n"))
        << run.err;

    // With s2 skipped in advance there is nothing to leave out and nothing to warn about, yet the
    // classes must equal those of the run that left s2 out itself.
    const CliRun skipped = RunTool(Args({"--skip", "s2"}, common));
    const nlohmann::ordered_json skippedJson = JsonOf(skipped);
    EXPECT_FALSE(skippedJson.contains("loci_left_out"));
    EXPECT_FALSE(Contains(skipped.err, "left out of the pooled analysis")) << skipped.err;
    EXPECT_EQ(skippedJson["classes"], json["classes"]);
}

TEST(SampleMatching, RepeatedIdsProposeOrderAndOrderGivesTheResultsOfIds) {
    const std::vector<std::string> common = {"--measure", "gregorius", "--seed",    "7",
                                             "--json",    "-",         "--classes", "3"};
    // Repeated ids in the data file, or in a sheet written in file order.
    const struct {
        const char* sheet;
        const char* message;
    } refusals[] = {
        {"beech-sheet.csv", "beech-named-by-pop.gen: the sample id 'B1' occurs twice (lines 5 "
                            "and 6)"},
        {"beech-sheet-in-order.csv", "beech-sheet-in-order.csv, line 3: the sample id 'B1' "
                                     "already stands on line 2"},
    };
    // In both cases the data file is beech-named-by-pop.gen, which repeats B1. The first case
    // fails on the file's own repeat and the second on the sheet's. Both messages must end with
    // the hint to match by order.
    for (const auto& refusal : refusals) {
        const CliRun refused = RunTool(Args(common, {"--samples", ImportData(refusal.sheet),
                                                     ImportData("beech-named-by-pop.gen")}));
        EXPECT_EQ(refused.exitCode, kExitFailure);
        EXPECT_TRUE(Contains(refused.err, refusal.message)) << refused.err;
        EXPECT_TRUE(Contains(refused.err, "; if the sheet lists the samples in the file's order, "
                                          "give --match-samples order\n"))
            << refused.err;
    }

    // Matching the in-order sheet by position must give the same classes as matching the other
    // sheet by id on beech.gen. Standard error reports 8 samples matched.
    const CliRun byOrder =
        RunTool(Args(common, {"--samples", ImportData("beech-sheet-in-order.csv"),
                              "--match-samples", "order", ImportData("beech-named-by-pop.gen")}));
    const CliRun byId = RunTool(
        Args(common, {"--samples", ImportData("beech-sheet.csv"), ImportData("beech.gen")}));
    EXPECT_TRUE(Contains(byOrder.err, "import: samples matched to the rows of the sheet "))
        << byOrder.err;
    EXPECT_TRUE(Contains(byOrder.err, " in file order: 8\n")) << byOrder.err;
    EXPECT_EQ(JsonOf(byOrder)["classes"], JsonOf(byId)["classes"]);
}

TEST(SampleMatching, ASheetOfPopulationsPlacesThePooledPopulations) {
    const std::vector<std::string> common = {"--kind",    "frequencies", "--measure",    "nei",
                                             "--seed",    "7",           "--json",       "-",
                                             "--classes", "1",           "--class-size", "5000"};
    // Positions here come from a sheet of 2 populations, while the reference places single
    // samples. Sample names and class results must agree.
    const CliRun byPopulation =
        RunTool(Args(common, {"--samples", ImportData("beech-populations.csv"),
                              ImportData("beech-named-by-pop.gen")}));
    const CliRun bySample = RunTool(
        Args(common, {"--samples", ImportData("beech-sheet.csv"), ImportData("beech.gen")}));
    EXPECT_TRUE(
        Contains(byPopulation.err, "import: positions of the 2 populations from the sheet "))
        << byPopulation.err;
    const nlohmann::ordered_json json = JsonOf(byPopulation);
    const nlohmann::ordered_json reference = JsonOf(bySample);
    EXPECT_EQ(json["sample_names"], reference["sample_names"]);
    EXPECT_EQ(json["classes"], reference["classes"]);
}

} // namespace
} // namespace tolmara::cli
