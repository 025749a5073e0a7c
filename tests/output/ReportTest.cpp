/*
 * Holds the plain-text report to a golden text and to the column positions its layout depends on.
 * ThreeClassRun gives a baseline run. Each test changes a few fields, formats the report with a
 * decimal symbol and splits it with ReportLines, which also enforces CR LF endings. The tests then
 * index fixed lines: 20 to 23 hold the settings, 26 the title and 29 the reference value. Indices
 * 31 and 32 hold the table heading and rule, and one row per class follows from kFirstRowLine.
 */
#include "output/ResultsText.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace tolmara {
namespace {

// A three-class run with the permutation test on: classes of width 500, an
// empty class flagged without a value, and shares that round up to 1.000 and
// 0.001.
Results ThreeClassRun() {
    // At six decimals 0.1234564 prints as 0.123456. Class 2's 0.77 prints as 0.000000 because
    // NoValue flags it.
    Results r;
    r.DataKind = SampleDataKind::Multilocus;
    r.AnalysisOption = 1;
    r.DataSetName = "Beech 1998";
    r.SampleCount = 120;
    r.PermutationCount = 1000;
    r.NoPermutation = 0;
    r.AlphaPct = 5;
    r.ClassCount = 3;
    r.ClassLower = {0, 500, 1000};
    r.ClassUpper = {500, 1000, 1500};
    r.PairsPerClass = {123, 0, 2500};
    r.Observed = {0.1234564, 0.77, -0.25};
    r.NoValue = {0, 1, 0};
    r.ReferenceValue = -0.01234567;
    r.PermutationsDone = 1000;
    r.CILower = {0.05, -0.1, -0.3};
    r.CIUpper = {0.2, 0.1, 0.2};
    r.PBelowLower = {0.018, 0.5, 0.9995};
    r.PAboveUpper = {0.982, 0.5, 0.0005};
    return r;
}

// The report split at CR LF; fails when a line ends otherwise or the text
// does not end with CR LF.
std::vector<std::string> ReportLines(const std::string& report) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = report.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF: " << report.substr(start);
            break;
        }
        lines.push_back(report.substr(start, end - start));
        EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos)
            << "bare CR or LF in a line";
        // Skips both characters of CR LF. A final CR LF ends the loop without an empty entry, so
        // the vector counts lines.
        start = end + 2;
    }
    return lines;
}

constexpr int kFirstRowLine = 33; // 0-based index of the first table row

TEST(Report, GoldenText) {
    // clang-format off
    const std::string expected =
        "\r\n"
        "        *********************************\r\n"
        "        **         Results of          **\r\n"
        "        **           TOLMARA           **\r\n"
        "        **           (TOL)             **\r\n"
        "        *********************************\r\n"
        "\r\n"
        "      Tolmara: distograms and correlograms\r\n"
        "      of the spatial structure of samples.\r\n"
        "\r\n"
        "      Version " TOLMARA_VERSION "\r\n"
        "      Input: multilocus genotypes, allele\r\n"
        "      frequencies, quantitative traits and\r\n"
        "      RAPD/AFLP band patterns.\r\n"
        "\r\n"
        "        ____________________________________\r\n"
        "        Help and questions: see README.md\r\n"
        "        ____________________________________\r\n"
        "\r\n"
        "\r\n"
        "     Name of the data set     =           Beech 1998\r\n"
        "     Number of permutations   =            1000 \r\n"
        "     Number of data points    =            120 \r\n"
        "     Confidence interval [%]  =            95 \r\n"
        "\r\n"
        "############################################################\r\n"
        "              Distogram using mean Genetic Distance (Gregorius 1978)\r\n"
        "############################################################\r\n"
        "\r\n"
        "Value indicating absense of spatial autocorrelation = -0.0123\r\n"
        "\r\n"
        "    Distance       N_Pairs        D(- CI)        D(obs.)        D(+ CI)        P(D)<(-CI)     P(D)>(+ CI)\r\n"
        "    ----------------------------------------------------------------------------------------------------------\r\n"
        "     0- 500         123           0.050000       0.123456       0.200000       0.018          0.982\r\n"
        "     500- 1000      0             -0.100000      0.000000       0.100000                           \r\n"
        "     1000- 1500     2500          -0.300000      -0.250000      0.200000       1.000          0.001\r\n";
    // clang-format on
    const std::string report = FormatReport(ThreeClassRun(), '.');
    // The whole-text comparison shows any difference. The checks below name which layout rule
    // broke.
    EXPECT_EQ(report, expected);

    // The fixed line lengths and columns the layout promises.
    const std::vector<std::string> lines = ReportLines(report);
    // 33 lines come before the table, plus one row per class, giving 36.
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[1].size(), 41u);
    EXPECT_EQ(lines[3].size(), 41u);
    EXPECT_EQ(lines[7].size(), 42u);
    EXPECT_EQ(lines[8].size(), 42u);
    EXPECT_EQ(lines[15].size(), 44u);
    EXPECT_LE(lines[16].size(), 44u);
    // Setting values line up at index 42. Numbers put their sign blank there and a blank after the
    // digits, as the 1000 at index 43 shows.
    EXPECT_EQ(lines[20].find("Beech"), 42u); // column 43
    EXPECT_EQ(lines[21].find("1000"), 43u);  // sign blank in 43, digits from 44
    EXPECT_EQ(lines[26].find("Distogram"), 14u);
    // The rule is four blanks and 106 dashes, 110 characters in all.
    EXPECT_EQ(lines[32].size(), 110u);
    // Headings start every 15 columns from index 4, the same slots the row fields use.
    const std::pair<const char*, std::size_t> headings[] = {
        {"Distance", 4}, {"N_Pairs", 19},    {"D(- CI)", 34},    {"D(obs.)", 49},
        {"D(+ CI)", 64}, {"P(D)<(-CI)", 79}, {"P(D)>(+ CI)", 94}};
    for (const auto& [heading, index] : headings)
        EXPECT_EQ(lines[31].find(heading), index) << heading;
    // The empty class has no shares: blanks as wide as the others' shares.
    EXPECT_EQ(lines[kFirstRowLine + 1].size(), lines[kFirstRowLine].size());
}

// With the test off the shares are absent. Every row is padded with 22 blanks after the upper
// limit to reach 94 characters, the index where the last heading starts.
TEST(Report, TestOffRowsEndWithBlanksThroughColumn94) {
    Results r = ThreeClassRun();
    r.NoPermutation = 1;
    r.PermutationCount = 0;
    r.PermutationsDone = 0;
    r.CILower = {0, 0, 0};
    r.CIUpper = {0, 0, 0};
    r.PBelowLower.clear();
    r.PAboveUpper.clear();
    const std::vector<std::string> lines = ReportLines(FormatReport(r, '.'));
    // Zero permutations still gets the sign blank before it and the blank after it.
    EXPECT_EQ(lines[21], "     Number of permutations   =            0 ");
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[kFirstRowLine],
              "     0- 500         123           0.000000       0.123456       0.000000" +
                  std::string(22, ' '));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(lines[kFirstRowLine + row].size(), 94u);
}

// The limits text here is wider than its 15-column slot, so the row breaks after the limits. The
// rest resumes on the next line after 19 blanks, with the pair count's sign blank first.
TEST(Report, LongLimitTextMovesTheRestOfTheRowToColumn20OfANewLine) {
    Results r = ThreeClassRun();
    r.ClassCount = 1;
    r.ClassLower = {1234.56789};
    r.ClassUpper = {2469.13578};
    r.PairsPerClass = {5};
    const std::vector<std::string> lines = ReportLines(FormatReport(r, '.'));
    // 33 lines before the table, the limits line and the continued row give 35.
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[kFirstRowLine], "     1234.56789- 2469.13578");
    EXPECT_EQ(lines[kFirstRowLine + 1],
              std::string(19, ' ') +
                  " 5             0.050000       0.123456       0.200000       0.018"
                  "          0.982");
}

TEST(Report, HalfUnitClassesAndADecimalComma) {
    Results r = ThreeClassRun();
    // AlphaPct 2.5 shows as 97,5, so the confidence level printed is 100 minus AlphaPct, in the
    // user's decimal symbol.
    r.AlphaPct = 2.5;
    r.ClassCount = 2;
    r.ClassLower = {0, 0.5};
    r.ClassUpper = {0.5, 1};
    r.PairsPerClass = {7, 12};
    r.ReferenceValue = 0.5;
    const std::vector<std::string> lines = ReportLines(FormatReport(r, ','));
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[23], "     Confidence interval [%]  =            97,5 ");
    // The reference value gets four decimals, so 0.5 becomes 0,5000.
    EXPECT_EQ(lines[29], "Value indicating absense of spatial autocorrelation = 0,5000");
    // The limits keep their point whatever the user's decimal symbol. The
    // second class has pairs but no value, so no shares.
    // clang-format off
    EXPECT_EQ(lines[kFirstRowLine],
              "     0- .5          7             0,050000       0,123456       0,200000       0,018          0,982");
    EXPECT_EQ(lines[kFirstRowLine + 1],
              "     .5- 1          12            -0,100000      0,000000       0,100000                           ");
    // clang-format on
}

// Observed cut to two entries with ClassCount 5 gives two rows. ClassCount 1 gives one row, and 0
// leaves the rule as the last line.
TEST(Report, RowsNeverRunPastTheShortestClassArray) {
    Results r = ThreeClassRun();
    r.ClassCount = 5;
    r.Observed.resize(2);
    EXPECT_EQ(ReportLines(FormatReport(r, '.')).size(), 35u);

    Results fewer = ThreeClassRun();
    fewer.ClassCount = 1;
    EXPECT_EQ(ReportLines(FormatReport(fewer, '.')).size(), 34u);

    Results none = ThreeClassRun();
    none.ClassCount = 0;
    const std::vector<std::string> lines = ReportLines(FormatReport(none, '.'));
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines.back(), "    " + std::string(106, '-'));
}

// Another scheme adds the diagnostics after the results, in the report's
// columns and decimal symbol; the rows above stay as they were.
TEST(Report, OtherSchemesAddTheDiagnosticsTable) {
    // The classic lines are formatted before the scheme changes, so the size check below proves
    // the new lines are only appended.
    Results r = ThreeClassRun();
    const std::vector<std::string> classic = ReportLines(FormatReport(r, '.'));
    r.Scheme = ClassSchemeKind::Limits;
    r.Boundary = BoundaryRule::Upper;
    r.MaxDistance = 1500;
    r.PairsBeyondCap = 7;
    r.PairsAtZero = 2;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    r.MeanDistance = {250.25, nan, 1200};
    r.MinDistance = {0, nan, 1000.5};
    r.MaxDistanceInClass = {499.99995, nan, 1500};
    r.ParticipationPct = {100, nan, 37.5};
    r.ParticipationCv = {0.3421, nan, 1.25};
    const std::vector<std::string> lines = ReportLines(FormatReport(r, ','));
    // There are exactly 12 added lines. They are a blank line, the title, a blank line, the
    // heading and the rule, one row per class, a blank line and the three summary lines.
    ASSERT_EQ(lines.size(), classic.size() + 12);
    const std::vector<std::string> added(lines.end() - 12, lines.end());
    // A NaN row prints a dash in every column. Distances get four decimals, the participation
    // share one and the CV three, all with the comma. 499.99995 rounds half away from zero to
    // 500,0000.
    EXPECT_EQ(added, (std::vector<std::string>{
                         "",
                         "Class diagnostics: distances of the pairs in each class and the "
                         "samples taking part",
                         "",
                         "    Class          Mean dist.     Min. dist.     Max. dist.     "
                         "Particip.[%]   CV particip.",
                         "    " + std::string(91, '-'),
                         "    1              250,2500       0,0000         500,0000       "
                         "100,0          0,342",
                         "    2              -              -              -              -"
                         "              -",
                         "    3              1200,0000      1000,5000      1500,0000      "
                         "37,5           1,250",
                         "",
                         "     Pairs at distance 0      =             2 ",
                         "     Maximum distance         =            1500",
                         "     Pairs beyond it          =             7 ",
                     }));
}

// The title depends on both data kind and analysis option. Options 1 and 4 of Kontinuierlich share
// a title, and the listed pairs with an empty title have none.
TEST(Report, TitleOfEveryMeasure) {
    using K = SampleDataKind;
    const struct {
        K kind;
        double option;
        const char* title;
    } cases[] = {
        {K::Allel, 1, "Distogram using Genetic Distance (Gregorius 1978)"},
        {K::Allel, 2, "Distogram using Genetic Distance (Nei 1972)"},
        {K::Allel, 3, "Distogram using Fst (Wright 1921)"},
        {K::Multilocus, 1, "Distogram using mean Genetic Distance (Gregorius 1978)"},
        {K::Multilocus, 2, "Correlogram using Moran's Index"},
        {K::Multilocus, 3, "Correlogram using Geary's Index"},
        {K::Multilocus, 5, "Number of alleles/haplotypes in common"},
        {K::Multilocus, 8, "Kinship coefficient (Loiselle et al. 1995)"},
        {K::Multilocus, 9, "Kinship coefficient (Ritland 1996)"},
        {K::Multilocus, 10, "Autocorrelation coefficient r (Smouse & Peakall 1999)"},
        {K::Kontinuierlich, 1, "Distogram using Block Distance"},
        {K::Kontinuierlich, 4, "Distogram using Block Distance"},
        {K::RAPD, 1, "Distogram using band shairing index"},
        {K::RAPD, 2, "Distogram using mean Tanimoto distance"},
        {K::Multilocus, 4, ""},
        {K::Allel, 5, ""},
        {K::RAPD, 3, ""},
        {K::None, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportTitle(c.kind, c.option), c.title)
            << DataKindText(c.kind) << " " << c.option;
        Results r = ThreeClassRun();
        r.DataKind = c.kind;
        r.AnalysisOption = c.option;
        // The title sits at index 26 after 14 blanks, so an empty title leaves just those blanks.
        EXPECT_EQ(ReportLines(FormatReport(r, '.'))[26], std::string(14, ' ') + c.title);
    }
}

} // namespace
} // namespace tolmara
