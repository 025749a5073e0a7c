// Whole runs of tolmara-cli in process: data errors, outputs, seeds,
// threads, progress, cancel, and the bundled examples.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunTool;
using test::TestData;

// Common head of most runs: multilocus genotypes under the Gregorius measure, in 3 classes of
// width 1.5, so the classes cover distances 0 to 4.5. Each test appends its own options and the
// data file after these eight words.
const std::vector<std::string> kTinyGregorius = {
    "--kind", "multilocus", "--measure", "gregorius", "--classes", "3", "--class-size", "1.5"};

// Takes head by value and appends more to that copy, so the shared kTinyGregorius is never
// changed. For example, Args(kTinyGregorius, {"f.txt"}) gives the eight head words followed by
// "f.txt".
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& more) {
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

// Reads the whole file in binary mode so that CR LF line ends survive the byte-for-byte
// comparisons. A file that cannot be opened leaves the stream empty, so the result is an empty
// string; tests that expect output check for this.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives each test its own scratch folder under the system temporary folder. The folder name joins
// the test name and the process id, so two test binaries running at once never share a folder.
class CliRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("tolmara-cli-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Any folder left over from an earlier run with the same name is removed first. Without
        // this, a stale file could make checks such as EXPECT_FALSE(fs::exists(...)) fail, or make
        // a read of an output see old contents.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Only builds a path inside the scratch folder; the file need not exist, so tests also use it
    // for outputs that must never appear.
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

// A file that cannot be read is a data error with exit status 1, not a usage error with status 2.
// The message names the file and the line and quotes the bad token, and nothing reaches standard
// output. A file that does not exist fails the same way and is named too.
TEST_F(CliRunTest, BadDataExitsWith1AndTheLoadersMessage) {
    const CliRun bad = RunTool(Args(kTinyGregorius, {TestData("bad-position.txt")}));
    EXPECT_EQ(bad.exitCode, kExitFailure);
    // rfind with position 0 can only match at the start, so this checks that stderr begins with
    // the error prefix rather than merely containing it.
    EXPECT_EQ(bad.err.rfind("tolmara-cli: error: ", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find("bad-position.txt, line 10: expected"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("'abc'"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");

    const CliRun missing = RunTool(Args(kTinyGregorius, {Path("no-such-file.txt")}));
    EXPECT_EQ(missing.exitCode, kExitFailure);
    EXPECT_NE(missing.err.find("no-such-file.txt"), std::string::npos) << missing.err;
}

// With --kind, a file that no importer recognises is read as a native file
// of that kind: its reader names the line and what it expected there.
// Without --kind the message lists the formats tried.
TEST_F(CliRunTest, ANativeFileWithABadCountGetsTheNativeReadersMessage) {
    // Common start of all four messages; each case appends the quoted value it expects to be
    // echoed.
    const std::string expected =
        "line 2: expected the number of individuals (a whole number of at least 0), found ";
    const struct {
        std::string name;
        std::string secondLine;
        std::string message;
    } cases[] = {
        {"text.txt", "abc", expected + "'abc'"},
        {"fraction.txt", "2.5", expected + "'2.5'"},
        {"letters.txt", std::string(1'500'000, 'x'),
         expected + "'" + std::string(40, 'x') + "...'\n"},
        {"digits.txt", std::string(400'000, '7'),
         expected + "'" + std::string(40, '7') + "...', too large a number\n"},
    };
    // The last two cases check how overlong values are shortened: only the first 40 characters are
    // echoed, followed by "...". The all-digit value also gets "too large a number" because it
    // reads as a whole number that overflows. The trailing "\n" pins that nothing else follows in
    // the message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Path(c.name)) << "title\n" << c.secondLine << "\n3\nA\nB\nC\n";
        const CliRun run = RunTool(Args(kTinyGregorius, {Path(c.name)}));
        EXPECT_EQ(run.exitCode, kExitFailure);
        EXPECT_NE(run.err.find(c.name + ", " + c.message), std::string::npos) << run.err;
        // With --kind the message carries no list of tried formats; that list belongs only to the
        // run without --kind below.
        EXPECT_EQ(run.err.find("tried"), std::string::npos) << run.err;

        // Without --kind every importer is tried first and none recognises the file, so the
        // message lists the formats tried, beginning with SPAGeDi.
        const CliRun unnamed = RunTool({"--measure", "gregorius", Path(c.name)});
        EXPECT_EQ(unnamed.exitCode, kExitFailure);
        EXPECT_NE(unnamed.err.find("the format of the file was not recognised; tried SPAGeDi"),
                  std::string::npos)
            << unnamed.err;
    }
}

// A run the memory cannot hold (here the statistics of 10^8 permutations in
// 1000 classes) is refused before the settings step, which would have
// warned about the thin classes first.
TEST_F(CliRunTest, AnImpossibleRunIsRefusedBeforeTheSettingsStep) {
    // The memory check must refuse the run in both pairing modes, so each mode is tried with
    // otherwise identical arguments.
    for (const bool pairBlocks : {false, true}) {
        SCOPED_TRACE(pairBlocks ? "pair-block mode" : "ordinary mode");
        // 1000 classes of width 0.01 on the tiny data leave thin classes, which the settings step
        // would warn about. The absence of any "warning" on stderr therefore proves the memory
        // refusal came before that step.
        std::vector<std::string> args = {
            "--kind",       "multilocus", "--measure",      "gregorius", "--classes", "1000",
            "--class-size", "0.01",       "--permutations", "100000000", "--seed",    "1"};
        if (pairBlocks)
            args.push_back("--pair-blocks");
        args.push_back(TestData("tiny-genotypes.txt"));
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, kExitFailure);
        EXPECT_NE(run.err.find("tolmara-cli: error: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("This run needs about "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Each --skip entry that matches no locus of the three-locus file is a usage error with exit
// status 2. This covers an unknown name, a number past the last locus, 0 (numbers start at 1) and
// a number too large for any integer type, which is still reported as a missing locus rather than
// as an overflow.
TEST_F(CliRunTest, SkipEntriesThatMatchNothingAreUsageErrors) {
    const struct {
        const char* entry;
        const char* message;
    } cases[] = {
        {"PGI-X", "--skip: no locus of " /* file */},
        {"4", "--skip: there is no locus 4; "},
        {"0", "--skip: there is no locus 0; "},
        {"99999999999999999999999", "--skip: there is no locus 99999999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const CliRun run =
            RunTool(Args(kTinyGregorius, {"--skip", c.entry, TestData("tiny-genotypes.txt")}));
        EXPECT_EQ(run.exitCode, kExitUsage);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The table above checks only how each message starts. These two runs check the rest: a name
    // is quoted back, and a number is answered with how many loci the file has.
    const CliRun named =
        RunTool(Args(kTinyGregorius, {"--skip", "PGI-X", TestData("tiny-genotypes.txt")}));
    EXPECT_NE(named.err.find("is named 'PGI-X'"), std::string::npos) << named.err;
    const CliRun counted =
        RunTool(Args(kTinyGregorius, {"--skip", "4", TestData("tiny-genotypes.txt")}));
    EXPECT_NE(counted.err.find("tiny-genotypes.txt has 3 loci"), std::string::npos) << counted.err;
}

// Runs without permutations, so nothing random is involved and equal settings give equal results.
// Only the "classes" array of the JSON on stdout is returned, so runs are compared on their
// results alone.
TEST_F(CliRunTest, SkipByNameOrNumberLeavesTheLocusOut) {
    auto json = [&](std::vector<std::string> skip) {
        std::vector<std::string> args = Args(kTinyGregorius, {"--no-permutation", "--json", "-"});
        args.insert(args.end(), skip.begin(), skip.end());
        args.push_back(TestData("tiny-genotypes.txt"));
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, kExitSuccess) << run.err;
        return nlohmann::json::parse(run.out)["classes"];
    };
    const auto all = json({});
    const auto byName = json({"--skip", "6PGD-A"});
    // By name or by its number, the same locus is left out.
    EXPECT_EQ(byName, json({"--skip", "2"}));
    // Skipping must change the results; otherwise the equalities here would hold trivially.
    EXPECT_NE(byName, all);
    // One comma list that mixes a number and a name must equal the same loci given through two
    // separate --skip options.
    EXPECT_EQ(json({"--skip", "1,IDH-A"}), json({"--skip", "PGI-B", "--skip", "3"}));
}

// Every output path is checked before any output is written. A report in a folder that does not
// exist fails with exit status 1, and a JSON path that is itself a folder fails with its own
// message.
TEST_F(CliRunTest, AnUnwritableOutputExitsWith1BeforeAnythingIsWritten) {
    const std::string csv = Path("a.csv");
    const std::string report = Path("missing/r.txt");
    const CliRun run = RunTool(
        Args(kTinyGregorius, {"--csv", csv, "--report", report, TestData("tiny-genotypes.txt")}));
    EXPECT_EQ(run.exitCode, kExitFailure);
    EXPECT_NE(run.err.find("tolmara-cli: error: cannot write the report to '" + report +
                           "': the folder '" + Path("missing") + "' does not exist"),
              std::string::npos)
        << run.err;
    // --csv comes before --report on the command line and its path is writable, so its absence
    // shows the check of all outputs happened before any writing.
    EXPECT_FALSE(fs::exists(csv));

    const CliRun folder =
        RunTool(Args(kTinyGregorius, {"--json", folder_.string(), TestData("tiny-genotypes.txt")}));
    EXPECT_EQ(folder.exitCode, kExitFailure);
    EXPECT_NE(
        folder.err.find("cannot write the JSON file to '" + folder_.string() + "': it is a folder"),
        std::string::npos)
        << folder.err;
}

// Runs once with 1 thread and once with 2, using the same seed and every output sent to a file.
// Each output must be non-empty and identical across the two runs. The run date is fixed by the
// test support, so it cannot differ between the runs.
TEST_F(CliRunTest, OutputsAreByteIdenticalWhateverTheNumberOfThreads) {
    for (const char* threads : {"1", "2"}) {
        const std::string suffix = std::string("-") + threads;
        const CliRun run = RunTool(Args(
            kTinyGregorius, {"--seed", "42", "--permutations", "199", "--threads", threads,
                             "--report", Path("report" + suffix), "--csv", Path("csv" + suffix),
                             "--json", Path("json" + suffix), TestData("tiny-genotypes.txt")}));
        ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
        EXPECT_EQ(run.out, ""); // every output went to a file
    }
    for (const char* output : {"report", "csv", "json"}) {
        SCOPED_TRACE(output);
        const std::string one = ReadFile(Path(std::string(output) + "-1"));
        EXPECT_FALSE(one.empty());
        EXPECT_EQ(one, ReadFile(Path(std::string(output) + "-2")));
    }
}

// With --no-permutation the JSON reports 0 permutations and seed 0, and p_below and p_above are
// null in each of the 3 classes.
TEST_F(CliRunTest, NoPermutationLeavesTheTestColumnsEmpty) {
    const CliRun run = RunTool(
        Args(kTinyGregorius, {"--no-permutation", "--json", "-", TestData("tiny-genotypes.txt")}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    const nlohmann::json results = nlohmann::json::parse(run.out);
    EXPECT_EQ(results["permutations"], 0);
    // Nothing is random, so no seed is drawn: the output is the same every time.
    EXPECT_EQ(results["seed"], 0);
    // No seed is drawn, so unlike in ADrawnSeedIsPrintedAndIsTheSeedOfTheRun no "seed:" line
    // appears on stderr.
    EXPECT_EQ(run.err.find("seed:"), std::string::npos) << run.err;
    ASSERT_EQ(results["classes"].size(), 3u);
    for (const auto& row : results["classes"]) {
        EXPECT_TRUE(row["p_below"].is_null());
        EXPECT_TRUE(row["p_above"].is_null());
    }
}

// --pairs replaces the report on stdout with the pair count of each class. The 12 samples give
// 12*11/2 = 66 pairs: 29 + 28 + 6 = 63 are in a class, and the other 3 lie exactly on the limit 3.
TEST_F(CliRunTest, PairsListsThePairsPerClassInsteadOfTheReport) {
    const CliRun run = RunTool(
        Args(kTinyGregorius, {"--no-permutation", "--pairs", TestData("tiny-genotypes.txt")}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // 12 samples on a 4 x 3 grid of unit spacing; the 3 pairs at distance 3
    // lie on a class limit and count nowhere.
    const std::string expected = "No - Lower limit - Upper limit  - N pairs\n" +
                                 std::string(51, '-') + "\n" +
                                 "1    -    0    -    1.5    -    29\n"
                                 "2    -    1.5    -    3    -    28\n"
                                 "3    -    3    -    4.5    -    6\n";
    EXPECT_EQ(run.out, expected);
}

// The list alone needs the settings step only: no seed is drawn, no
// analysis runs; the classes are those the scheme formed.
TEST_F(CliRunTest, PairsAloneRunsOnlyTheSettingsStep) {
    // Limits 1 and 2 give classes [0,1], (1,2] and an open class above 2. The counts sum to 17 +
    // 22 + 27 = 66, every pair of the 12 samples, and pairs lying exactly at 1 or at 2 fall into
    // the class whose upper limit they equal.
    const CliRun run =
        RunTool({"--kind", "multilocus", "--measure", "gregorius", "--class-scheme", "limits",
                 "--limits", "1,2", "--pairs", TestData("tiny-genotypes.txt")});
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // No analysis runs, so no seed is drawn and none is printed.
    EXPECT_EQ(run.err.find("seed:"), std::string::npos) << run.err;
    // 17 pairs at 1, 12 at 1.41, 10 at 2, the other 27 farther.
    const std::string expected = "No - Lower limit - Upper limit  - N pairs\n" +
                                 std::string(51, '-') + "\n" +
                                 "1    -    0    -    1    -    17\n"
                                 "2    -    1    -    2    -    22\n"
                                 "3    -    2    -    > 2    -    27\n";
    EXPECT_EQ(run.out, expected);

    // With the summary or the table the run is whole, the pairs list after them.
    for (const char* option : {"--summary", "--table"}) {
        SCOPED_TRACE(option);
        const CliRun whole =
            RunTool({"--kind", "multilocus", "--measure", "gregorius", "--class-scheme", "limits",
                     "--limits", "1,2", "--seed", "1", "--permutations", "9", "--pairs", option,
                     Path("out.txt"), TestData("tiny-genotypes.txt")});
        ASSERT_EQ(whole.exitCode, kExitSuccess) << whole.err;
        EXPECT_FALSE(ReadFile(Path("out.txt")).empty());
        EXPECT_EQ(whole.out, expected);
    }
}

// Without --seed, the run draws a seed and prints it on stderr, and the JSON records the same
// value. Running again with that seed must reproduce the JSON byte for byte, even though it goes
// to stdout instead of a file.
TEST_F(CliRunTest, ADrawnSeedIsPrintedAndIsTheSeedOfTheRun) {
    const std::string json = Path("drawn.json");
    const CliRun run = RunTool(Args(
        kTinyGregorius, {"--permutations", "99", "--json", json, TestData("tiny-genotypes.txt")}));
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    std::smatch match;
    // The pattern is anchored at the start of stderr or just after a newline, so it only matches a
    // line that begins with "seed:". Group 2 captures the digits.
    ASSERT_TRUE(std::regex_search(run.err, match, std::regex("(^|\n)seed: ([0-9]+)\n"))) << run.err;
    const std::string seed = match[2];
    const nlohmann::json drawn = nlohmann::json::parse(ReadFile(json));
    // The seed is read as a 64-bit unsigned value on both sides, since drawn seeds can exceed the
    // int range.
    EXPECT_EQ(drawn["seed"].get<std::uint64_t>(), std::stoull(seed));

    // Giving that seed repeats the run exactly, and prints no seed.
    const CliRun again =
        RunTool(Args(kTinyGregorius, {"--permutations", "99", "--seed", seed, "--json", "-",
                                      TestData("tiny-genotypes.txt")}));
    ASSERT_EQ(again.exitCode, kExitSuccess) << again.err;
    EXPECT_EQ(again.out, ReadFile(json));
    EXPECT_EQ(again.err.find("seed:"), std::string::npos);
}

// Progress is drawn only when the environment says stderr is a terminal and --quiet is absent.
// Each update begins with "\r" to redraw the line in place, and the last update shows 99/99. With
// the environment left at its defaults, as RunTool passes it, no "\r" appears.
TEST_F(CliRunTest, ProgressIsDrawnOnlyOnATerminalAndNotWhenQuiet) {
    const std::vector<std::string> args =
        Args(kTinyGregorius, {"--seed", "1", "--permutations", "99", "--report", Path("r.txt")});
    CliEnvironment terminal;
    terminal.stderrIsTerminal = true;

    const CliRun drawn = RunTool(Args(args, {TestData("tiny-genotypes.txt")}), terminal);
    ASSERT_EQ(drawn.exitCode, kExitSuccess) << drawn.err;
    EXPECT_NE(drawn.err.find("\rpermutations 99/99 ["), std::string::npos) << drawn.err;

    const CliRun quiet = RunTool(Args(args, {"--quiet", TestData("tiny-genotypes.txt")}), terminal);
    EXPECT_EQ(quiet.err.find('\r'), std::string::npos) << quiet.err;
    const CliRun piped = RunTool(Args(args, {TestData("tiny-genotypes.txt")}));
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
}

// Cancellation is already requested when the run starts. The run fails with exit status 1 and the
// message "cancelled", and the report file is never created.
TEST_F(CliRunTest, ACancelledRunExitsWith1AndWritesNothing) {
    RunControl control;
    control.CancelRequested = true;
    CliEnvironment environment;
    environment.control = &control;
    const CliRun run = RunTool(Args(kTinyGregorius, {"--seed", "1", "--report", Path("r.txt"),
                                                     TestData("tiny-genotypes.txt")}),
                               environment);
    EXPECT_EQ(run.exitCode, kExitFailure);
    EXPECT_NE(run.err.find("tolmara-cli: error: cancelled\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("r.txt")));
}

// The analysis itself refuses the data rather than the command line: exit status 1, a message
// naming the allele code that breaks the --max-alleles limit, and nothing on stdout.
TEST_F(CliRunTest, ARefusedAnalysisExitsWith1WithItsMessage) {
    // Allele codes up to 4, but only codes up to 3 admitted.
    const CliRun run = RunTool({"--kind", "multilocus", "--measure", "moran", "--max-alleles", "3",
                                "--seed", "1", TestData("tiny-genotypes.txt")});
    EXPECT_EQ(run.exitCode, kExitFailure);
    EXPECT_NE(run.err.find("tolmara-cli: error: "), std::string::npos);
    EXPECT_NE(run.err.find("allele code 4"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// With a fourth class of width 1.5, the classes reach 6, past the farthest pair of the 4 x 3 grid
// (about 3.6). From the pairs list above, class 3 has 6 pairs, fewer than 20, and class 4 has
// none, so both warnings appear in that order. The run still succeeds and prints the report.
TEST_F(CliRunTest, ThinClassesAreWarnedAboutWithoutFailingTheRun) {
    const CliRun run =
        RunTool({"--kind", "multilocus", "--measure", "gregorius", "--classes", "4", "--class-size",
                 "1.5", "--no-permutation", "--seed", "1", TestData("tiny-genotypes.txt")});
    EXPECT_EQ(run.exitCode, kExitSuccess);
    EXPECT_NE(run.err.find("tolmara-cli: warning: One or more distance classes have less than 20 "
                           "pairs of individuals or pops!\n"
                           "tolmara-cli: warning: One or more distance classes have 0 pairs of "
                           "individuals or pops!\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("Results of"), std::string::npos);
}

// The environment's decimal symbol reaches both outputs written to stdout. The CSV then separates
// its fields with ';' and ends its lines with CR LF, and the pairs list prints 1.5 as 1,5.
TEST_F(CliRunTest, TheDecimalSymbolOfTheEnvironmentReachesTheOutputs) {
    CliEnvironment comma;
    comma.decimalSymbol = ',';
    const CliRun run =
        RunTool(Args(kTinyGregorius, {"--seed", "1", "--permutations", "99", "--csv", "-",
                                      "--pairs", TestData("tiny-genotypes.txt")}),
                comma);
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // rfind at position 0 requires the CSV header to be the first thing on stdout, ahead of the
    // pairs list.
    EXPECT_EQ(run.out.rfind("Distance;N Pairs;CI_1;D_ob;D_ex;CI_2;P(D)<-CI;P(D)>+CI\r\n", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("1    -    0    -    1,5    -    29\n"), std::string::npos) << run.out;
}

// The whole report of one run, character for character.
TEST_F(CliRunTest, GoldenReportOfATinyRun) {
    const CliRun run =
        RunTool({"--kind", "multilocus", "--measure", "common", "--classes", "3", "--class-size",
                 "1.5", "--permutations", "99", "--confidence", "90", "--skip", "IDH-A", "--seed",
                 "20240611", "--threads", "2", TestData("tiny-genotypes.txt")});
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    EXPECT_EQ(run.out, ReadFile(TestData("tiny-common-report.txt")));
}

// Every measure runs on the bundled example of its kind with the default
// settings and finds the nearest class significantly more alike than
// random pairs: below the lower confidence limit for distances and Geary's
// c, above the upper one for similarities and Moran's I.
TEST_F(CliRunTest, ClassSchemesReachTheJson) {
    // Without permutations the JSON is deterministic, so each class scheme can be checked through
    // its fields. The width scheme defaults to the strict boundary, has no cap, counts no pairs
    // beyond a cap, and gives each class row its distance and participation fields.
    const std::vector<std::string> head = {
        "--kind", "multilocus", "--measure", "gregorius", "--no-permutation", "--json", "-"};
    auto json = [&](std::vector<std::string> more) {
        std::vector<std::string> args = Args(head, more);
        args.push_back(TestData("tiny-genotypes.txt"));
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, kExitSuccess) << run.err;
        return nlohmann::json::parse(run.out);
    };
    const auto width = json({"--classes", "3", "--class-size", "1.5"});
    EXPECT_EQ(width["class_scheme"], "width");
    EXPECT_EQ(width["boundary"], "strict");
    EXPECT_TRUE(width["max_distance"].is_null());
    EXPECT_EQ(width["pairs_beyond_cap"], 0);
    for (const char* field :
         {"mean_distance", "min_distance", "max_distance", "participation", "participation_cv"}) {
        EXPECT_TRUE(width["classes"][0].contains(field)) << field;
    }

    // "50%" gives a cap on the distances taken. The count scheme defaults to the upper boundary,
    // some pairs lie beyond the cap, and the upper limit of the last of the 2 classes equals the
    // largest distance inside it.
    const auto count = json({"--class-scheme", "count", "--classes", "2", "--max-distance", "50%"});
    EXPECT_EQ(count["class_scheme"], "count");
    EXPECT_EQ(count["boundary"], "upper");
    EXPECT_GT(count["max_distance"].get<double>(), 0);
    EXPECT_GT(count["pairs_beyond_cap"].get<long long>(), 0);
    ASSERT_EQ(count["classes"].size(), 2u);
    EXPECT_EQ(count["classes"][1]["upper"], count["classes"][1]["max_distance"]);

    // A last limit below the farthest pair: one more class, open above.
    const auto limits = json({"--class-scheme", "limits", "--limits", "1"});
    // The farthest pair lies beyond 1, so the class above the single limit starts at 1 and has no
    // upper limit (null).
    ASSERT_EQ(limits["classes"].size(), 2u);
    EXPECT_TRUE(limits["classes"][1]["upper"].is_null());
    EXPECT_EQ(limits["classes"][1]["lower"], 1.0);
}

TEST(BundledExamples, DefaultRunsFindSpatialStructureAtShortDistances) {
    const struct {
        const char* kind;
        const char* measure;
        const char* file;
        const char* coords;
        bool similarity;
    } cases[] = {
        {"multilocus", "gregorius", "genotypes.txt", "planar", false},
        {"multilocus", "moran", "genotypes.txt", "planar", true},
        {"multilocus", "geary", "genotypes.txt", "planar", false},
        {"multilocus", "common", "genotypes.txt", "planar", true},
        {"frequencies", "gregorius", "frequencies.txt", "geographic", false},
        {"frequencies", "nei", "frequencies.txt", "geographic", false},
        {"frequencies", "fst", "frequencies.txt", "geographic", false},
        {"traits", "block", "traits.txt", "planar", false},
        {"bands", "sharing", "bands.txt", "geographic", false},
        {"bands", "tanimoto", "bands.txt", "geographic", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.measure);
        const CliRun run =
            RunTool({"--kind", c.kind, "--measure", c.measure, "--coords", c.coords, "--seed", "1",
                     "--json", "-", std::string(TOLMARA_EXAMPLES_DIR) + "/" + c.file});
        ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
        EXPECT_EQ(run.err, ""); // no thin classes either
        const nlohmann::json results = nlohmann::json::parse(run.out);
        // 10 classes is the default class count checked in DefaultsAreThoseOfTheSettingsDialogs.
        ASSERT_EQ(results["classes"].size(), 10u);
        const nlohmann::json& nearest = results["classes"][0];
        if (c.similarity) {
            EXPECT_GT(nearest["observed"].get<double>(), nearest["ci_upper"].get<double>());
        } else {
            EXPECT_LT(nearest["observed"].get<double>(), nearest["ci_lower"].get<double>());
        }
    }
}

// The frequencies example warns only when no --coords is given, and either position type silences
// it. The traits example never warns, because its positions do not look like degrees.
TEST(BundledExamples, PositionsThatLookLikeDegreesAreNamedWhenReadAsXY) {
    // The warning comes only when nobody said how the positions are meant.
    const std::string frequencies = std::string(TOLMARA_EXAMPLES_DIR) + "/frequencies.txt";
    const std::string traits = std::string(TOLMARA_EXAMPLES_DIR) + "/traits.txt";
    const struct {
        std::vector<std::string> coords;
        std::string file;
        bool warned;
    } cases[] = {
        {{}, frequencies, true},
        {{"--coords", "planar"}, frequencies, false},
        {{"--coords", "geographic"}, frequencies, false},
        {{}, traits, false}, // km to two decimals
    };
    for (const auto& c : cases) {
        // c.coords[1] is the word after --coords, which labels the case in the trace.
        SCOPED_TRACE(c.file + (c.coords.empty() ? "" : " " + c.coords[1]));
        const bool traitsFile = c.file == traits;
        std::vector<std::string> arguments = {"--kind",
                                              traitsFile ? "traits" : "frequencies",
                                              "--measure",
                                              traitsFile ? "block" : "nei",
                                              "--no-permutation",
                                              "--csv",
                                              "-"};
        arguments.insert(arguments.end(), c.coords.begin(), c.coords.end());
        arguments.push_back(c.file);
        const CliRun run = RunTool(arguments);
        ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
        // Compares whether the warning is present with the case's expected flag, so an unexpected
        // warning fails as much as a missing one.
        EXPECT_EQ(run.err.find("look like longitude/latitude") != std::string::npos, c.warned)
            << run.err;
    }
}

} // namespace
} // namespace tolmara::cli
