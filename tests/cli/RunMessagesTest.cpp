// The batch tool's messages about the data of a run, word for word: each
// names the data file (a script may run over many), says what is wrong and
// gives the way out in terms of the tool's options.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

namespace fs = std::filesystem;

// Genotypes of four individuals at loci A, B, C: individual 2 is missing
// at A, individuals 3 and 4 at C; individual 3 carries code 4 at B.
constexpr const char* kMissingAtTwoLoci = "Missing at two loci\n"
                                          "4\n"
                                          "3\n"
                                          "A\n"
                                          "B\n"
                                          "C\n"
                                          "1 0 0 1 2 1 2 1 2\n"
                                          "2 1 0 -1 -1 1 3 1 2\n"
                                          "3 2 0 1 2 4 2 -1 2\n"
                                          "4 3 0 1 1 1 3 -1 -1\n";

// One individual at one locus, so no pair can be formed; the OneSample case expects the tool to
// refuse it and to report the count 1.
constexpr const char* kOneIndividual = "One tree\n"
                                       "1\n"
                                       "1\n"
                                       "A\n"
                                       "1 0 0 1 2\n";

// Zero individuals are announced and no records follow; this reaches the same message as a single
// individual, so the check is a minimum of two samples and not only a test for an empty data set.
constexpr const char* kNoIndividual = "No tree\n"
                                      "0\n"
                                      "1\n"
                                      "A\n";

// Three individuals and zero loci; each record carries only the identifier and two coordinates,
// with no allele columns, and the tool must refuse it with its own message.
constexpr const char* kNoLocus = "No locus\n"
                                 "3\n"
                                 "0\n"
                                 "1 0 0\n"
                                 "2 1 0\n"
                                 "3 0 1\n";

// Two populations without an allele in common: Nei's distance is undefined.
constexpr const char* kNothingInCommon = "Apart\n"
                                         "2\n"
                                         "1\n"
                                         "L, 3\n"
                                         "1 0 0 1 0 0\n"
                                         "2 1 1 0 1 0\n";

// One row of the parameterised suite. `name` is both the test-name suffix and part of the
// temporary file name, so it must be unique and must suit both uses. `options` precede the data
// file on the command line, and `error` is only the text after the fixed prefix.
struct MessageCase {
    const char* name;
    const char* content;
    std::vector<std::string> options;
    const char* error; // after "tolmara-cli: error: <file>: "
};

// Has no state of its own; each case receives its data through GetParam.
class RunMessages : public ::testing::TestWithParam<MessageCase> {};

// Writes the case's data to a temporary file, runs the tool with the options followed by the path,
// and removes the file before checking anything. Only the tail of standard error is compared, so
// earlier lines such as warnings do not fail the test.
TEST_P(RunMessages, NameTheFileTheFaultAndTheOptionThatHelps) {
    const MessageCase& c = GetParam();
    // The full path appears in the expected message. The expected text therefore depends on the
    // platform's temporary directory and is built from `file` rather than written out.
    const fs::path file =
        fs::temp_directory_path() / ("tolmara-message-" + std::string(c.name) + ".txt");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool opens it. Binary mode keeps the "\n" line ends byte for byte.
    std::ofstream(file, std::ios::binary) << c.content;
    std::vector<std::string> args = c.options;
    args.push_back(file.string());
    const test::CliRun run = test::RunTool(args);
    // The file is removed before the assertions, so a failing ASSERT further down does not leave
    // it behind.
    fs::remove(file);

    EXPECT_EQ(run.exitCode, kExitFailure);
    const std::string expected = "tolmara-cli: error: " + file.string() + ": " + c.error + "\n";
    // Without this guard, substr would throw when err is shorter than the expected text. ASSERT
    // ends the case there and prints what was written.
    ASSERT_GE(run.err.size(), expected.size()) << run.err;
    // Compares only the last expected.size() characters, so the message must be the final line of
    // standard error and must end with exactly one newline.
    EXPECT_EQ(run.err.substr(run.err.size() - expected.size()), expected) << run.err;
    // A refused run writes no results to standard output.
    EXPECT_EQ(run.out, "");
}

// Worked example for MissingAllelesAtTwoLoci: individual 2 lacks A (1 individual) and individuals
// 3 and 4 lack C (2 individuals). The message therefore reads "1 individual" and "2 individuals"
// and proposes --skip 1,3 by locus number. With --skip A, only C is left, the text says "it", and
// the user's A is kept in "--skip A,3". With --skip 1,3, only B remains, where individual 3's code
// 4 exceeds --max-alleles 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunMessages,
    ::testing::Values(
        MessageCase{"OneSample",
                    kOneIndividual,
                    {"--kind", "multilocus", "--measure", "gregorius"},
                    "The data set has 1 sample(s); the analyses need at least two, to form a "
                    "pair."},
        MessageCase{"NoSample",
                    kNoIndividual,
                    {"--kind", "multilocus", "--measure", "gregorius"},
                    "The data set has 0 sample(s); the analyses need at least two, to form a "
                    "pair."},
        MessageCase{"NoLocus",
                    kNoLocus,
                    {"--kind", "multilocus", "--measure", "gregorius"},
                    "The data set has no loci."},
        MessageCase{"EveryLocusSkipped",
                    kMissingAtTwoLoci,
                    {"--kind", "multilocus", "--measure", "common", "--skip", "1,2,C"},
                    "No locus is selected: --skip leaves out every one; skip fewer."},
        MessageCase{"MissingAllelesAtTwoLoci",
                    kMissingAtTwoLoci,
                    {"--kind", "multilocus", "--measure", "moran", "--seed", "1"},
                    "Missing alleles (-1) at loci 1 (A) in 1 individual, 3 (C) in 2 "
                    "individuals. The correlograms need every allele typed at the selected "
                    "loci; leave them out with --skip 1,3, or fill the missing alleles with the "
                    "locus mean with --missing mean."},
        MessageCase{"MissingAllelesBesidesASkippedLocus",
                    kMissingAtTwoLoci,
                    {"--kind", "multilocus", "--measure", "geary", "--seed", "1", "--skip", "A"},
                    "Missing alleles (-1) at locus 3 (C) in 2 individuals. The correlograms "
                    "need every allele typed at the selected loci; leave it out with --skip "
                    "A,3, or fill the missing alleles with the locus mean with --missing mean."},
        MessageCase{"AlleleCodeAboveTheMaximum",
                    kMissingAtTwoLoci,
                    {"--kind", "multilocus", "--measure", "moran", "--seed", "1", "--skip", "1,3",
                     "--max-alleles", "3"},
                    "Individual 3, locus 2 (B): allele code 4 is outside the whole numbers 0 "
                    "to 3; leave the locus out with --skip 1,3,2 or raise --max-alleles."},
        MessageCase{"NeiUndefined",
                    kNothingInCommon,
                    {"--kind", "frequencies", "--measure", "nei", "--seed", "1"},
                    "NEI' s distance is not definined for two populations with 0 alleles in "
                    "commen!\nPopulations 1 and 2 have no allele in common at the selected "
                    "loci."}),
    [](const auto& info) { return std::string(info.param.name); });

// The way out the refusal names: the same data run with the missing shares
// filled, and the outputs say how many genotypes were (individual 2 at A,
// 3 and 4 at C; locus B, left out, has none).
TEST(MissingMean, RunsTheRefusedDataAndCountsTheFilledGenotypes) {
    // The data file holds kMissingAtTwoLoci, the data the moran case refused. With --missing mean
    // and B skipped, the run must now succeed and count the genotypes it filled.
    const fs::path file = fs::temp_directory_path() / "tolmara-message-filled.txt";
    const fs::path summary = fs::temp_directory_path() / "tolmara-message-filled-summary.txt";
    std::ofstream(file, std::ios::binary) << kMissingAtTwoLoci;
    // "--json -" sends the JSON to standard output, where it is parsed below, while the summary
    // goes to a file. Nine permutations keep the run short.
    const test::CliRun run = test::RunTool(
        {"--kind", "multilocus", "--measure", "moran", "--missing", "mean", "--skip", "B", "--seed",
         "1", "--permutations", "9", "--json", "-", "--summary", summary.string(), file.string()});
    fs::remove(file);
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // parse throws unless standard output holds exactly one JSON document, so the run may write
    // nothing else there.
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["missing"], "mean");
    // 3 = individual 2 at A, plus individuals 3 and 4 at C. Individual 3's code 4 at B plays no
    // part, because B is skipped.
    EXPECT_EQ(json["filled_genotypes"], 3);
    std::ifstream in(summary);
    // Reads the whole summary before removing the file; an unreadable file reads as empty and
    // fails the find below.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(summary);
    // The line is matched whole, including its two-space indent and the padding after the colon,
    // so any change to the summary layout breaks this test.
    EXPECT_NE(text.find("  missing alleles:     filled with the locus mean share (3 genotypes "
                        "filled)\n"),
              std::string::npos)
        << text;
}

// The header announces 2 individuals and one locus named "h", but three records follow. The title,
// the counts and the locus name fill the first four lines, so the unread third record stands on
// the seventh line. The run still succeeds and only warns.
TEST(LoadWarnings, RecordsAfterTheAnnouncedOnesAreNamedWithTheFileAndLine) {
    const fs::path file = fs::temp_directory_path() / "tolmara-message-unread.txt";
    std::ofstream(file, std::ios::binary) << "t\n2\n1\nh\n1 0 0 1\n2 1 0 2\n3 2 0 3\n";
    const test::CliRun run = test::RunTool(
        {"--kind", "traits", "--measure", "block", "--no-permutation", file.string()});
    fs::remove(file);
    EXPECT_EQ(run.exitCode, kExitSuccess);
    // rfind starting at position 0 can only match at the very start, so this checks that the
    // warning begins standard error.
    EXPECT_EQ(run.err.rfind("tolmara-cli: warning: " + file.string() +
                                ", line 7: 1 more record after the 2 announced were not read.\n",
                            0),
              0u)
        << run.err;
}

} // namespace
} // namespace tolmara::cli
