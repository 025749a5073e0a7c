// Smouse & Peakall's r through tolmara-cli: the JSON's per-class P_one,
// tail and bootstrap limits (null without --bootstrap), the run's
// autocorrelation block, the corrected form shifted by 1/(n - 1), the same
// bits with 1 and 3 threads, and the options refused with other measures.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

using test::CliRun;
using test::RunTool;

// Fixed seed 11 and 99 permutations, with JSON written to standard output. Extra options go before
// the input file, which stays last.
std::vector<std::string> RRun(std::vector<std::string> more) {
    std::vector<std::string> args = {"--kind",         "multilocus", "--measure", "smouse-peakall",
                                     "--permutations", "99",         "--seed",    "11",
                                     "--quiet",        "--json",     "-"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(std::string(TOLMARA_EXAMPLES_DIR) + "/genotypes.txt");
    return args;
}

// Uses EXPECT rather than ASSERT on the exit code, so the parse is still attempted and throws on
// non-JSON output.
nlohmann::json JsonOf(const std::vector<std::string>& more) {
    const CliRun run = RunTool(RRun(more));
    EXPECT_EQ(run.exitCode, kExitSuccess) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(AutocorrelationRun, JsonCarriesTailsBootstrapAndTheCorrectedForm) {
    const nlohmann::json plain = JsonOf({});
    EXPECT_EQ(plain["measure"], "smouse-peakall");
    const nlohmann::json& block = plain["autocorrelation"];
    EXPECT_EQ(block["statistic"], "r");
    EXPECT_EQ(block["interpolated"], 0);
    EXPECT_EQ(block["bootstrap"], 0);
    const double n = plain["samples"].get<double>();
    // The expected value is -1/(n - 1); with n = 11 that would be -0.1.
    EXPECT_DOUBLE_EQ(block["e"].get<double>(), -1 / (n - 1));
    EXPECT_DOUBLE_EQ(plain["reference"].get<double>(), -1 / (n - 1));
    for (const nlohmann::json& row : plain["classes"]) {
        EXPECT_TRUE(row["boot_lower"].is_null());
        EXPECT_TRUE(row["boot_upper"].is_null());
        // An observed value equal to the reference falls in the upper tail, and p_one copies that
        // tail's p.
        const bool upper = row["observed"].get<double>() >= plain["reference"].get<double>();
        EXPECT_EQ(row["tail"], upper ? "upper" : "lower");
        EXPECT_EQ(row["p_one"], upper ? row["p_upper"] : row["p_lower"]);
        EXPECT_FALSE(row.contains("boot_used"));
    }

    // The corrected run adds 99 bootstrap resamples, and its reference becomes 0 because of the
    // 1/(n - 1) shift.
    const nlohmann::json corrected = JsonOf({"--bootstrap", "99", "--r-corrected"});
    EXPECT_EQ(corrected["autocorrelation"]["statistic"], "r_corr");
    EXPECT_EQ(corrected["reference"], 0.0);
    for (std::size_t k = 0; k < plain["classes"].size(); ++k) {
        const nlohmann::json& r = plain["classes"][k];
        const nlohmann::json& c = corrected["classes"][k];
        // The observed value and the lower limit move by exactly +1/(n - 1), while p_upper is
        // expected to stay the same.
        EXPECT_NEAR(c["observed"].get<double>(), r["observed"].get<double>() + 1 / (n - 1), 1e-12);
        EXPECT_NEAR(c["ci_lower"].get<double>(), r["ci_lower"].get<double>() + 1 / (n - 1), 1e-12);
        EXPECT_EQ(c["p_upper"], r["p_upper"]);
        EXPECT_LE(c["boot_lower"].get<double>(), c["observed"].get<double>());
        EXPECT_GE(c["boot_upper"].get<double>(), c["observed"].get<double>());
        EXPECT_EQ(c["boot_used"], 99);
        EXPECT_EQ(c["few_distinct_resamples"], false);
    }
}

TEST(AutocorrelationRun, SameClassesWithOneAndThreeThreads) {
    // With the same seed, 49 resamples on 1 thread and on 3 threads must give identical class
    // rows.
    const nlohmann::json one = JsonOf({"--bootstrap", "49", "--threads", "1"});
    const nlohmann::json three = JsonOf({"--bootstrap", "49", "--threads", "3"});
    EXPECT_EQ(one["classes"], three["classes"]);
}

TEST(AutocorrelationRun, TableCarriesTheSameColumns) {
    std::vector<std::string> args = RRun({"--bootstrap", "19"});
    const auto json = std::find(args.begin(), args.end(), "--json");
    // Removes "--json" and its "-" argument together, then writes a table to standard output
    // instead.
    args.erase(json, json + 2);
    args.insert(args.begin(), {"--table", "-"});
    const CliRun run = RunTool(args);
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // Only the heading line is checked, and the bootstrap columns must follow p_one and tail in
    // this order.
    const std::string heading = run.out.substr(0, run.out.find('\n'));
    EXPECT_NE(heading.find(",p_one,tail,boot_lower,boot_upper,boot_used,distinct_resamples"),
              std::string::npos)
        << heading;
}

TEST(AutocorrelationRun, TheReportAndSummaryNameTheCorrectedForm) {
    std::vector<std::string> args = RRun({"--r-corrected"});
    const auto json = std::find(args.begin(), args.end(), "--json");
    args.erase(json, json + 2);
    // Both outputs must state the corrected form with its formula.
    for (const char* output : {"--report", "--summary"}) {
        std::vector<std::string> with = args;
        with.insert(with.begin(), {output, "-"});
        const CliRun run = RunTool(with);
        ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
        EXPECT_NE(run.out.find("Autocorrelation coefficient r (Smouse & Peakall 1999), corrected: "
                               "r_corr = r + 1/(n - 1)"),
                  std::string::npos)
            << output;
    }
}

TEST(AutocorrelationRun, OptionsOfROnlyWithItsMeasure) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"--measure", "moran", "--bootstrap", "99"},
         "--bootstrap applies to --measure smouse-peakall"},
        {{"--measure", "loiselle", "--r-corrected"},
         "--r-corrected applies to --measure smouse-peakall"},
        {{"--measure", "smouse-peakall", "--bootstrap", "0"}, "--bootstrap"},
        {{"--measure", "smouse-peakall", "--bootstrap", "many"}, "--bootstrap"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = {"--kind", "multilocus", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(std::string(TOLMARA_EXAMPLES_DIR) + "/genotypes.txt");
        const CliRun run = RunTool(args);
        // c.args[1] is the measure name, shown when a case fails.
        EXPECT_EQ(run.exitCode, kExitUsage) << c.args[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace tolmara::cli
