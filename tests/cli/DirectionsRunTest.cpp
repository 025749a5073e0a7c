// Directional analyses in tolmara-cli: the JSON directions block beside the
// unchanged classes, the compass convention, the summary's and the table's
// direction rows, and the command lines refused.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

using test::CliRun;
using test::RunTool;

// Builds a multilocus run on the bundled genotypes.txt with a fixed seed and 99 permutations, so
// two calls with equal arguments give identical results; the caller's options go after the fixed
// ones and the data file always goes last.
std::vector<std::string> GenotypeRun(const std::string& measure, std::vector<std::string> more) {
    std::vector<std::string> args = {"--kind",         "multilocus", "--measure", measure,
                                     "--permutations", "99",         "--seed",    "7",
                                     "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(std::string(TOLMARA_EXAMPLES_DIR) + "/genotypes.txt");
    return args;
}

// The run without any direction option is the reference: each directional run below must add only
// the "directions" block and leave every other key of that reference as it is.
TEST(DirectionsRun, JsonKeepsTheClassesAndAddsTheDirections) {
    const CliRun plain = RunTool(GenotypeRun("loiselle", {"--json", "-"}));
    ASSERT_EQ(plain.exitCode, kExitSuccess) << plain.err;
    const nlohmann::json ordinary = nlohmann::json::parse(plain.out);
    // The expected values fit directions spaced 180/count degrees apart: 180/4 = 45 and 180/3 = 60
    // for the second entry's centre. A sector's "from" lies half a step below its centre (45 −
    // 22.5 = 22.5), while a weight direction's "from" equals its centre (60 and 45).
    struct Case {
        std::vector<std::string> args;
        const char* mode;
        std::size_t count;
        double secondCentre;
        double secondFrom;
        const char* convention;
    };
    const Case cases[] = {
        {{"--directions", "4"}, "sectors", 4, 45, 22.5, "0° = x axis / east, counter-clockwise"},
        {{"--directions", "4", "--compass"}, "sectors", 4, 45, 22.5, "0° = north, clockwise"},
        {{"--bearing-weights", "3"}, "weights", 3, 60, 60, "0° = x axis / east, counter-clockwise"},
        {{"--bearing-weights", "4", "--compass"}, "weights", 4, 45, 45, "0° = north, clockwise"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> more = {"--json", "-"};
        more.insert(more.end(), c.args.begin(), c.args.end());
        const CliRun run = RunTool(GenotypeRun("loiselle", more));
        ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
        nlohmann::json json = nlohmann::json::parse(run.out);
        const nlohmann::json directions = json["directions"];
        EXPECT_EQ(directions["mode"], c.mode);
        EXPECT_EQ(directions["convention"], c.convention);
        // No two samples of this data set share a position, so no pair lacks a bearing.
        EXPECT_EQ(directions["coincident_pairs"], 0);
        ASSERT_EQ(directions["list"].size(), c.count);
        const nlohmann::json& second = directions["list"][1];
        EXPECT_DOUBLE_EQ(second["centre"].get<double>(), c.secondCentre);
        EXPECT_DOUBLE_EQ(second["from"].get<double>(), c.secondFrom);
        // Each direction carries its own full set of distance classes, as many as the ordinary run
        // has.
        const nlohmann::json& classes = second["classes"];
        ASSERT_EQ(classes.size(), ordinary["classes"].size());
        // Only weights mode adds "weight_sum" to a class, so this holds true in both modes:
        // present for weights, absent for sectors.
        EXPECT_EQ(classes[0].contains("weight_sum"), std::string(c.mode) == "weights");
        EXPECT_TRUE(classes[0].contains("p_holm"));
        // Everything else is the ordinary run's, to the last bit.
        json.erase("directions");
        // The run date differs between the two runs, so it is dropped from both sides before the
        // whole documents are compared.
        json["provenance"].erase("run_date");
        nlohmann::json expected = ordinary;
        expected["provenance"].erase("run_date");
        EXPECT_EQ(json, expected);
    }
}

TEST(DirectionsRun, SummaryAndTableNameTheDirection) {
    // Moran's measure with four bearing weights; the summary is written to stdout through "-".
    const CliRun summary =
        RunTool(GenotypeRun("moran", {"--summary", "-", "--bearing-weights", "4"}));
    ASSERT_EQ(summary.exitCode, kExitSuccess) << summary.err;
    // Matched as exact substrings, so the padding after "directions:" is part of what is checked.
    EXPECT_NE(summary.out.find("directions:          4 bearing weights (cos²)"), std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("Directions: 4 bearing directions"), std::string::npos);
    EXPECT_NE(summary.out.find("corrections count every tested (class, direction) cell"),
              std::string::npos);
    const CliRun table = RunTool(GenotypeRun("moran", {"--table", "-", "--directions", "2"}));
    ASSERT_EQ(table.exitCode, kExitSuccess) << table.err;
    // The header is the first line; the last 10 characters are exactly ",direction", so the
    // direction is the final column.
    const std::string header = table.out.substr(0, table.out.find('\n'));
    EXPECT_EQ(header.substr(header.size() - 10), ",direction");
    const CliRun plainTable = RunTool(GenotypeRun("moran", {"--table", "-"}));
    // The newline count of the plain table includes its header. If it had a header and 5 rows
    // (rows = 6), the two-sector table must have 1 + 3 × 5 = 16 lines, with one header only.
    const std::size_t rows =
        static_cast<std::size_t>(std::count(plainTable.out.begin(), plainTable.out.end(), '\n'));
    // The ordinary rows, then those of each of the two sectors.
    EXPECT_EQ(static_cast<std::size_t>(std::count(table.out.begin(), table.out.end(), '\n')),
              1 + 3 * (rows - 1));
    // With two sectors the step is 180/2 = 90, so some row must end with the second sector's value
    // 90 in the direction column.
    EXPECT_NE(table.out.find(",90\n"), std::string::npos);
}

TEST(DirectionsRun, CommandLinesRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* measure;
        int exitCode;
        const char* message;
    };
    // Bad option combinations and out-of-range counts exit with the usage code, while pair-block
    // mode exits with the failure code. Messages are substrings, so "--directions" only checks
    // that the option is named.
    const Case cases[] = {
        {{"--directions", "4", "--bearing-weights", "4"},
         "moran",
         kExitUsage,
         "--directions and --bearing-weights exclude each other"},
        {{"--directions", "0"}, "moran", kExitUsage, "--directions"},
        {{"--directions", "37"}, "moran", kExitUsage, "--directions"},
        {{"--bearing-weights", "1"}, "moran", kExitUsage, "--bearing-weights"},
        {{"--compass"}, "moran", kExitUsage, "--compass applies to a directional analysis"},
        {{"--directions", "4", "--pair-blocks"}, "moran", kExitFailure, "pair-block mode"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunTool(GenotypeRun(c.measure, c.args));
        // The first argument names the failing case in the test output.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A frequency-data run measured by Fst is refused with bearing weights, with the reason on
    // stderr.
    std::vector<std::string> fst = {"--kind", "frequencies", "--measure",
                                    "fst",    "--quiet",     "--bearing-weights",
                                    "4",      "--json",      "-"};
    fst.push_back(std::string(TOLMARA_EXAMPLES_DIR) + "/frequencies.txt");
    const CliRun run = RunTool(fst);
    EXPECT_EQ(run.exitCode, kExitFailure);
    EXPECT_NE(run.err.find("Fst is a ratio over all pairs of a class"), std::string::npos)
        << run.err;
}

} // namespace
} // namespace tolmara::cli
