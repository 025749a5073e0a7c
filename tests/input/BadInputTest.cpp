// Files that do not match their format: each gives one message naming the
// file, the line and what was expected, and the Workspace it was loaded into
// stays exactly as it was.

#include "input/InputError.h"
#include "input/Loaders.h"
#include "input/WorkspaceDifferences.h"
#include "workspace/DataSetInstall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tolmara {
namespace {

std::string FixturePath(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/input/" + name;
}

// The front ends' way to load: the whole file is read first and installed
// only on success. Returns the message, or "loaded".
std::string LoadInto(Workspace& workspace, SampleDataKind kind, const std::string& path) {
    try {
        DataSetFields loaded = LoadDataFile(kind, path);
        InstallDataSet(workspace, std::move(loaded));
    } catch (const InputError& error) {
        return error.what();
    }
    return "loaded";
}

std::string GoodFileOf(SampleDataKind kind) {
    switch (kind) {
    case SampleDataKind::Multilocus:
        return FixturePath("multilocus-example.txt");
    case SampleDataKind::Allel:
        return FixturePath("frequency-example.txt");
    case SampleDataKind::Kontinuierlich:
        return FixturePath("traits-example.txt");
    default:
        return FixturePath("bands-example.txt");
    }
}

// A Workspace in use: a good file of the kind loaded, settings confirmed and
// the results of an earlier run in place.
Workspace WorkspaceInUse(SampleDataKind kind) {
    Workspace workspace;
    EXPECT_EQ(LoadInto(workspace, kind, GoodFileOf(kind)), "loaded");
    workspace.Settings = {1, 99, 0, 5, 3, 1.5, 1, 0};
    workspace.Classes = {{0, 1.5, 3}, {1.5, 3, 4.5}, {4, 5, 6}};
    workspace.Options = {1, 0.05, 20, 2};
    workspace.Result.DataKind = kind;
    workspace.Result.ReferenceValue = 0.25;
    workspace.Result.Observed = {0.1, 0.2, 0.3};
    workspace.Flags.SettingsDone = 1;
    workspace.Flags.MenuSettingsDone = 1;
    workspace.Flags.ResultsReady = 1;
    workspace.Flags.RunCompleted = 1;
    return workspace;
}

// Loads a bad file into a Workspace in use: the message must be `message`,
// and no field of the Workspace may change.
void ExpectRefused(SampleDataKind kind, const std::string& path, const std::string& message) {
    Workspace workspace = WorkspaceInUse(kind);
    const Workspace before = workspace;
    EXPECT_EQ(LoadInto(workspace, kind, path), message);
    EXPECT_THAT(test::DifferingFields(before, workspace), testing::IsEmpty())
        << "fields changed by the failed load of " << path;
}

struct BadFile {
    const char* file;
    SampleDataKind kind;
    const char* message; // after the path and ", "
};

class BadInput : public testing::TestWithParam<BadFile> {};

TEST_P(BadInput, GivesItsMessageAndLeavesTheWorkspace) {
    const BadFile& bad = GetParam();
    const std::string path = FixturePath(bad.file);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    ExpectRefused(bad.kind, path, path + ", " + bad.message);
}

constexpr auto ML = SampleDataKind::Multilocus;
constexpr auto AF = SampleDataKind::Allel;
constexpr auto QT = SampleDataKind::Kontinuierlich;
constexpr auto RAPD = SampleDataKind::RAPD;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BadInput,
    testing::Values(
        BadFile{"empty.txt", ML, "line 1: expected the title, found the end of the file"},
        BadFile{"empty.txt", AF, "line 1: expected the title, found the end of the file"},
        BadFile{"empty.txt", QT, "line 1: expected the title, found the end of the file"},
        BadFile{"empty.txt", RAPD, "line 1: expected the title, found the end of the file"},
        BadFile{"count-not-whole.txt", ML,
                "line 2: expected the number of individuals (a whole number of at least 0), "
                "found '2.5'"},
        BadFile{"count-negative.txt", ML,
                "line 3: expected the number of loci (a whole number of at least 0), found '-1'"},
        BadFile{"count-text.txt", RAPD,
                "line 2: expected the number of individuals (a whole number of at least 0), "
                "found 'abc'"},
        BadFile{"count-quoted.txt", ML,
                "line 3: expected the number of loci (a whole number of at least 0), "
                "found '\"1\"'"},
        BadFile{"count-1e12.txt", ML,
                "line 2: expected the number of individuals, found '1e12', more than the rest of "
                "the file can hold"},
        BadFile{"count-1e12.txt", AF,
                "line 2: expected the number of populations, found '1e12', more than the rest of "
                "the file can hold"},
        BadFile{"frequency-allele-count-1e12.txt", AF,
                "line 4: expected the number of alleles at locus 1, found '1e12', more than the "
                "rest of the file can hold"},
        BadFile{"frequency-allele-count-not-whole.txt", AF,
                "line 5: expected the number of alleles at locus 2 (a whole number of at least 0), "
                "found '2.5'"},
        BadFile{"truncated-record.txt", ML,
                "line 13: expected the second allele at locus 2 of individual 8, found the end of "
                "the file"},
        BadFile{"locus-names-missing.txt", ML,
                "line 4: expected the name of locus 2, found the end of the file"},
        BadFile{"text-for-position.txt", ML,
                "line 7: expected the y position of individual 3, found 'abc'"},
        BadFile{"text-for-allele.txt", ML,
                "line 6: expected the first allele at locus 1 of individual 2, found '\"A\"'"},
        BadFile{"text-for-frequency.txt", AF,
                "line 5: expected the frequency of allele 2 at locus 1 of population 1, "
                "found 'n/a'"},
        BadFile{"nan-for-trait.txt", QT,
                "line 6: expected the value of trait 1 of data set 2, found 'nan'"},
        BadFile{"overflow-for-band.txt", RAPD,
                "line 4: expected the value of band 2 of individual 1, found '1e999', too large "
                "a number"},
        BadFile{"binary-garbage.bin", ML,
                "line 2: expected the number of individuals (a whole number of at least 0), "
                "found '\\x1A'"},
        BadFile{"binary-garbage.bin", AF,
                "line 2: expected the number of populations (a whole number of at least 0), "
                "found '\\x1A'"},
        BadFile{"binary-garbage.bin", QT,
                "line 2: expected the number of data sets (a whole number of at least 2, to "
                "standardise the traits), found '\\x1A'"},
        BadFile{"binary-garbage.bin", RAPD,
                "line 2: expected the number of individuals (a whole number of at least 0), "
                "found '\\x1A'"},
        BadFile{"trait-one-data-set.txt", QT,
                "line 2: expected the number of data sets (a whole number of at least 2, to "
                "standardise the traits), found '1'"},
        BadFile{"trait-no-data-set.txt", QT,
                "line 2: expected the number of data sets (a whole number of at least 2, to "
                "standardise the traits), found '0'"},
        // An extra frequency would become the number of the next record and
        // shift every later value by one place; the number must repeat the
        // one of the population's first record.
        BadFile{"frequency-more-alleles-than-announced.txt", AF,
                "line 7: expected the number of population 1 again ('6') at the start of its "
                "record for locus 2, found '0.000'"},
        BadFile{"frequency-more-alleles-than-announced-labelled.txt", AF,
                "line 7: expected the number of population 1 again ('Pop6') at the start of its "
                "record for locus 2, found '0.000'"},
        BadFile{"frequency-sum-too-large.txt", AF,
                "line 5: expected the frequency of allele 2 at locus 1 of population 1, found "
                "'1e308', too large to add to the other frequencies of the locus"},
        // Standardising would overflow (the trait would come out all 0) or
        // underflow (the values would stay as read).
        BadFile{"trait-value-too-large.txt", QT,
                "line 5: expected the value of trait 1 of data set 1, found '1e200', too large a "
                "number to standardise the trait"},
        BadFile{"trait-values-too-close.txt", QT,
                "line 6: expected the value of trait 1 of data set 2, found '2e-170', too close "
                "to the other values of the trait to standardise it"},
        // The format windows show the first 6 of the 10 records the header
        // announces; typed as shown, the files end early.
        BadFile{"traits-example-as-shown.txt", QT,
                "line 11: expected the number of data set 7, found the end of the file"},
        BadFile{"bands-example-as-shown.txt", RAPD,
                "line 9: expected the number of individual 7, found the end of the file"}),
    [](const testing::TestParamInfo<BadFile>& info) {
        std::string name = std::string(info.param.file) + "_" + DataKindText(info.param.kind);
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// Population numbers compare as numbers when both are numbers, else as
// text: "6" and "6.0" are the same population, "Pop 6" must be repeated as
// written.
TEST(BadInput, PopulationNumberRepeatedAsNumberOrAsText) {
    const std::string text = "t\n2\n2\nA 1\nB 1\n"
                             "6 0 0 0.5\n6.0 0 0 0.5\n\"Pop 7\" 1 1 0.2\n\"Pop 7\" 1 1 0.3\n";
    const DataSetFields data = ParseAlleleFrequencyFile(text, "labels.txt");
    EXPECT_EQ(data.AlleleFreq(1, 1, 0), 0.3);
    try {
        ParseAlleleFrequencyFile("t\n1\n2\nA 1\nB 1\nPop6 0 0 0.5\npop6 0 0 0.5\n", "case.txt");
        ADD_FAILURE() << "a label in other letter case loaded";
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(), "case.txt, line 7: expected the number of population 1 again "
                                   "('Pop6') at the start of its record for locus 2, found 'pop6'");
    }
}

TEST(BadInput, FileThatCannotBeOpened) {
    const std::string missing = FixturePath("no-such-file.txt");
    ExpectRefused(ML, missing, missing + ": cannot be opened: No such file or directory");
    const std::string folder = FixturePath("");
    ExpectRefused(RAPD, folder, folder + ": cannot be read: Is a directory");
}

// A frequency table is dense: one locus with many alleles among many loci
// would need far more memory than the file holds values.
TEST(BadInput, FrequencyTableTooLargeForTheFile) {
    std::string text = "t\r\n1\r\n20000\r\nbig 30000\r\n";
    for (int j = 1; j < 20000; ++j)
        text += "l 1\r\n";
    text += std::string(200000, ' ');
    EXPECT_THROW(
        {
            try {
                ParseAlleleFrequencyFile(text, "wide.txt");
            } catch (const InputError& error) {
                EXPECT_STREQ(error.what(),
                             "wide.txt, line 4: expected the number of alleles at locus 1, found "
                             "'30000', too many for a frequency table of 1 population and 20000 "
                             "loci");
                throw;
            }
        },
        InputError);
}

// A 10 MB line, in the title, in a count or holding a whole record, gives
// its message (a pass over the line per value would take hours and meet
// the test time-out).
TEST(BadInput, TenMegabyteLine) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tolmara-10mb-line-" + std::to_string(::getpid()) + ".txt");
    const std::string line(10'000'000, '7');
    std::string bands;
    for (int k = 1; k < 5'000'000; ++k)
        bands += k % 2 ? "1 " : "0 ";
    struct Case {
        SampleDataKind kind;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {ML, line,
         ", line 1: expected the number of individuals (a whole number of at least 0), "
         "found the end of the file"},
        {ML, "title\r\n" + line + "\r\n",
         ", line 2: expected the number of individuals (a whole number of at least 0), found '" +
             std::string(40, '7') + "...', too large a number"},
        // One record on one line, a value short.
        {RAPD, "bands\r\n1\r\n5000000\r\n1 0 0 " + bands,
         ", line 4: expected the value of band 5000000 of individual 1, found the end of the "
         "file"},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        ExpectRefused(c.kind, path.string(), path.string() + c.message);
    }
    std::filesystem::remove(path);
}

} // namespace
} // namespace tolmara
