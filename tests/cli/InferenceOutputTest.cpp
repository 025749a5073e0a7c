// The inference outputs of tolmara-cli: p-values and corrections in the
// JSON, the summary and the tidy table, and the fixed outputs left as they
// were.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"
#include "inference/Jackknife.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

using test::CliRun;
using test::RunTool;

// MoranRun builds one fixed Moran run over the bundled genotypes: 999 permutations, seed 7, quiet.
// The caller's options go in the middle and the data file goes last. With the seed fixed, two
// calls that differ only in their extra options permute identically, so their outputs can be
// compared exactly.
std::vector<std::string> MoranRun(std::vector<std::string> more) {
    std::vector<std::string> args = {"--kind",         "multilocus", "--measure", "moran",
                                     "--permutations", "999",        "--seed",    "7",
                                     "--quiet"};
    // The extra options are inserted before the data file is appended, so the input path always
    // stays the final argument.
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(std::string(TOLMARA_EXAMPLES_DIR) + "/genotypes.txt");
    return args;
}

// CsvRows splits the text into lines and each line at every comma, with no quoting rules, so a
// field that holds a comma would be split. For example "a,,b" gives {"a", "", "b"}, and an empty
// line gives one empty field.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            // On the last field, comma is npos and comma - start wraps to a huge count, which
            // substr clamps to the end of the line. The last field therefore takes the rest of the
            // line.
            fields.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Both runs write the report and the CSV to stdout. The second run only adds --correction
// bonferroni, so any byte of difference would mean the correction reaches outputs that must stay
// fixed.
TEST(InferenceOutput, NewOptionsLeaveTheReportAndCsvAsTheyWere) {
    const CliRun plain = RunTool(MoranRun({"--report", "-", "--csv", "-"}));
    ASSERT_EQ(plain.exitCode, kExitSuccess) << plain.err;
    const CliRun withAll =
        RunTool(MoranRun({"--report", "-", "--csv", "-", "--correction", "bonferroni"}));
    ASSERT_EQ(withAll.exitCode, kExitSuccess) << withAll.err;
    EXPECT_EQ(plain.out, withAll.out);
}

// The JSON run and the table run use the same seed and options, so the table's numbers must equal
// the JSON's class by class, apart from columns the JSON does not have.
TEST(InferenceOutput, TableAndJsonAgreeAndNameTheCorrection) {
    const CliRun json =
        RunTool(MoranRun({"--json", "-", "--correction", "progressive", "--jackknife"}));
    ASSERT_EQ(json.exitCode, kExitSuccess) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["correction"], "progressive");
    const CliRun table =
        RunTool(MoranRun({"--table", "-", "--correction", "progressive", "--jackknife"}));
    ASSERT_EQ(table.exitCode, kExitSuccess) << table.err;
    const auto rows = CsvRows(table.out);
    // The table has one header row plus one row per JSON class, so table row k + 1 pairs with JSON
    // class k.
    ASSERT_EQ(rows.size(), parsed["classes"].size() + 1);
    const std::vector<std::string>& header = rows[0];
    // With --jackknife the standard error is the table's last column.
    EXPECT_EQ(header.back(), "jackknife_se");
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
        const nlohmann::json& row = parsed["classes"][k];
        // Column 0 is not compared; c starts at 1.
        for (std::size_t c = 1; c < header.size(); ++c) {
            // Header names that are not keys of the JSON class are skipped, so only shared columns
            // are compared.
            if (!row.contains(header[c]))
                continue; // the table's own columns: class, distance, significant
            const std::string& field = rows[k + 1][c];
            // A JSON null must appear in the table as an empty field, not as a zero or a word.
            if (row[header[c]].is_null()) {
                EXPECT_EQ(field, "") << header[c] << " class " << k + 1;
            } else {
                // The comparison is exact, so the table must write each value with enough digits
                // that std::stod gives back the very same double.
                EXPECT_EQ(std::stod(field), row[header[c]].get<double>())
                    << header[c] << " class " << k + 1;
            }
        }
        // 999 permutations: every share is a count over 999, written exactly.
        const double above = row["p_above"].get<double>();
        // If p_above is 12/999, then above * 999 rounds back to 12, and 12/999 must be the same
        // double that was written.
        EXPECT_EQ(above, std::round(above * 999) / 999);
        // The two counts must add up to 999: with 12 above, p_below must be exactly 987/999.
        EXPECT_EQ(row["p_below"].get<double>(), (999 - std::round(above * 999)) / 999);
    }
    // The nearest classes of the bundled beech trees are clearly structured.
    const auto significant = std::find(header.begin(), header.end(), "significant");
    ASSERT_NE(significant, header.end());
    // rows[1] is the first distance class, and it must be flagged "1".
    EXPECT_EQ(rows[1][static_cast<std::size_t>(significant - header.begin())], "1");
    // The expected value works out to 0.02, the same p that the summary test looks for as text.
    EXPECT_NEAR(parsed["oden_p"].get<double>(), 10 * 2.0 / 1000, 1e-12);
}

TEST(InferenceOutput, SummaryListsSettingsClassesAndGlobalResults) {
    // --correction is not given here, so the summary is expected to name holm. The "3\n" fragment
    // checks that the entry left out by --skip is listed.
    const CliRun run = RunTool(MoranRun({"--summary", "-", "--skip", "3"}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // Each fragment may appear anywhere in the output, so only their presence is checked, not
    // their order. The "7\n" and "3\n" fragments also require that those values end a line.
    for (const char* expected :
         {"seed:", "7\n", "correction:", "holm", "left out:", "3\n", "p_holm", "Sig",
          "Oden's criterion (whole correlogram): p = 0.02 (significant)",
          "x-intercept: ", "version:"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
}

// Number maps a JSON null to nullopt and any other value to its double, so that gaps reach
// JackknifeOverLoci as missing values.
std::optional<double> Number(const nlohmann::json& value) {
    return value.is_null() ? std::nullopt : std::optional<double>(value.get<double>());
}

// JackknifeCase is one data set of the parameterised suite. It holds the --kind and --measure
// values and the example file name. entries is the number of loci in that file, which both the
// loci check and the skip loops rely on.
struct JackknifeCase {
    const char* kind;
    const char* measure;
    const char* file;
    int entries;
};

class JackknifeOutput : public ::testing::TestWithParam<JackknifeCase> {
  protected:
    // Results runs without permutations, with Mantel and JSON to stdout, the caller's options, and
    // the file last. It uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void
    // function, and this one returns the parsed JSON.
    nlohmann::json Results(std::vector<std::string> more) const {
        const JackknifeCase& c = GetParam();
        std::vector<std::string> args = {"--kind",   c.kind,    "--measure",
                                         c.measure,  "--quiet", "--no-permutation",
                                         "--mantel", "--json",  "-"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(std::string(TOLMARA_EXAMPLES_DIR) + "/" + c.file);
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, kExitSuccess) << run.err;
        return nlohmann::json::parse(run.out);
    }
};

// The jackknife's leave-one-out values are those of runs with that entry
// left out by --skip (up to rounding: the one-pass jackknife adds the pair
// values in another order, and the pseudovalues multiply that by the
// number of loci).
TEST_P(JackknifeOutput, EqualsTheErrorsOfRunsWithEachEntrySkipped) {
    // A single jackknife run over every entry gives the written standard errors that the skip runs
    // are checked against.
    const nlohmann::json all = Results({"--jackknife"});
    const int entries = GetParam().entries;
    // loci must equal entries, so every entry of each example file has to count for the jackknife.
    ASSERT_EQ(all["jackknife"]["loci"], entries);
    const std::size_t classes = all["classes"].size();
    std::vector<std::vector<std::optional<double>>> classValues(classes);
    std::vector<std::optional<double>> references;
    std::vector<std::optional<double>> mantelR;
    // --skip numbers entries from 1, so this loop makes one run per entry, from 1 to entries.
    for (int skipped = 1; skipped <= entries; ++skipped) {
        const nlohmann::json without = Results({"--skip", std::to_string(skipped)});
        for (std::size_t k = 0; k < classes; ++k)
            classValues[k].push_back(Number(without["classes"][k]["observed"]));
        // reference is read as a plain double, so every skip run must write a number there.
        references.push_back(without["reference"].get<double>());
        mantelR.push_back(Number(without["mantel"]["r"]));
    }
    // expectSE recomputes the error from the full estimate and the leave-one-out values, then
    // compares with a relative tolerance floored at 1e-3. An SE of 0.05 allows 5e-11, and an SE of
    // 1e-6 allows 1e-12.
    const auto expectSE = [](const nlohmann::json& written, double estimate,
                             const std::vector<std::optional<double>>& leaveOneOut) {
        const std::optional<double> se = JackknifeOverLoci(estimate, leaveOneOut).standardError;
        // An ASSERT inside this void lambda returns only from the lambda, so the remaining classes
        // are still checked.
        ASSERT_TRUE(se);
        ASSERT_FALSE(written.is_null());
        EXPECT_NEAR(written.get<double>(), *se, 1e-9 * std::max(1e-3, *se));
    };
    for (std::size_t k = 0; k < classes; ++k) {
        SCOPED_TRACE("class " + std::to_string(k + 1));
        expectSE(all["classes"][k]["jackknife_se"], all["classes"][k]["observed"].get<double>(),
                 classValues[k]);
    }
    expectSE(all["jackknife"]["reference_se"], all["reference"].get<double>(), references);
    expectSE(all["jackknife"]["mantel_r_se"], all["mantel"]["r"].get<double>(), mantelR);
}

TEST_P(JackknifeOutput, TheThreadsDoNotChangeTheErrors) {
    // The whole JSON documents must be equal, so the jackknife must give the same numbers and text
    // with 1 thread and with 3.
    EXPECT_EQ(Results({"--jackknife", "--threads", "1"}),
              Results({"--jackknife", "--threads", "3"}));
}

// Skipping entries 3 up to entries leaves only entries 1 and 2. With 10 entries this adds eight
// --skip options; with the 3 trait entries it adds one.
TEST_P(JackknifeOutput, FewerThanThreeEntriesGiveNoError) {
    std::vector<std::string> more = {"--jackknife"};
    for (int skipped = 3; skipped <= GetParam().entries; ++skipped)
        more.insert(more.end(), {"--skip", std::to_string(skipped)});
    const nlohmann::json two = Results(more);
    EXPECT_EQ(two["jackknife"]["loci"], 2);
    // With two loci the note is written word for word, and the errors are null rather than zero or
    // absent.
    EXPECT_EQ(two["jackknife"]["note"], "n/a (fewer than 3 informative loci)");
    EXPECT_TRUE(two["jackknife"]["reference_se"].is_null());
    EXPECT_TRUE(two["classes"][0]["jackknife_se"].is_null());
}

// Eleven cases: six measures on genotypes, two on bands, two on frequencies and one on traits.
// Every TEST_P above runs once for each.
INSTANTIATE_TEST_SUITE_P(
    Examples, JackknifeOutput,
    ::testing::Values(JackknifeCase{"multilocus", "gregorius", "genotypes.txt", 10},
                      JackknifeCase{"multilocus", "moran", "genotypes.txt", 10},
                      JackknifeCase{"multilocus", "geary", "genotypes.txt", 10},
                      JackknifeCase{"multilocus", "common", "genotypes.txt", 10},
                      JackknifeCase{"multilocus", "loiselle", "genotypes.txt", 10},
                      JackknifeCase{"multilocus", "ritland", "genotypes.txt", 10},
                      JackknifeCase{"bands", "tanimoto", "bands.txt", 32},
                      JackknifeCase{"bands", "sharing", "bands.txt", 32},
                      JackknifeCase{"frequencies", "gregorius", "frequencies.txt", 8},
                      JackknifeCase{"frequencies", "nei", "frequencies.txt", 8},
                      JackknifeCase{"traits", "block", "traits.txt", 3}));

TEST(InferenceOutput, SummaryShowsTheJackknifeIntervals) {
    const CliRun run = RunTool(MoranRun({"--summary", "-", "--jackknife", "--mantel"}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // The summary must show the jackknife setting, the per-class SE column, the ± 2 SE intervals,
    // the loci count and the Mantel r error.
    for (const char* expected : {"jackknife:", "over loci", "JK SE", "approximate ± 2 SE",
                                 "Jackknife over loci: 10 loci", "jackknife SE of r = "}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
}

TEST(InferenceOutput, UnknownCorrectionIsAUsageError) {
    // Correction names are case sensitive, so "Holm" is refused with the usage exit code, and the
    // message lists the accepted names.
    const CliRun run = RunTool(MoranRun({"--correction", "Holm"}));
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_NE(run.err.find("--correction: expected none, bonferroni, holm or progressive, found "
                           "'Holm'"),
              std::string::npos)
        << run.err;
}

// KinshipRun mirrors MoranRun for the Loiselle measure, with 99 permutations and seed 7.
std::vector<std::string> KinshipRun(std::vector<std::string> more) {
    std::vector<std::string> args = {"--kind",   "multilocus",     "--measure",
                                     "loiselle", "--quiet",        "--seed",
                                     "7",        "--permutations", "99"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(std::string(TOLMARA_EXAMPLES_DIR) + "/genotypes.txt");
    return args;
}

TEST(KinshipOutput, SummaryAndJsonCarryF1SlopeAndSp) {
    const CliRun summary = RunTool(KinshipRun({"--summary", "-", "--jackknife"}));
    ASSERT_EQ(summary.exitCode, kExitSuccess) << summary.err;
    for (const char* expected :
         {"Fine-scale spatial genetic structure", "estimator: Loiselle (Nason)",
          "small-sample term: D_l/(n_l-1) per locus", "10 loci used", "F1 = ", "b = ",
          "(H1: b < 0)", "Sp = -b/(1 - F1) = ", "test of b: p_lower", "approximate ± 2 SE"}) {
        EXPECT_NE(summary.out.find(expected), std::string::npos) << expected << "\n" << summary.out;
    }
    const CliRun run = RunTool(KinshipRun({"--json", "-", "--jackknife"}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    const nlohmann::json& fsgs = json["fsgs"];
    // Each key must be present, even one whose value is null, as dmin is below.
    for (const char* key : {"estimator", "f1", "b", "sp", "b_p_upper", "b_p_lower", "b_p_two",
                            "regression_pairs", "pairs_at_zero", "dmin", "dmax", "note"}) {
        EXPECT_TRUE(fsgs.contains(key)) << key;
    }
    EXPECT_EQ(fsgs["estimator"], "Loiselle (Nason)");
    // Sp is recomputed from the b and F1 written in the same object, so the three values must
    // agree to about 1e-15.
    EXPECT_NEAR(fsgs["sp"].get<double>(), -fsgs["b"].get<double>() / (1 - fsgs["f1"].get<double>()),
                1e-15);
    // F1 is the first class's observed value, taken without any further rounding.
    EXPECT_EQ(fsgs["f1"], json["classes"][0]["observed"]);
    // Without --regression-range no lower bound is stated, and dmin is written as null.
    EXPECT_TRUE(fsgs["dmin"].is_null());
    for (const char* key : {"f1_se", "b_se", "sp_se"})
        EXPECT_TRUE(json["jackknife"][key].is_number()) << key;
    // Other measures have no such object.
    const CliRun moran = RunTool(MoranRun({"--json", "-", "--jackknife"}));
    const nlohmann::json other = nlohmann::json::parse(moran.out);
    EXPECT_FALSE(other.contains("fsgs"));
    EXPECT_FALSE(other["jackknife"].contains("b_se"));
}

TEST(KinshipOutput, RegressionRangeIsCheckedAndStated) {
    const CliRun run = RunTool(KinshipRun({"--json", "-", "--regression-range", "100,800"}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    const nlohmann::json fsgs = nlohmann::json::parse(run.out)["fsgs"];
    // The bounds given on the command line come back as numbers, not as text.
    EXPECT_EQ(fsgs["dmin"], 100.0);
    EXPECT_EQ(fsgs["dmax"], 800.0);
    // The refused values are bounds in descending order, a single number and a non-number. The
    // last case checks only that the message names the option.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"--regression-range", "800,100"}, "--regression-range: expected DMIN,DMAX"},
        {{"--regression-range", "100"}, "--regression-range: expected DMIN,DMAX"},
        {{"--regression-range", "a,5"}, "--regression-range"},
    };
    for (const auto& c : refused) {
        const CliRun bad = RunTool(KinshipRun(c.args));
        // c.args[1] is the value that was refused, used to label a failure.
        EXPECT_EQ(bad.exitCode, kExitUsage) << c.args[1];
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    }
    // For a measure other than loiselle or ritland, the option is refused outright, whatever
    // bounds it is given.
    const CliRun moran = RunTool(MoranRun({"--regression-range", "1,2"}));
    EXPECT_EQ(moran.exitCode, kExitUsage);
    EXPECT_NE(moran.err.find("--regression-range applies to --measure loiselle or ritland"),
              std::string::npos)
        << moran.err;
}

} // namespace
} // namespace tolmara::cli
