// The bundled oaks in FSTAT, STRUCTURE and GENETIX form: each is recognised
// from its content and gives the results of examples/oaks.gen with its
// sheet, as genotypes and pooled per stand, and the same native export.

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

// kExamples is the bundled examples folder, where both the data files and their sample sheets
// live.
const std::string kExamples = TOLMARA_EXAMPLES_DIR;

// Args returns head with more appended. head is taken by value, so the caller's list is never
// changed.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& more) {
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

// AfterTitle reads the whole file and drops its first line, so that exports compare equal when
// only their first line differs. A file with no newline gives an empty string, because npos is
// clamped to the size.
std::string AfterTitle(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    return all.substr(std::min(all.size(), all.find('\n')));
}

TEST(OtherFormats, TheOaksInEveryFormGiveTheResultsOfTheGenepopFile) {
    // The process id in the folder name keeps concurrent test runs from sharing files.
    const fs::path folder =
        fs::temp_directory_path() / ("tolmara-other-formats-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const struct {
        const char* file;
        const char* format; // as the import summary names it
        // The FSTAT form is given a sheet listed in file order and matched by order; the other
        // forms use the shared sheet.
        std::vector<std::string> sheet;
    } forms[] = {
        {"oaks.gen", "genepop", {"--samples", kExamples + "/oaks-samples.csv"}},
        {"oaks.dat",
         "fstat",
         {"--samples", kExamples + "/oaks-samples-in-file-order.csv", "--match-samples", "order"}},
        {"oaks.str", "structure", {"--samples", kExamples + "/oaks-samples.csv"}},
        {"oaks.gtx", "genetix", {"--samples", kExamples + "/oaks-samples.csv"}},
    };
    const struct {
        std::vector<std::string> args;
    } runs[] = {
        {{"--measure", "gregorius", "--seed", "5", "--permutations", "19", "--json", "-"}},
        {{"--kind", "frequencies", "--measure", "nei", "--seed", "5", "--permutations", "19",
          "--json", "-"}},
    };
    for (const auto& run : runs) {
        // The first form, the Genepop file, sets the reference that every later form must match.
        nlohmann::ordered_json reference;
        std::string referenceExport;
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(form.file) + " " + run.args[1]);
            // Each form exports to its own file, so one form's export never overwrites another's
            // before the comparison.
            const fs::path exported = folder / (std::string(form.file) + ".txt");
            const CliRun result =
                RunTool(Args(Args(run.args, form.sheet),
                             {"--export-native", exported.string(), kExamples + "/" + form.file}));
            ASSERT_EQ(result.exitCode, kExitSuccess) << result.err;
            // "import: imported <path> (<format>)"
            std::string imported = std::string(form.file) + " (" + form.format + ")\n";
            // The leading slash ties the match to the whole file name after the folder separator.
            imported.insert(0, 1, '/');
            EXPECT_NE(result.err.find(imported), std::string::npos) << result.err;
            const nlohmann::ordered_json json = nlohmann::ordered_json::parse(result.out);
            if (reference.is_null()) {
                reference = json;
                referenceExport = AfterTitle(exported);
                continue;
            }
            // Only samples, classes, reference and allele_codes are compared, so the rest of the
            // JSON may differ between forms.
            EXPECT_EQ(json["samples"], reference["samples"]);
            EXPECT_EQ(json["classes"], reference["classes"]);
            EXPECT_EQ(json["reference"], reference["reference"]);
            EXPECT_EQ(json["allele_codes"], reference["allele_codes"]);
            EXPECT_EQ(AfterTitle(exported), referenceExport);
        }
    }
    // The folder is removed only when the loop finishes; an ASSERT failure above returns early and
    // leaves it in place.
    fs::remove_all(folder);
}

} // namespace
} // namespace tolmara::cli
