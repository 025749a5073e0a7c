// --shard K/N --partial FILE and `tolmara-cli merge`: shards of uneven sizes
// merge into the bytes of one whole run; partials of different runs, gaps,
// overlaps and damaged files are refused with a message and no output.

#include "cli/CliTestSupport.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunTool;

// The example data comes from the directory given at build time by TOLMARA_EXAMPLES_DIR.
std::string Example() {
    return std::string(TOLMARA_EXAMPLES_DIR) + "/genotypes.txt";
}

// 101 permutations: two shards of 50 and 51, three of 33, 34 and 34.
const std::vector<std::string> kMoran = {"--kind",    "multilocus", "--measure",      "moran",
                                         "--seed",    "2024",       "--permutations", "101",
                                         "--classes", "6"};

// Returns the file's bytes unchanged; binary mode keeps line ends, so outputs can be compared byte
// for byte. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes `head` by value and appends `more`. Calls nest it to build settings, then options, then
// the data path last.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& more) {
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

// Each test gets a fresh, uniquely named temporary folder. All partials and outputs are written
// there, and TearDown deletes the folder with everything in it.
class ShardMerge : public ::testing::Test {
  protected:
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed. A failure ends the test before `folder_` is set.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tolmara-shards-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // Runs shard k of n of `settings` into the partial `name`.
    std::string Shard(int k, int n, const std::vector<std::string>& settings = kMoran,
                      const std::string& data = Example()) {
        // The name depends only on k and n, so a second shard with the same k/n overwrites the
        // first. Tests that must keep a partial rename it away before running the next shard.
        const std::string name =
            Path("shard-" + std::to_string(k) + "-of-" + std::to_string(n) + ".part");
        // The command line is the settings, then --shard K/N and --partial, then the data file
        // last.
        const CliRun run =
            RunTool(Args(settings, {"--shard", std::to_string(k) + "/" + std::to_string(n),
                                    "--partial", name, data}));
        // EXPECT rather than ASSERT, because the helper returns a value. A failed shard is
        // recorded and its path is still returned for the merge to reject.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return name;
    }

    // Runs the `merge` subcommand with the partials first and the output options after them.
    CliRun Merge(const std::vector<std::string>& partials,
                 const std::vector<std::string>& outputs) {
        return RunTool(Args(Args({"merge"}, partials), outputs));
    }

    fs::path folder_;
};

// Reference outputs come from one whole run. The same settings are then split into 2 and 3 shards;
// with 101 permutations that is 50/51 and 33/34/34. Each merge must reproduce all three files byte
// for byte.
TEST_F(ShardMerge, TwoAndThreeUnevenShardsGiveTheOutputsOfOneRun) {
    const std::vector<std::string> files = {"report.txt", "results.csv", "results.json"};
    const auto outputs = [&](const std::string& stem) {
        return std::vector<std::string>{"--report", Path(stem + files[0]),
                                        "--csv",    Path(stem + files[1]),
                                        "--json",   Path(stem + files[2])};
    };
    const CliRun whole = RunTool(Args(Args(kMoran, outputs("whole-")), {Example()}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;

    for (const int shards : {2, 3}) {
        SCOPED_TRACE(std::to_string(shards) + " shards");
        std::vector<std::string> partials;
        // The shards are listed from last to first, so the merge must order them by the
        // permutations they hold and not by their place on the command line.
        for (int k = shards; k >= 1; --k) // any order
            partials.push_back(Shard(k, shards));
        const std::string stem = "merged" + std::to_string(shards) + "-";
        const CliRun merged = Merge(partials, outputs(stem));
        ASSERT_EQ(merged.exitCode, 0) << merged.err;
        // When every output goes to a file, the merge prints nothing.
        EXPECT_EQ(merged.out, "");
        for (const std::string& file : files)
            EXPECT_EQ(ReadFile(Path(stem + file)), ReadFile(Path("whole-" + file))) << file;
    }
    // Without outputs the report goes to standard output, as in one run.
    const CliRun toStandardOutput = Merge({Shard(1, 2), Shard(2, 2)}, {});
    // These Shard calls reuse the names from the two-shard loop and overwrite those partials. The
    // report of a merge without output options must match the whole run's report file.
    EXPECT_EQ(toStandardOutput.out, ReadFile(Path("whole-report.txt")));
}

TEST_F(ShardMerge, TheMantelTestJackknifeSummaryAndTableMergeAsOneRun) {
    const std::vector<std::string> settings =
        Args(kMoran, {"--mantel-log", "--jackknife", "--correction", "progressive"});
    const std::vector<std::string> files = {"results.json", "summary.txt", "table.csv"};
    const auto outputs = [&](const std::string& stem) {
        return std::vector<std::string>{"--json",    Path(stem + files[0]),
                                        "--summary", Path(stem + files[1]),
                                        "--table",   Path(stem + files[2])};
    };
    const CliRun whole = RunTool(Args(Args(settings, outputs("whole-")), {Example()}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const CliRun merged = Merge(
        {Shard(3, 3, settings), Shard(1, 3, settings), Shard(2, 3, settings)}, outputs("merged-"));
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    for (const std::string& file : files)
        EXPECT_EQ(ReadFile(Path("merged-" + file)), ReadFile(Path("whole-" + file))) << file;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("merged-results.json")));
    // Checks that the merged Mantel result holds a number here and not a null or a missing value.
    EXPECT_TRUE(json["mantel"]["p_two"].is_number()) << json["mantel"];

    // A partial without the Mantel statistics of its run is not merged.
    const std::string first = Shard(1, 2, settings);
    std::string text = ReadFile(first);
    // Depends on the partial's JSON layout, where "mantelStatistics" follows another member on a
    // new line with a one-space indent. If the layout changes, the ASSERT below stops the test.
    const std::size_t cut = text.find(",\n \"mantelStatistics\"");
    ASSERT_NE(cut, std::string::npos);
    // The closing brace is written back so the file stays valid JSON. The refusal then comes from
    // the missing Mantel data and not from a parse error.
    std::ofstream(first, std::ios::trunc) << text.substr(0, cut) << "\n}\n";
    const CliRun refused = Merge({first, Shard(2, 2, settings)}, outputs("refused-"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("holds no Mantel statistics"), std::string::npos) << refused.err;
    // A refused merge must not leave a partly written output file.
    EXPECT_FALSE(fs::exists(Path("refused-results.json")));
}

// The bootstrap of r is left to the merging run: from the same seed it
// gives the whole run's interval, with the corrected form kept.
TEST_F(ShardMerge, SmousePeakallWithBootstrapMergesAsOneRun) {
    // Two shards of 99 permutations each carry --bootstrap 49 and --r-corrected. The merge must
    // match the whole run, bootstrap interval included.
    const std::vector<std::string> settings = {
        "--kind",         "multilocus",  "--measure", "smouse-peakall",
        "--permutations", "99",          "--seed",    "5",
        "--quiet",        "--bootstrap", "49",        "--r-corrected"};
    const std::vector<std::string> files = {"results.json", "summary.txt", "table.csv"};
    const auto outputs = [&](const std::string& stem) {
        return std::vector<std::string>{"--json",    Path(stem + files[0]),
                                        "--summary", Path(stem + files[1]),
                                        "--table",   Path(stem + files[2])};
    };
    const CliRun whole = RunTool(Args(Args(settings, outputs("whole-")), {Example()}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const CliRun merged = Merge({Shard(2, 2, settings), Shard(1, 2, settings)}, outputs("merged-"));
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    for (const std::string& file : files)
        EXPECT_EQ(ReadFile(Path("merged-" + file)), ReadFile(Path("whole-" + file))) << file;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("merged-results.json")));
    // "r_corr" shows that --r-corrected survived the merge. The next line checks that the first
    // class carries a bootstrap bound.
    EXPECT_EQ(json["autocorrelation"]["statistic"], "r_corr");
    EXPECT_TRUE(json["classes"][0]["boot_lower"].is_number());
}

TEST_F(ShardMerge, PartsOfOtherRunsGapsAndOverlapsAreRefusedWithoutOutput) {
    // A shard of the same run on a data file one byte longer.
    const std::string copy = Path("genotypes-copy.txt");
    // A copy of the example with one newline appended: the same settings but different data bytes.
    fs::copy_file(Example(), copy);
    std::ofstream(copy, std::ios::app) << "\n";
    const std::string otherData = Path("other-data.part");
    // Renamed at once, because the Shard(2, 3) call below writes to the same name.
    fs::rename(Shard(2, 3, kMoran, copy), otherData);
    const std::string first = Shard(1, 3);
    const std::string second = Shard(2, 3);
    const std::string third = Shard(3, 3);
    // Shard 1 of 2 covers permutations 1 to 50, which overlaps shard 2 of 3 (34 to 67) in 34 to
    // 50.
    const std::string half = Shard(1, 2);
    const std::string otherSeed = Path("other-seed.part");
    std::vector<std::string> changed = kMoran;
    // Index 5 is the value after "--seed"; 2024 becomes 7.
    changed[5] = "7";
    // Run directly rather than through Shard, which would write to the name of `second` and
    // overwrite it.
    ASSERT_EQ(
        RunTool(Args(changed, {"--shard", "2/3", "--partial", otherSeed, Example()})).exitCode, 0);
    // The first 200 bytes of a valid partial: a truncated file that must be refused as "not JSON".
    std::ofstream(Path("damaged.part")) << ReadFile(second).substr(0, 200);

    const struct {
        std::vector<std::string> partials;
        std::string message;
    } refusals[] = {
        {{first, otherSeed, third},
         "'" + first + "' and '" + otherSeed +
             "' are not parts of the same run: --seed is '2024' in '" + first + "' and '7' in '" +
             otherSeed + "'"},
        {{first, otherData, third}, "are not parts of the same run: the data files differ: '"},
        {{first, third}, "permutations 34 to 67 are in no partial result"},
        {{second, third}, "permutations 1 to 33 are in no partial result"},
        {{first, second}, "permutations 68 to 101 are in no partial result"},
        {{half, second, third},
         "permutations 34 to 50 are in both '" + half + "' and '" + second + "'"},
        {{first, first, second, third},
         "permutations 1 to 33 are in both '" + first + "' and '" + first + "'"},
        {{first, Path("damaged.part"), third},
         "cannot read the partial result '" + Path("damaged.part") +
             "': not a partial result of tolmara-cli (not JSON)"},
        {{first, Path("missing.part")}, "cannot read the partial result '" + Path("missing.part")},
    };
    // Each refusal must end in failure, name the fault and leave no out.csv. Since no earlier case
    // may create the file either, the check stays meaningful across the loop.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        const CliRun run = Merge(refusal.partials, {"--csv", Path("out.csv")});
        EXPECT_EQ(run.exitCode, kExitFailure);
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Path("out.csv")));
    }

    // The data file changed after the shards ran.
    const std::string before = Shard(1, 1, kMoran, copy);
    std::ofstream(copy, std::ios::app) << "\n";
    const CliRun changedData = Merge({before}, {"--csv", Path("out.csv")});
    EXPECT_EQ(changedData.exitCode, kExitFailure);
    EXPECT_NE(changedData.err.find("has changed since the partial results were written"),
              std::string::npos)
        << changedData.err;
    EXPECT_FALSE(fs::exists(Path("out.csv")));
}

// The pair-block mode: shards hold blocks of pairs (16 for these 300
// samples: 1-5, 6-10, 11-16 in three shards), under every permutation.
TEST_F(ShardMerge, PairBlockShardsGiveTheOutputsOfOnePairBlockRun) {
    // By the comment above this test, 300 samples form 16 pair blocks. Three shards hold blocks
    // 1–5, 6–10 and 11–16, and two shards hold 1–8 and 9–16, as the overlap message further down
    // shows.
    const std::vector<std::string> blocks = Args(kMoran, {"--pair-blocks"});
    const std::vector<std::string> files = {"report.txt", "results.csv", "results.json"};
    const auto outputs = [&](const std::string& stem) {
        return std::vector<std::string>{"--report", Path(stem + files[0]),
                                        "--csv",    Path(stem + files[1]),
                                        "--json",   Path(stem + files[2])};
    };
    const CliRun whole = RunTool(Args(Args(blocks, outputs("whole-")), {Example()}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    for (const int shards : {2, 3}) {
        SCOPED_TRACE(std::to_string(shards) + " shards");
        std::vector<std::string> partials;
        // Shards again run from last to first, each with the --pair-blocks settings.
        for (int k = shards; k >= 1; --k)
            partials.push_back(Shard(k, shards, blocks));
        const std::string stem = "merged" + std::to_string(shards) + "-";
        const CliRun merged = Merge(partials, outputs(stem));
        ASSERT_EQ(merged.exitCode, 0) << merged.err;
        for (const std::string& file : files)
            EXPECT_EQ(ReadFile(Path(stem + file)), ReadFile(Path("whole-" + file))) << file;
    }

    const std::string first = Shard(1, 3, blocks);
    const std::string third = Shard(3, 3, blocks);
    const std::string half = Path("half.part");
    // Blocks 1–8, which overlap the blocks 6–10 of shard 2 of 3 in 6 to 8.
    fs::rename(Shard(1, 2, blocks), half);
    const std::string ordinary = Path("ordinary.part");
    // A shard of the same run without --pair-blocks. It must be renamed before `second` is
    // written, because both use the name shard-2-of-3.part.
    fs::rename(Shard(2, 3), ordinary);
    const std::string second = Shard(2, 3, blocks);
    const struct {
        std::vector<std::string> partials;
        std::string message;
    } refusals[] = {
        {{first, third}, "blocks 6 to 10 are in no partial result"},
        {{first, second}, "blocks 11 to 16 are in no partial result"},
        {{half, second, third}, "blocks 6 to 8 are in both '" + half + "' and '" + second + "'"},
        {{first, ordinary, third},
         "are not parts of the same run: --pair-blocks is given in '" + first +
             "' and not given in '" + ordinary + "'"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        const CliRun run = Merge(refusal.partials, {"--csv", Path("out.csv")});
        EXPECT_EQ(run.exitCode, kExitFailure);
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Path("out.csv")));
    }
    // The Mantel test needs every pair value at once.
    const CliRun matrix =
        RunTool(Args(blocks, {"--mantel", "--report", Path("mantel.txt"), Example()}));
    EXPECT_EQ(matrix.exitCode, kExitFailure);
    EXPECT_NE(matrix.err.find("The Mantel test is not available in the pair-block mode."),
              std::string::npos)
        << matrix.err;
}

// The sheet is copied into the test folder so it can be changed later without touching the shared
// test data.
TEST_F(ShardMerge, AnImportRunWithASheetMergesAndNoticesAChangedSheet) {
    const std::string data = std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/";
    const std::string sheet = Path("sheet.csv");
    fs::copy_file(data + "beech-sheet.csv", sheet);
    const std::vector<std::string> run = {"--measure",      "gregorius", "--seed",    "5",
                                          "--permutations", "31",        "--samples", sheet};
    const std::string genepop = data + "beech.gen";
    const CliRun whole = RunTool(Args(Args(run, {"--json", Path("whole.json")}), {genepop}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    // partials[0] is written first. Shard 1's output is then moved to first.part, so the later
    // Shard(1, 2) for the changed sheet cannot overwrite it.
    const std::vector<std::string> partials = {Shard(2, 2, run, genepop), Path("first.part")};
    fs::rename(Shard(1, 2, run, genepop), partials[1]);
    ASSERT_EQ(Merge(partials, {"--json", Path("merged.json")}).exitCode, 0);
    EXPECT_EQ(ReadFile(Path("merged.json")), ReadFile(Path("whole.json")));

    // A shard that read another sheet is no part of the run; nor is a merge
    // after the sheet changed.
    std::ofstream(sheet, std::ios::app) << "\n";
    const std::string otherSheet = Path("other-sheet.part");
    fs::rename(Shard(1, 2, run, genepop), otherSheet);
    // otherSheet read the changed sheet and partials[0] the old one, so the two disagree on the
    // contents of --samples.
    const CliRun mixed = Merge({otherSheet, partials[0]}, {"--json", Path("out.json")});
    EXPECT_EQ(mixed.exitCode, kExitFailure);
    EXPECT_NE(mixed.err.find("are not parts of the same run: contents of --samples is '"),
              std::string::npos)
        << mixed.err;
    // Both partials agree with each other, but the sheet on disk no longer matches what they read.
    const CliRun changed = Merge(partials, {"--json", Path("out.json")});
    EXPECT_EQ(changed.exitCode, kExitFailure);
    EXPECT_NE(changed.err.find("the file '" + sheet +
                               "' of --samples has changed since the partial results were written"),
              std::string::npos)
        << changed.err;
    // Neither refused merge may write out.json.
    EXPECT_FALSE(fs::exists(Path("out.json")));
}

// Each bad combination must end with the usage exit code and its message. K must lie from 1 to N,
// and N must be given, so 0/3, 4/3 and a bare "2" are all refused.
TEST_F(ShardMerge, ShardCommandLinesThatCannotBeUsed) {
    const std::string partial = Path("p.part");
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--shard", "0/3", "--partial", partial}, "--shard: expected K/N"},
        {{"--shard", "4/3", "--partial", partial}, "--shard: expected K/N"},
        {{"--shard", "2", "--partial", partial}, "--shard: expected K/N"},
        {{"--shard", "1/2"}, "--shard needs --partial FILE"},
        {{"--partial", partial}, "--partial goes with --shard"},
        {{"--shard", "1/2", "--partial", partial, "--report", "r.txt"},
         "--report: a shard writes only its partial result"},
        {{"--shard", "1/2", "--partial", partial, "--summary", "s.txt"},
         "--summary: a shard writes only its partial result"},
    };
    for (const auto& usage : cases) {
        SCOPED_TRACE(usage.message);
        const CliRun run = RunTool(Args(Args(kMoran, usage.options), {Example()}));
        EXPECT_EQ(run.exitCode, kExitUsage);
        EXPECT_NE(run.err.find(usage.message), std::string::npos) << run.err;
    }
    // Built without kMoran, which carries --seed, so that the missing seed is the only fault.
    const CliRun noSeed = RunTool({"--kind", "multilocus", "--measure", "moran", "--shard", "1/2",
                                   "--partial", partial, Example()});
    EXPECT_EQ(noSeed.exitCode, kExitUsage);
    EXPECT_NE(noSeed.err.find("--shard needs --seed"), std::string::npos) << noSeed.err;
    // None of the refused runs may create the partial.
    EXPECT_FALSE(fs::exists(partial));
}

// Every option but the outputs and those of how the run is carried out is
// part of a run's identity, options added later included: the shards of one
// run must agree on them.
TEST(ShardSettings, EveryOptionThatChangesNumbersIsInTheRunIdentity) {
    // argv[0] is the program name. Outputs, --threads, --quiet, --shard, --partial and the data
    // file are mixed in to show they stay out of the identity.
    const std::vector<std::string> words = {
        "tolmara-cli", "--kind",        "multilocus", "--measure",
        "moran",       "--coords",      "planar",     "--classes",
        "4",           "--class-size",  "2",          "--permutations",
        "9",           "--confidence",  "90",         "--skip",
        "1",           "--ploidy",      "2",          "--min-allele-freq",
        "0.1",         "--max-alleles", "30",         "--seed",
        "3",           "--threads",     "2",          "--quiet",
        "--shard",     "1/2",           "--partial",  "p.part",
        "--mantel",    "--jackknife",   "data.txt"};
    // The pointers refer into `words`, which must outlive `argv` through the parse.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    const CliSettings settings =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data()).settings;
    std::vector<std::string> options;
    for (const RunSetting& setting : settings.numberSettings)
        options.push_back(setting.option);
    // The kept options appear in command-line order, with each excluded option simply dropped.
    EXPECT_EQ(options,
              (std::vector<std::string>{"--kind", "--measure", "--coords", "--classes",
                                        "--class-size", "--permutations", "--confidence", "--skip",
                                        "--ploidy", "--min-allele-freq", "--max-alleles", "--seed",
                                        "--mantel", "--jackknife"}));
    // A flag is typed again without a value.
    EXPECT_TRUE(settings.numberSettings.back().values.empty());
}

} // namespace
} // namespace tolmara::cli
