// Runs of tolmara-cli on files of other programs: the format recognised or
// named, the sample sheet, the kind optional, the import summary on stderr,
// the JSON provenance and the export to the native format.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tolmara::cli {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunTool;

// Files under the test data's input/import folder, kept apart from the bundled examples.
std::string ImportData(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/" + name;
}

// Reads the whole file in binary mode so that exported and expected files are compared byte for
// byte, line endings included.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets its own folder named after the test and the process id, so concurrent tests and
// processes do not write into the same place.
class ImportRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tolmara-import-" + std::string(info->name()) + "-" +
                                               std::to_string(::getpid()));
        // Clears anything left in a folder of the same name before it is created afresh.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

// No --kind is given: the run infers it from the GENEPOP file and takes the positions from the
// sample sheet.
TEST_F(ImportRunTest, GenepopWithASheetRunsWithoutKindAndReportsTheImport) {
    const CliRun run = RunTool({"--measure", "gregorius", "--seed", "7", "--permutations", "19",
                                "--samples", ImportData("beech-sheet.csv"), "--json", "-",
                                "--export-native", Path("native.txt"), ImportData("beech.gen")});
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    // Each entry must appear somewhere in stderr. The sheet's path stands between "samples matched
    // to the sheet" and ": 8 of 8", so that line is checked in two pieces.
    for (const char* line :
         {"import: samples: 8\n", "import: loci: 3\n", "import: populations: 2\n",
          "import: missing genotypes: 4.2 % (and 1 genotypes with one allele missing)\n",
          "import: recoded loci: 3 of 3", "samples matched to the sheet", ": 8 of 8\n",
          "import: 1 sheet rows without a sample in the data: 'B1'\n"}) {
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    }
    // ordered_json keeps the keys in the order the run wrote them.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(json["kind"], "multilocus");
    EXPECT_EQ(json["source_format"], "genepop");
    EXPECT_EQ(json["sample_names"],
              (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}));
    // The third locus keeps its own allele codes from the imported file, listed in the order 12,
    // 14, 16.
    EXPECT_EQ(json["allele_codes"][2]["locus"], "Fs03");
    EXPECT_EQ(json["allele_codes"][2]["codes"], (std::vector<std::string>{"12", "14", "16"}));

    // The exported native file gives the same results when run natively.
    EXPECT_EQ(ReadFile(Path("native.txt")), ReadFile(ImportData("beech-native.txt")));
    // Same measure, seed and permutation count as the import run, so the classes must match
    // exactly.
    const CliRun native = RunTool({"--kind", "multilocus", "--measure", "gregorius", "--seed", "7",
                                   "--permutations", "19", "--json", "-", Path("native.txt")});
    ASSERT_EQ(native.exitCode, kExitSuccess) << native.err;
    const nlohmann::ordered_json nativeJson = nlohmann::ordered_json::parse(native.out);
    EXPECT_EQ(nativeJson["classes"], json["classes"]);
    // A native file names no samples: they are listed by number, in file order.
    EXPECT_EQ(nativeJson["sample_names"],
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

// Asking for frequencies pools the individual genotypes into the populations the sheet assigns,
// and the export writes the pooled native file.
TEST_F(ImportRunTest, FrequenciesPoolAGenotypeFileIntoItsPopulations) {
    const CliRun run =
        RunTool({"--kind", "frequencies", "--measure", "nei", "--seed", "7", "--permutations", "19",
                 "--samples", ImportData("beech-sheet.csv"), "--json", "-", "--export-native",
                 Path("pooled.txt"), ImportData("beech.gen")});
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    EXPECT_EQ(ReadFile(Path("pooled.txt")), ReadFile(ImportData("beech-pooled-native.txt")));
    EXPECT_NE(run.err.find("import: pooled into the allele frequencies of 2 populations"),
              std::string::npos)
        << run.err;
    // The population row B1 is used, so it is no row without a sample.
    EXPECT_EQ(run.err.find("without a sample"), std::string::npos) << run.err;
}

// Problems with the command line exit with the usage code; problems found in a file's content, or
// positions missing for it, exit with the failure code.
TEST_F(ImportRunTest, KindAndFormatFaultsAreReportedClearly) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--measure", "gregorius", ImportData("beech-native.txt")},
         kExitUsage,
         "--kind is required for a native data file"},
        {{"--measure", "gregorius", "--samples", ImportData("beech-sheet.csv"), "--kind",
          "multilocus", ImportData("beech-native.txt")},
         kExitUsage,
         "--samples applies to imported files only"},
        {{"--kind", "traits", "--measure", "block", ImportData("beech-spagedi.txt")},
         kExitUsage,
         "--kind: the genotypes of a SPAGeDi file are analysed as multilocus or frequencies, "
         "not traits"},
        {{"--measure", "nei", ImportData("beech-spagedi.txt")},
         kExitUsage,
         "--measure: 'nei' is not a measure of --kind multilocus"},
        {{"--measure", "gregorius", ImportData("beech.gen")},
         kExitFailure,
         "beech.gen: the file gives no positions; a sample sheet with the columns id and x, y "
         "(or lon, lat) has to go with it"},
        {{"--measure", "gregorius", "--format", "genalex", ImportData("beech.gen")},
         kExitFailure,
         "beech.gen, line 1, column 1: expected the number of loci"},
        {{"--measure", "gregorius", "--coords", "geographic", ImportData("beech-spagedi.txt")},
         kExitSuccess,
         ""},
    };
    // The last case has an empty message, which any stderr contains, so it checks only that a
    // SPAGeDi file runs with --coords geographic.
    for (const auto& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// The classes taken from the SPAGeDi file must match those given by hand as the limits 10, 50 and
// 200.
TEST_F(ImportRunTest, FileClassesApplyTheLimitsOfASpagediFile) {
    const std::vector<std::string> common = {"--measure",      "gregorius", "--seed", "7",
                                             "--permutations", "19",        "--json", "-"};
    std::vector<std::string> fromFile = common;
    fromFile.insert(fromFile.end(), {"--file-classes", ImportData("beech-spagedi.txt")});
    std::vector<std::string> typed = common;
    typed.insert(typed.end(), {"--class-scheme", "limits", "--limits", "10,50,200",
                               ImportData("beech-spagedi.txt")});
    const CliRun applied = RunTool(fromFile);
    const CliRun given = RunTool(typed);
    ASSERT_EQ(applied.exitCode, kExitSuccess) << applied.err;
    ASSERT_EQ(given.exitCode, kExitSuccess) << given.err;
    // The run that applies the file's classes says so; the run with its own limits reports that it
    // read them but did not use them.
    EXPECT_NE(applied.err.find("import: the distance classes of line 3 (upper limits 10, 50, 200) "
                               "are applied\n"),
              std::string::npos)
        << applied.err;
    EXPECT_NE(given.err.find("import: the distance classes of line 3 (upper limits 10, 50, 200) "
                             "were read but not applied: the run uses its own classes\n"),
              std::string::npos)
        << given.err;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(applied.out);
    // Classes taken from the file are reported under the limits scheme.
    EXPECT_EQ(json["class_scheme"], "limits");
    EXPECT_EQ(json["classes"], nlohmann::ordered_json::parse(given.out)["classes"]);

    // Only a SPAGeDi file carries classes. A GENEPOP file is refused for its content, while
    // combining --classes or using a native file is refused as a usage error.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } refusals[] = {
        {{"--measure", "gregorius", "--file-classes", "--samples", ImportData("beech-sheet.csv"),
          ImportData("beech.gen")},
         kExitFailure,
         "beech.gen: the file gives no distance classes to apply (only a SPAGeDi file whose "
         "second line is not 0 gives them)"},
        {{"--measure", "gregorius", "--file-classes", "--classes", "4",
          ImportData("beech-spagedi.txt")},
         kExitUsage,
         "--file-classes takes the data file's classes; --classes does not go with it"},
        {{"--measure", "gregorius", "--kind", "multilocus", "--file-classes",
          ImportData("beech-native.txt")},
         kExitUsage,
         "--file-classes applies to imported files only"},
    };
    for (const auto& c : refusals) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// The bundled GENEPOP example with its sheet, run without permutations; all 240 samples must match
// a sheet row.
TEST(ImportExample, TheBundledGenepopFileRunsWithItsSheetAsTheReadmeShows) {
    const std::string examples = TOLMARA_EXAMPLES_DIR;
    const CliRun run =
        RunTool({"--measure", "gregorius", "--no-permutation", "--samples",
                 examples + "/oaks-samples.csv", "--json", "-", examples + "/oaks.gen"});
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.err;
    EXPECT_NE(run.err.find("import: samples matched to the sheet " + examples +
                           "/oaks-samples.csv: 240 of 240\n"),
              std::string::npos)
        << run.err;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(json["samples"], 240);
    // Neighbouring trees are more alike than the average pair.
    EXPECT_LT(json["classes"][0]["observed"].get<double>(), json["reference"].get<double>());
}

} // namespace
} // namespace tolmara::cli
