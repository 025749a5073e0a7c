// What the JSON and the summary of tolmara-cli say about where a run's
// numbers came from: the files read, the co-ordinates, the entries left out,
// the classes, the cap, the boundary rule and when the run finished.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

using test::CliRun;
using test::RunTool;

// kGenotypes is the bundled native genotype file, which the provenance must name as given.
const std::string kGenotypes = std::string(TOLMARA_EXAMPLES_DIR) + "/genotypes.txt";

// ImportData gives the path of a file in the test data's import folder.
std::string ImportData(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/" + name;
}

// A native file with two loci left out, given limits, a cap beyond the last
// limit and the upper boundary rule.
std::vector<std::string> NativeRun(const std::string& output) {
    // NativeRun leaves out one locus by number (2) and one by name (SKDH-A). output is "--json" or
    // "--summary", written to stdout.
    return {"--kind",         "multilocus", "--measure", "gregorius", "--seed",         "7",
            "--permutations", "19",         "--skip",    "2",         "--skip",         "SKDH-A",
            "--class-scheme", "limits",     "--limits",  "100,250.5", "--max-distance", "400",
            "--quiet",        output,       "-",         kGenotypes};
}

TEST(ProvenanceRun, NativeJsonNamesTheFileTheLociLeftOutAndTheSamples) {
    const CliRun run = RunTool(NativeRun("--json"));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(run.out);
    // The provenance object is compared whole. As an ordered_json it must also match the key order
    // written here.
    const nlohmann::ordered_json expected = {
        {"data_file", kGenotypes},          {"sample_sheet", nullptr},
        {"distance_matrix", nullptr},       {"coordinates", "planar"},
        {"left_out", {"6PGD-A", "SKDH-A"}}, {"run_date", test::kFixedRunDate}};
    EXPECT_EQ(json["provenance"], expected);
    // The settings the JSON has always written say the rest.
    EXPECT_EQ(json["class_scheme"], "limits");
    EXPECT_EQ(json["boundary"], "upper");
    EXPECT_EQ(json["max_distance"], 400.0);
    EXPECT_EQ(json["classes"][1]["upper"], 250.5);
    // The new key comes last but one; the version stays last.
    ASSERT_GE(json.size(), 2u);
    // std::prev over the ordered keys checks position: provenance second to last, program_version
    // last.
    EXPECT_EQ(std::prev(json.end(), 2).key(), "provenance");
    EXPECT_EQ(std::prev(json.end()).key(), "program_version");
    // A native file names no samples: they are numbered in file order.
    ASSERT_EQ(json["sample_names"].size(), 300u);
    EXPECT_EQ(json["sample_names"][0], "1");
    EXPECT_EQ(json["sample_names"][299], "300");
}

TEST(ProvenanceRun, NativeSummaryNamesTheFileTheClassesTheCapAndTheDate) {
    const CliRun run = RunTool(NativeRun("--summary"));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    for (const std::string& expected :
         {"  data file:           " + kGenotypes + "\n",
          std::string("  coordinates:         planar\n"),
          std::string("  left out:            2, SKDH-A\n"),
          std::string("  class scheme:        given limits; upper limits 100, 250.5\n"),
          std::string("  boundary rule:       upper (a pair on a limit is in the lower class)\n"),
          std::string("  maximum distance:    400\n"),
          "  run date:            " + std::string(test::kFixedRunDate) + "\n"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
    // With no sample sheet given, the summary leaves out the sheet line altogether.
    EXPECT_EQ(run.out.find("sample sheet:"), std::string::npos) << run.out;
}

TEST(ProvenanceRun, ImportNamesTheFileAndTheSheet) {
    const std::vector<std::string> args = {
        "--measure", "gregorius",      "--seed",
        "7",         "--permutations", "19",
        "--quiet",   "--samples",      ImportData("beech-sheet.csv")};
    std::vector<std::string> json = args;
    json.insert(json.end(), {"--json", "-", ImportData("beech.gen")});
    const CliRun jsonRun = RunTool(json);
    ASSERT_EQ(jsonRun.exitCode, kExitSuccess) << jsonRun.err;
    const nlohmann::json provenance = nlohmann::json::parse(jsonRun.out)["provenance"];
    EXPECT_EQ(provenance["data_file"], ImportData("beech.gen"));
    EXPECT_EQ(provenance["sample_sheet"], ImportData("beech-sheet.csv"));
    EXPECT_TRUE(provenance["distance_matrix"].is_null());
    // With nothing left out, left_out is an empty array, not null.
    EXPECT_EQ(provenance["left_out"], nlohmann::json::array());

    std::vector<std::string> summary = args;
    summary.insert(summary.end(), {"--summary", "-", ImportData("beech.gen")});
    const CliRun summaryRun = RunTool(summary);
    ASSERT_EQ(summaryRun.exitCode, kExitSuccess) << summaryRun.err;
    for (const std::string& expected :
         {"  data file:           " + ImportData("beech.gen") + "\n",
          "  sample sheet:        " + ImportData("beech-sheet.csv") + "\n",
          std::string("  class scheme:        equal width; upper limits "),
          std::string("  boundary rule:       strict (a pair on a limit is in no class)\n"),
          std::string("  maximum distance:    none\n")}) {
        EXPECT_NE(summaryRun.out.find(expected), std::string::npos) << expected << "\n"
                                                                    << summaryRun.out;
    }
}

TEST(ProvenanceRun, WithoutAFixedDateTheRunTakesTheClock) {
    // Without SOURCE_DATE_EPOCH the run must use the current time.
    unsetenv("SOURCE_DATE_EPOCH");
    const CliRun run = RunTool(NativeRun("--json"));
    // The fixed epoch is restored before any ASSERT can return from the test, so later tests still
    // get the fixed date even if this one fails.
    setenv("SOURCE_DATE_EPOCH", test::kFixedRunEpoch, 1);
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    const std::string date = nlohmann::json::parse(run.out)["provenance"]["run_date"];
    // The date must be a UTC timestamp to the second, ending in Z, and the pattern only accepts
    // years 2000 to 2099.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << date;
}

} // namespace
} // namespace tolmara::cli
