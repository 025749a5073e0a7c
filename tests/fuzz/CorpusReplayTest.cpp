// Every file of the fuzz corpus, read from disk as the front ends read it,
// by every loader and importer: it loads, or it gives a message that names
// the file and the line. The list-directed reader's own checks run on it too.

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

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TOLMARA_FUZZ_CORPUS_DIR)) {
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, LoadsOrGivesAMessageNamingFileAndLine) {
    const std::string path = (fs::path(TOLMARA_FUZZ_CORPUS_DIR) / GetParam()).string();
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
    const std::vector<std::string> files = CorpusFiles();
    for (const char* prefix : {"multilocus-", "frequency-", "trait-", "band-", "regression-",
                               "genepop-", "genalex-", "spagedi-", "sheet-"}) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& name) {
            return name.starts_with(prefix);
        })) << prefix;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusFile, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tolmara::fuzz
