// Every seed of the fuzzers (the corpus of fuzz/ and the data files of the
// input tests, good and bad, which the corpus does not copy), read from disk
// as the front ends read it, by every loader and importer: it loads, or it
// gives a message that names the file and the line. The list-directed
// reader's own checks run on it too.

#include "InputChecks.h"

#include "input/Loaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tolmara::fuzz {
namespace {

namespace fs = std::filesystem;

// Paths of the seeds, sorted.
std::vector<std::string> SeedFiles() {
    std::vector<std::string> paths;
    for (const char* folder : {TOLMARA_FUZZ_CORPUS_DIR, TOLMARA_INPUT_FIXTURES_DIR}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, LoadsOrGivesAMessageNamingFileAndLine) {
    const std::string& path = GetParam();
    const std::string text = FileText(path);
    for (const SampleDataKind kind : kLoadableKinds) {
        EXPECT_EQ(CheckLoad([&] { return LoadDataFile(kind, path); }, kind, text, path), "")
            << "read as " << DataKindText(kind);
    }
    EXPECT_EQ(CheckListReader(text), "");
    for (const DataFileFormat format : kImportFormats)
        EXPECT_EQ(CheckImport(format, text, path), "") << "imported as " << FormatName(format);
}

TEST(Corpus, HoldsSeedsOfEveryKind) {
    std::vector<std::string> files;
    for (const std::string& path : SeedFiles())
        files.push_back(fs::path(path).filename().string());
    for (const char* prefix :
         {"multilocus-", "frequency-", "trait-", "band-", "regression-", "genepop-", "genalex-",
          "spagedi-", "fstat-", "structure-", "genetix-", "sheet-"}) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& name) {
            return name.starts_with(prefix);
        })) << prefix;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusFile, ::testing::ValuesIn(SeedFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Named by the path below the project, unique.
                             std::string name =
                                 fs::relative(info.param, TOLMARA_PROJECT_DIR).string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tolmara::fuzz
