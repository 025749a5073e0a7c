#include "input/InputError.h"
#include "input/Loaders.h"

#include <gtest/gtest.h>

#include <chrono>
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

// The message a load gives, or "loaded" when it succeeds.
std::string LoadMessage(SampleDataKind kind, const std::string& path) {
    try {
        LoadDataFile(kind, path);
    } catch (const InputError& error) {
        return error.what();
    }
    return "loaded";
}

struct BadFile {
    const char* file;
    SampleDataKind kind;
    const char* message; // after the path and ", "
};

class BadInput : public testing::TestWithParam<BadFile> {};

TEST_P(BadInput, GivesItsMessage) {
    const BadFile& bad = GetParam();
    const std::string path = FixturePath(bad.file);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(LoadMessage(bad.kind, path), path + ", " + bad.message);
}

constexpr auto ML = SampleDataKind::Multilocus;
constexpr auto AF = SampleDataKind::Allel;
constexpr auto QT = SampleDataKind::Kontinuierlich;
constexpr auto RAPD = SampleDataKind::RAPD;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BadInput,
    testing::Values(
        BadFile{"empty.txt", ML, "line 1: expected the title, found the end of the file"},
        BadFile{"empty.txt", QT, "line 1: expected the title, found the end of the file"},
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
        BadFile{"trait-one-data-set.txt", QT,
                "line 2: expected the number of data sets (a whole number of at least 2, to "
                "standardise the traits), found '1'"},
        BadFile{"trait-no-data-set.txt", QT,
                "line 2: expected the number of data sets (a whole number of at least 2, to "
                "standardise the traits), found '0'"},
        // The extra value becomes the label of the next record, whose x
        // position is then the label "Pop6".
        BadFile{"frequency-more-alleles-than-announced-labelled.txt", AF,
                "line 8: expected the x position of population 1 in its record for locus 2, "
                "found 'Pop6'"},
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

// With numbers as labels the extra value shifts every later record by one
// value and no value is out of place: the file loads with shifted values and
// the last value is left over, as values after the last record are.
TEST(BadInput, FrequencyFileWithNumberLabelsAndMoreAllelesThanAnnouncedLoadsShifted) {
    const DataSetFields data =
        LoadAlleleFrequencyFile(FixturePath("frequency-more-alleles-than-announced.txt"));
    // Population 1's record for locus 2 reads "0.000 | 6 6.310 | 51.685 0.450 0.550".
    EXPECT_EQ(data.AlleleFreq(0, 1, 0), 51.685);
    EXPECT_EQ(data.PosX[1], 7);
    EXPECT_EQ(data.PosY[1], 6.655);
}

TEST(BadInput, FileThatCannotBeOpened) {
    const std::string missing = FixturePath("no-such-file.txt");
    EXPECT_EQ(LoadMessage(ML, missing), missing + ": cannot be opened: No such file or directory");
    const std::string folder = FixturePath("");
    EXPECT_EQ(LoadMessage(RAPD, folder), folder + ": cannot be read: Is a directory");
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

// A 10 MB line, in the title or in a count, gives its message at once.
TEST(BadInput, TenMegabyteLine) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tolmara-10mb-line-" + std::to_string(::getpid()) + ".txt");
    const std::string line(10'000'000, '7');
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {line, ", line 1: expected the number of individuals (a whole number of at least 0), "
               "found the end of the file"},
        {"title\r\n" + line + "\r\n",
         ", line 2: expected the number of individuals (a whole number of at least 0), found '" +
             std::string(40, '7') + "...', too large a number"},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(LoadMessage(ML, path.string()), path.string() + c.message);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    std::filesystem::remove(path);
}

} // namespace
} // namespace tolmara
