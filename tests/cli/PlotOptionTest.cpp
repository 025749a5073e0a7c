// --plot: the chart of a run, its format taken from the file's extension; a
// build without Qt refuses it on the command line.

#include "CliTestSupport.h"
#include "cli/PlotOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tolmara::cli::test {
namespace {

namespace fs = std::filesystem;

// ReadFile returns a file's bytes unchanged. A file that cannot be opened gives an empty string,
// so the prefix check below fails for it.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlotOption, WritesEachFormatAndNothingElse) {
    if (!BuildHasPlotting())
        GTEST_SKIP() << "this build has no plotting";
    // The fixed folder is cleared first, so a chart left by an earlier run cannot pass the check
    // for a run that wrote nothing.
    const fs::path folder = fs::temp_directory_path() / "tolmara-plot-option";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const struct {
        const char* name;
        const char* magic;
    } formats[] = {{"chart.svg", "<?xml"}, {"chart.PNG", "\x89PNG"}, {"chart.pdf", "%PDF-"}};
    for (const auto& format : formats) {
        const fs::path path = folder / format.name;
        const CliRun run =
            RunTool({"--kind", "multilocus", "--measure", "moran", "--seed", "5", "--permutations",
                     "99", "--plot", path.string(), TestData("tiny-genotypes.txt")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, ""); // the plot is the only output asked for
        // rfind(magic, 0) can only match at position 0, so this checks that the file starts with
        // the magic bytes.
        EXPECT_EQ(ReadFile(path).rfind(format.magic, 0), 0u) << format.name;
    }
    fs::remove_all(folder);
}

TEST(PlotOption, UnknownExtensionIsAUsageErrorAndAMissingFolderFails) {
    if (!BuildHasPlotting())
        GTEST_SKIP() << "this build has no plotting";
    // An unknown extension is refused while the command line is read, with exit code 2.
    const CliRun unknown = RunTool({"--kind", "traits", "--measure", "block", "--plot", "chart.jpg",
                                    TestData("tiny-genotypes.txt")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--plot: expected a file name ending in .svg, .png or .pdf, found "
                               "'chart.jpg'"),
              std::string::npos);
    // A folder that does not exist passes the command line but fails when the plot is written,
    // with exit code 1.
    const CliRun missing =
        RunTool({"--kind", "multilocus", "--measure", "gregorius", "--no-permutation", "--plot",
                 "/nonexistent-folder/chart.svg", TestData("tiny-genotypes.txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot write the plot"), std::string::npos) << missing.err;
}

// This test runs only on builds without plotting, where the option is refused before any analysis.
TEST(PlotOption, ABuildWithoutPlottingRefusesItBeforeTheRun) {
    if (BuildHasPlotting())
        GTEST_SKIP() << "this build has plotting";
    const fs::path report = fs::temp_directory_path() / "tolmara-no-plotting-report.txt";
    // A report left by an earlier run is removed, so the later existence check shows that this run
    // wrote nothing.
    fs::remove(report);
    const CliRun run =
        RunTool({"--kind", "multilocus", "--measure", "moran", "--seed", "5", "--report",
                 report.string(), "--plot", "chart.svg", TestData("tiny-genotypes.txt")});
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_NE(run.err.find("--plot: this build has no plotting"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(report));
    // chart.svg is a relative path, so this looks for it in the current working folder.
    EXPECT_FALSE(fs::exists("chart.svg"));
}

} // namespace
} // namespace tolmara::cli::test
