// A chart that cannot be saved: a missing folder, a folder as the path, a
// read-only file and a full disk each give the path and the reason, in
// every format, and leave the folder as it was: no partial file, no
// temporary file, the read-only file untouched.

#include "output/FileOutput.h"
#include "plot/ChartRenderer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace tolmara {
namespace {

namespace fs = std::filesystem;

// A two-class chart without a permutation test, rendered in whichever format the case asks for.
ChartModel SmallChart() {
    Results r;
    r.DataKind = SampleDataKind::Multilocus;
    r.AnalysisOption = 1;
    r.DataSetName = "Beech";
    r.CoordKind = 1;
    r.ClassCount = 2;
    r.ClassLower = {0, 5};
    r.ClassUpper = {5, 10};
    r.PairsPerClass = {30, 45};
    r.Observed = {0.4, 0.6};
    r.NoValue = {0, 0};
    r.ReferenceValue = 0.5;
    return BuildChartModel(r);
}

// Every file in the folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Keys are paths relative to the folder; folders are recorded as <folder>, so a new empty
        // folder also counts as a change.
        files[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file()
                ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                : "<folder>";
    }
    return files;
}

// Returns the message of the OutputError that SaveChart throws, or an empty string if it saves
// without error. Any other exception leaves the test.
std::string SaveError(const std::string& path, ChartFormat format) {
    try {
        SaveChart(SmallChart(), path, format);
    } catch (const OutputError& error) {
        return error.what();
    }
    return "";
}

class SaveChartFault : public ::testing::TestWithParam<ChartFormat> {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place and creates the folder, so pattern then holds its
        // path.
        std::string pattern = (fs::temp_directory_path() / "tolmara-chart-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // plots is a folder that a save is later aimed at as if it were a file.
        fs::create_directory(folder_ / "plots");
        std::ofstream(folder_ / "kept.svg", std::ios::binary) << "an older chart";
        // No write bit for anyone, so opening kept.svg for writing is refused.
        fs::permissions(folder_ / "kept.svg", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_P(SaveChartFault, GivesPathAndReasonAndChangesNothing) {
    const std::map<std::string, std::string> before = Contents(folder_);
    const struct {
        std::string path;
        std::string reason;
    } faults[] = {
        {(folder_ / "missing" / "chart").string(), "No such file or directory"},
        {(folder_ / "plots").string(), "Is a directory"},
        {(folder_ / "kept.svg").string(), "Permission denied"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& fault : faults) {
        EXPECT_EQ(SaveError(fault.path, GetParam()),
                  "Cannot write '" + fault.path + "': " + fault.reason);
        // After every failure the folder must hold exactly the same files and bytes as before.
        EXPECT_EQ(Contents(folder_), before) << fault.path;
    }
}

// Names the instances after the format; the return after the switch covers values outside the
// enum.
INSTANTIATE_TEST_SUITE_P(Formats, SaveChartFault,
                         ::testing::Values(ChartFormat::Svg, ChartFormat::Png, ChartFormat::Pdf),
                         [](const ::testing::TestParamInfo<ChartFormat>& info) {
                             switch (info.param) {
                             case ChartFormat::Svg:
                                 return "Svg";
                             case ChartFormat::Png:
                                 return "Png";
                             case ChartFormat::Pdf:
                                 return "Pdf";
                             }
                             return "Unknown";
                         });

} // namespace
} // namespace tolmara
