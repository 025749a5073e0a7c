/*
 * Checks the four native loaders, for genotypes, allele frequencies, traits and bands, and
 * LoadDataFile, which picks one of them by data kind. The Load functions read a path, while the
 * Parse functions read text and take a name used in warnings and errors, so the cases can be built
 * inline. Beyond the example files, the tests pin down layout independence, warnings for records
 * past the announced count and empty data sets from zero counts. They also pin the residual allele
 * frequency and the standardisation of traits, with their numbers worked out.
 */
#include "input/Loaders.h"
#include "input/InputError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace tolmara {
namespace {

std::string FixturePath(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/input/" + name;
}

std::string FixtureText(const std::string& name) {
    // Binary mode keeps CR LF pairs as written, so the loaders see the file's own line ends.
    std::ifstream file(FixturePath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Everything a loader fills, compared as a whole.
void ExpectSameDataSet(const DataSetFields& a, const DataSetFields& b) {
    EXPECT_EQ(a.DataKind, b.DataKind);
    EXPECT_EQ(a.DataSetName, b.DataSetName);
    EXPECT_EQ(a.SampleCount, b.SampleCount);
    EXPECT_EQ(a.LocusCount, b.LocusCount);
    EXPECT_EQ(a.TraitCount, b.TraitCount);
    EXPECT_EQ(a.LocusNames, b.LocusNames);
    EXPECT_EQ(a.TraitNames, b.TraitNames);
    EXPECT_EQ(a.LocusSelected, b.LocusSelected);
    EXPECT_EQ(a.PosX, b.PosX);
    EXPECT_EQ(a.PosY, b.PosY);
    EXPECT_EQ(a.Allele1.cells, b.Allele1.cells);
    EXPECT_EQ(a.Allele2.cells, b.Allele2.cells);
    EXPECT_EQ(a.AlleleCount, b.AlleleCount);
    EXPECT_EQ(a.AlleleFreq.alleleSlots, b.AlleleFreq.alleleSlots);
    EXPECT_EQ(a.AlleleFreq.cells, b.AlleleFreq.cells);
    EXPECT_EQ(a.TraitValues.cells, b.TraitValues.cells);
}

TEST(MultilocusLoader, ReadsTheExampleFile) {
    const DataSetFields data = LoadMultilocusFile(FixturePath("multilocus-example.txt"));
    EXPECT_EQ(data.DataKind, SampleDataKind::Multilocus);
    EXPECT_EQ(data.DataSetName, "a population name");
    EXPECT_EQ(data.SampleCount, 8);
    EXPECT_EQ(data.LocusCount, 2);
    EXPECT_EQ(data.LocusNames, (std::vector<std::string>{"AAP-B", "PGI-B"}));
    EXPECT_EQ(data.LocusSelected, (std::vector<int>{1, 1}));
    ASSERT_EQ(data.PosX.size(), 8u);
    EXPECT_EQ(data.PosX[0], 154.69);
    EXPECT_EQ(data.PosY[0], 148.55);
    EXPECT_EQ(data.PosX[6], 113.3);
    EXPECT_EQ(data.PosY[7], 148.77);
    ASSERT_EQ(data.Allele1.rows, 8u);
    ASSERT_EQ(data.Allele1.cols, 2u);
    // Individual 3: "14 164.34 106.15 2 3 2 6".
    EXPECT_EQ(data.Allele1(2, 0), 2);
    EXPECT_EQ(data.Allele2(2, 0), 3);
    EXPECT_EQ(data.Allele1(2, 1), 2);
    EXPECT_EQ(data.Allele2(2, 1), 6);
    EXPECT_TRUE(data.TraitNames.empty());
    EXPECT_EQ(data.TraitValues.cells.size(), 0u);
}

// The same records written with other separators, line ends and record
// splits read the same as the example file.
TEST(MultilocusLoader, LayoutOfRecordsDoesNotMatter) {
    const DataSetFields reference = ParseMultilocusFile(FixtureText("multilocus-example.txt"), "a");
    const std::string text = FixtureText("multilocus-example.txt");
    const std::vector<std::string> headerLines = {"a population name", "8", "2", "AAP-B", "PGI-B"};
    // Splits every value from the first record on: 8 records of 7 values each (label, x, y and two
    // alleles at each of the two loci).
    std::istringstream records(text.substr(text.find("3 154.69")));
    std::vector<std::string> values{std::istream_iterator<std::string>(records), {}};
    ASSERT_EQ(values.size(), 8u * 7u);

    // 8 separators times 3 header line ends give 24 variants, each of which must load like the
    // reference.
    for (const std::string separator : {" ", ",", "\t", "\n", "\r", "\r\n", " , ", ",\r\n"}) {
        for (const std::string headerEnd : {"\r\n", "\n", "\r"}) {
            std::string variant;
            for (const std::string& line : headerLines)
                variant += line + headerEnd;
            for (std::size_t v = 0; v < values.size(); ++v) {
                // Records split after their y position, blanks before a line end.
                variant += values[v] + (v % 7 == 2 ? "  \r\n" : separator);
            }
            SCOPED_TRACE("separator '" + separator + "'");
            ExpectSameDataSet(ParseMultilocusFile(variant, "b"), reference);
        }
    }
}

// The five labels are 9, 9, abc, "x y" and an empty value before a comma. The last record's second
// allele at locus 1 is its fifth value, 4.
TEST(MultilocusLoader, IndividualNumbersAreLabelsOnly) {
    // Any value labels a record: repeated, out of order, text, quoted, empty.
    const DataSetFields data = ParseMultilocusFile(
        "t\r\n5\r\n1\r\nL1\r\n9 1 2 3 4\r\n9 1 2 3 4\r\nabc 1 2 3 4\r\n\"x y\" 1 2 3 4\r\n,1,2,3,4",
        "f");
    EXPECT_EQ(data.SampleCount, 5);
    EXPECT_EQ(data.Allele2(4, 0), 4);
}

// The count line "1, 2," gives 1 individual and 2 loci. The single record is label 1, x 2, y 3,
// locus one -1 -1 and locus two 5 6, so 7, 8 and what follows are extra.
TEST(MultilocusLoader, NameLinesAreWholeAndValuesBeyondTheLastRecordAreIgnored) {
    const DataSetFields data = ParseMultilocusFile(
        "  my title  \r\n1, 2,\r\nlocus one, with blanks \r\n\"quoted\"\r\n1 2 3 -1 -1 5 6 7 8 "
        "junk\r\nmore junk",
        "f");
    EXPECT_EQ(data.DataSetName, "  my title  ");
    EXPECT_EQ(data.LocusNames, (std::vector<std::string>{"locus one, with blanks ", "\"quoted\""}));
    EXPECT_EQ(data.Allele1(0, 0), -1);
    EXPECT_EQ(data.Allele2(0, 1), 6);
    // Still ignored, but the user hears of it.
    EXPECT_EQ(data.LoadWarnings,
              (std::vector<std::string>{
                  "f, line 5: 1 more record after the 1 announced were not read."}));
}

// Each warning gives the line where the first extra record starts and how many extra records there
// are. The name "f" given to the parser opens every warning.
TEST(Loaders, RecordsAfterTheAnnouncedOnesAreNamedWithTheirLineAndCount) {
    const struct {
        const char* name;
        DataSetFields (*parse)(std::string_view, const std::string&);
        const char* text;
        const char* warning; // nullptr: none
    } cases[] = {
        {"traits", ParseTraitFile, "t\n2\n1\nh\n1 0 0 1\n2 1 0 2\n3 2 0 3\n4 3 0 4\n5 4 0 5\n",
         "f, line 7: 3 more records after the 2 announced were not read."},
        {"traits, nothing after", ParseTraitFile, "t\n2\n1\nh\n1 0 0 1\n2 1 0 2\n\n\n", nullptr},
        {"bands", ParseBandFile, "b\n1\n2\n1 0 0 1 0\n2 1 0 0 1\n",
         "f, line 5: 1 more record after the 1 announced were not read."},
        {"frequencies", ParseAlleleFrequencyFile,
         "p\n1\n1\nL, 2\n1 0 0 0.5 0.5\n2 1 1 0.5 0.5\n3 1 1 0.5 0.5\n",
         "f, line 6: 2 more records after the 1 announced were not read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataSetFields data = c.parse(c.text, "f");
        EXPECT_EQ(data.LoadWarnings,
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
    // An allele frequency file read as genotypes: the loader runs, and says
    // that most of the file was not read.
    const DataSetFields misread = ParseMultilocusFile(FixtureText("frequency-example.txt"), "f");
    ASSERT_EQ(misread.LoadWarnings.size(), 1u);
    EXPECT_NE(misread.LoadWarnings[0].find("more record"), std::string::npos);
}

// A count of zero gives an empty data set rather than an error. Names and positions are still read
// wherever the other count allows.
TEST(Loaders, ZeroCountsLoadEmptyDataSets) {
    const DataSetFields noIndividuals = ParseMultilocusFile("t\r\n0\r\n2\r\nA\r\nB", "f");
    EXPECT_EQ(noIndividuals.SampleCount, 0);
    EXPECT_EQ(noIndividuals.LocusNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(noIndividuals.PosX.empty());
    EXPECT_EQ(noIndividuals.Allele1.cells.size(), 0u);

    const DataSetFields noLoci = ParseMultilocusFile("t\r\n2\r\n0\r\n1 5 6\r\n2 7 8\r\n", "f");
    EXPECT_EQ(noLoci.SampleCount, 2);
    EXPECT_EQ(noLoci.LocusCount, 0);
    EXPECT_EQ(noLoci.PosY, (std::vector<double>{6, 8}));
    EXPECT_TRUE(noLoci.LocusSelected.empty());

    // With no loci nothing more is read, and the two populations keep position 0, 0.
    const DataSetFields noFrequencyLoci = ParseAlleleFrequencyFile("t\r\n2\r\n0\r\n", "f");
    EXPECT_EQ(noFrequencyLoci.SampleCount, 2);
    EXPECT_EQ(noFrequencyLoci.PosX, (std::vector<double>{0, 0}));
    EXPECT_TRUE(noFrequencyLoci.AlleleCount.empty());
    EXPECT_EQ(noFrequencyLoci.AlleleFreq.cells.size(), 0u);

    // "A 3" lists three alleles, so the locus gets four, counting the residual, even with no
    // population to hold them.
    const DataSetFields noPopulations = ParseAlleleFrequencyFile("t\r\n0\r\n1\r\nA 3\r\n", "f");
    EXPECT_EQ(noPopulations.AlleleCount, (std::vector<int>{4}));
    EXPECT_EQ(noPopulations.AlleleFreq.cells.size(), 0u);

    const DataSetFields noBands = ParseBandFile("t\r\n2\r\n0\r\n1 5 6\r\n2 7 8", "f");
    EXPECT_EQ(noBands.TraitCount, 0);
    EXPECT_EQ(noBands.PosX, (std::vector<double>{5, 7}));

    const DataSetFields noTraits = ParseTraitFile("t\r\n2\r\n0\r\n1 5 6\r\n2 7 8", "f");
    EXPECT_EQ(noTraits.TraitCount, 0);
    EXPECT_EQ(noTraits.SampleCount, 2);
}

// Frequencies are stored by population, locus and allele, with alleleSlots allele places for every
// locus.
TEST(AlleleFrequencyLoader, ReadsTheExampleFileWithResidualAlleles) {
    const DataSetFields data = LoadAlleleFrequencyFile(FixturePath("frequency-example.txt"));
    EXPECT_EQ(data.DataKind, SampleDataKind::Allel);
    EXPECT_EQ(data.DataSetName, "Beech");
    EXPECT_EQ(data.SampleCount, 2);
    EXPECT_EQ(data.LocusCount, 3);
    EXPECT_EQ(data.LocusNames, (std::vector<std::string>{"PGDH_A", "GOT_B", "LAP_A"}));
    EXPECT_EQ(data.LocusSelected, (std::vector<int>{1, 1, 1}));
    // Three listed alleles and the residual one per locus.
    EXPECT_EQ(data.AlleleCount, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(data.AlleleFreq.alleleSlots, 4u);
    EXPECT_EQ(data.PosX, (std::vector<double>{6.310, 6.655}));
    EXPECT_EQ(data.PosY, (std::vector<double>{51.685, 51.541}));
    // Population 2, locus 3: "0.440 0.265 0.295"; the residual is 1 minus
    // their sum, added in file order (not exactly 0).
    const FrequencyTable& f = data.AlleleFreq;
    EXPECT_EQ(f(1, 2, 0), 0.440);
    EXPECT_EQ(f(1, 2, 1), 0.265);
    EXPECT_EQ(f(1, 2, 2), 0.295);
    // The residual is 1 minus the listed values summed left to right, so the parentheses here must
    // match that order for exact equality.
    EXPECT_EQ(f(1, 2, 3), 1 - ((0.440 + 0.265) + 0.295));
    EXPECT_EQ(f(0, 0, 3), 1 - ((0.965 + 0.035) + 0.000));
}

// The fixture holds two populations and two loci, whose residuals show the unused slot, the
// all-zero case and the negative case.
TEST(AlleleFrequencyLoader, ResidualAlleleWorkedValues) {
    const DataSetFields data = LoadAlleleFrequencyFile(FixturePath("frequency-residuals.txt"));
    const FrequencyTable& f = data.AlleleFreq;
    // Largest listed count 3, plus the residual.
    ASSERT_EQ(f.alleleSlots, 4u);
    EXPECT_EQ(data.LocusNames, (std::vector<std::string>{"Locus one", "L2"}));
    EXPECT_EQ(data.AlleleCount, (std::vector<int>{4, 3}));
    // Locus 2 lists 0.5 and 0.3: the residual 0.2 sits at allele 3, allele 4
    // of that locus stays 0.
    EXPECT_EQ(f(0, 1, 0), 0.5);
    EXPECT_EQ(f(0, 1, 1), 0.3);
    EXPECT_EQ(f(0, 1, 2), 1 - (0.5 + 0.3));
    EXPECT_NEAR(f(0, 1, 2), 0.2, 1e-15);
    EXPECT_EQ(f(0, 1, 3), 0);
    // All listed frequencies 0: the residual is 0 too.
    for (std::size_t a = 0; a < 4; ++a)
        EXPECT_EQ(f(1, 0, a), 0) << a;
    // Listed frequencies above 1 leave a negative residual, stored as computed.
    EXPECT_EQ(f(1, 1, 2), 1 - (0.7 + 0.6));
    EXPECT_LT(f(1, 1, 2), 0);
    // Population 1 keeps the position of its last record.
    EXPECT_EQ(data.PosX[0], 11);
    EXPECT_EQ(data.PosY[0], 21);
}

// Each trait becomes (value - mean) / sd, with the sample sd. A trait with sd 0 is left unscaled,
// which avoids dividing by 0.
TEST(TraitLoader, StandardisesEveryTraitWorkedValues) {
    const DataSetFields data = LoadTraitFile(FixturePath("traits-worked.txt"));
    EXPECT_EQ(data.DataKind, SampleDataKind::Kontinuierlich);
    EXPECT_EQ(data.TraitCount, 3);
    // Trait name lines are kept whole, inner and trailing blanks included.
    EXPECT_EQ(data.TraitNames,
              (std::vector<std::string>{"first trait with  blanks ", "constant", "third"}));
    // There is one selection flag per trait, all on, while LocusNames stays empty for traits.
    EXPECT_EQ(data.LocusSelected, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(data.LocusNames.empty());
    // Values 1 and 3: mean 2, sd sqrt(2) (divisor N - 1).
    EXPECT_EQ(data.TraitValues(0, 0), -1 / std::sqrt(2.0));
    EXPECT_EQ(data.TraitValues(1, 0), 1 / std::sqrt(2.0));
    // A constant trait has sd 0 and keeps its values as read.
    EXPECT_EQ(data.TraitValues(0, 1), 5);
    EXPECT_EQ(data.TraitValues(1, 1), 5);
    // Values -2 and 2: mean 0, sd sqrt(8).
    EXPECT_EQ(data.TraitValues(0, 2), -2 / std::sqrt(8.0));
    EXPECT_EQ(data.PosX, (std::vector<double>{0, 1}));
}

// The checks work for any trait values: a mean of 0 shows as a sum near 0, and an sd of 1 shows as
// squares over N - 1 = 5 near 1.
TEST(TraitLoader, ExampleFileEndsWithMeanZeroAndSdOne) {
    const DataSetFields data = LoadTraitFile(FixturePath("traits-example.txt"));
    EXPECT_EQ(data.DataSetName, "Diversity Beech");
    EXPECT_EQ(data.SampleCount, 6);
    EXPECT_EQ(data.TraitNames, (std::vector<std::string>{"Diversity", "Eveness"}));
    EXPECT_EQ(data.PosX[5], 8.716);
    for (std::size_t k = 0; k < 2; ++k) {
        double sum = 0, squares = 0;
        for (std::size_t i = 0; i < 6; ++i)
            sum += data.TraitValues(i, k);
        for (std::size_t i = 0; i < 6; ++i)
            squares += data.TraitValues(i, k) * data.TraitValues(i, k);
        EXPECT_NEAR(sum, 0, 1e-12);
        EXPECT_NEAR(squares / 5, 1, 1e-12);
    }
    // Eveness: mean 0.62, squared deviations add up to 0.1534; 0.52 lies 0.1
    // below the mean.
    EXPECT_NEAR(data.TraitValues(0, 1), -0.1 / std::sqrt(0.1534 / 5), 1e-12);
}

TEST(BandLoader, ReadsTheExampleFileAndNamesTheBands) {
    const DataSetFields data = LoadBandFile(FixturePath("bands-example.txt"));
    EXPECT_EQ(data.DataKind, SampleDataKind::RAPD);
    EXPECT_EQ(data.DataSetName, "RAPD Data Set");
    EXPECT_EQ(data.SampleCount, 6);
    EXPECT_EQ(data.TraitCount, 5);
    EXPECT_EQ(data.TraitNames,
              (std::vector<std::string>{"Frag 1", "Frag 2", "Frag 3", "Frag 4", "Frag 5"}));
    EXPECT_EQ(data.LocusSelected, (std::vector<int>{1, 1, 1, 1, 1}));
    // One individual per line: "6 33 22 1 0 1 1 1".
    EXPECT_EQ(data.PosX[5], 33);
    EXPECT_EQ(data.PosY[5], 22);
    // row(5) points at the start of the sixth individual's five band values.
    const std::vector<double> last(data.TraitValues.row(5), data.TraitValues.row(5) + 5);
    EXPECT_EQ(last, (std::vector<double>{1, 0, 1, 1, 1}));
}

// One individual with 12 bands and no name lines. The values 2, 0.5 and -1 are kept though they
// are not 0 or 1. Names are generated as "Frag " followed by the band number from 1, so index 9 is
// "Frag 10".
TEST(BandLoader, ValuesAreStoredAsReadAndNamesCountOn) {
    std::string text = "t\n1\n12\n1 0 0 2 0.5 -1 1 1 1 1 1 1 1 1 1";
    const DataSetFields data = ParseBandFile(text, "f");
    EXPECT_EQ(data.TraitValues(0, 0), 2);
    EXPECT_EQ(data.TraitValues(0, 1), 0.5);
    EXPECT_EQ(data.TraitValues(0, 2), -1);
    EXPECT_EQ(data.TraitNames[9], "Frag 10");
    EXPECT_EQ(data.TraitNames[11], "Frag 12");
}

// Each kind must give, field for field, what its own loader gives for the same file.
TEST(LoadDataFile, ReadsByKind) {
    ExpectSameDataSet(
        LoadDataFile(SampleDataKind::Multilocus, FixturePath("multilocus-example.txt")),
        LoadMultilocusFile(FixturePath("multilocus-example.txt")));
    ExpectSameDataSet(LoadDataFile(SampleDataKind::Allel, FixturePath("frequency-example.txt")),
                      LoadAlleleFrequencyFile(FixturePath("frequency-example.txt")));
    ExpectSameDataSet(
        LoadDataFile(SampleDataKind::Kontinuierlich, FixturePath("traits-example.txt")),
        LoadTraitFile(FixturePath("traits-example.txt")));
    ExpectSameDataSet(LoadDataFile(SampleDataKind::RAPD, FixturePath("bands-example.txt")),
                      LoadBandFile(FixturePath("bands-example.txt")));
}

} // namespace
} // namespace tolmara
