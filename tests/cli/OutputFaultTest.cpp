// Outputs the batch tool cannot write: a missing folder, a folder as the
// path, a read-only file and a full disk, for the report, the CSV file, the
// JSON file and the plot. Each gives a message naming the file and exit
// code 1, and leaves the folder as it was: no partial or temporary file,
// the read-only file untouched.

#include "CliTestSupport.h"
#include "cli/PlotOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace tolmara::cli::test {
namespace {

namespace fs = std::filesystem;

// Every entry of the folder with its bytes; links by their target, so the
// link to /dev/full is never read.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "<folder>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return entries;
}

struct Output {
    const char* option;
    const char* what; // as the messages name it
    const char* extension;
};

class OutputFault : public ::testing::TestWithParam<Output> {
  protected:
    void SetUp() override {
        if (std::string(GetParam().option) == "--plot" && !BuildHasPlotting())
            GTEST_SKIP() << "this build has no plotting";
        std::string pattern = (fs::temp_directory_path() / "tolmara-cli-fault-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (!folder_.empty())
            fs::remove_all(folder_);
    }

    std::string Path(const std::string& stem) const {
        return (folder_ / (stem + GetParam().extension)).string();
    }

    // Runs a quick analysis with the output under test going to `path`.
    CliRun RunWithOutput(const std::string& path) const {
        return RunTool({"--kind", "multilocus", "--measure", "gregorius", "--classes", "3",
                        "--class-size", "1.5", "--no-permutation", GetParam().option, path,
                        TestData("tiny-genotypes.txt")});
    }

    fs::path folder_;
};

TEST_P(OutputFault, MessageExitCode1AndNothingChanged) {
    const Output& output = GetParam();
    fs::create_directory(folder_ / ("folder" + std::string(output.extension)));
    std::ofstream(Path("kept"), std::ios::binary) << "an older output";
    fs::permissions(Path("kept"), fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink("/dev/full", Path("full"));
    const std::string missingFolder = (folder_ / "missing").string();
    const std::string prefix = std::string("cannot write the ") + output.what + " to '";

    const struct {
        std::string path;
        std::string message;
    } faults[] = {
        {missingFolder + "/out" + output.extension, prefix + missingFolder + "/out" +
                                                        output.extension + "': the folder '" +
                                                        missingFolder + "' does not exist"},
        {Path("folder"), prefix + Path("folder") + "': it is a folder"},
        {Path("kept"), prefix + Path("kept") + "': the file is read-only"},
        {Path("full"), "Cannot write '" + Path("full") + "': No space left on device"},
    };
    const std::map<std::string, std::string> before = Contents(folder_);
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.path);
        const CliRun run = RunWithOutput(fault.path);
        EXPECT_EQ(run.exitCode, kExitFailure);
        EXPECT_NE(run.err.find("tolmara-cli: error: " + fault.message + "\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Contents(folder_), before);
    }
}

TEST_P(OutputFault, NoOutputIsWrittenWhenAnotherCannotBe) {
    std::ofstream(Path("kept"), std::ios::binary) << "an older output";
    fs::permissions(Path("kept"), fs::perms::owner_read | fs::perms::group_read);
    const std::string other =
        (folder_ / (std::string(GetParam().option) == "--report" ? "out.csv" : "out.txt")).string();
    const char* otherOption = std::string(GetParam().option) == "--report" ? "--csv" : "--report";
    const CliRun run = RunTool({"--kind", "multilocus", "--measure", "gregorius", "--classes", "3",
                                "--class-size", "1.5", "--no-permutation", otherOption, other,
                                GetParam().option, Path("kept"), TestData("tiny-genotypes.txt")});
    EXPECT_EQ(run.exitCode, kExitFailure);
    EXPECT_FALSE(fs::exists(other));
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputFault,
                         ::testing::Values(Output{"--report", "report", ".txt"},
                                           Output{"--csv", "CSV file", ".csv"},
                                           Output{"--json", "JSON file", ".json"},
                                           Output{"--plot", "plot", ".svg"}),
                         [](const ::testing::TestParamInfo<Output>& info) {
                             return std::string(info.param.option + 2);
                         });

} // namespace
} // namespace tolmara::cli::test
