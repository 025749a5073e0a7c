// The per-class table of the desktop program's results view: the CSV's
// cell texts, empty cells where there is no value, and the columns that
// depend on the correction and the jackknife.

#include "output/NumberText.h"
#include "output/ResultsText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tolmara {
namespace {

// Three classes: the middle one is flagged without a value and has a NaN mean distance, the last
// is open with an infinite upper limit, and Holm is the marked correction.
Results ThreeClassRun() {
    Results r;
    r.DataKind = SampleDataKind::Multilocus;
    r.AnalysisOption = 2;
    r.PermutationCount = 1000;
    r.PermutationsDone = 1000;
    r.AlphaPct = 5;
    r.ClassCount = 3;
    r.ClassLower = {0, 500, 1000};
    r.ClassUpper = {500, 1000, std::numeric_limits<double>::infinity()};
    r.PairsPerClass = {123, 0, 2500};
    r.Observed = {0.25, 0, -0.125};
    r.NoValue = {0, 1, 0};
    r.ReferenceValue = -0.01234567;
    r.CILower = {0.05, 0, -0.3};
    r.CIUpper = {0.2, 0, 0.2};
    r.PBelowLower = {0.018, 0, 0.9995};
    r.PAboveUpper = {0.982, 0, 0.0005};
    r.MeanDistance = {250.123456, std::numeric_limits<double>::quiet_NaN(), 1210.5};
    r.MarkedCorrection = Correction::Holm;
    return r;
}

// Gathers the cells of each column headed exactly heading, in row order. A heading not present
// gives an empty vector, and row.at throws if a row is shorter than the headings.
std::vector<std::string> Column(const ResultsTable& table, const std::string& heading) {
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < table.headings.size(); ++c) {
        if (table.headings[c] != heading)
            continue;
        for (const std::vector<std::string>& row : table.rows)
            cells.push_back(row.at(c));
    }
    return cells;
}

using Cells = std::vector<std::string>;

TEST(ResultsTable, CellsAsTheCsvWritesThemAndEmptyWithoutAValue) {
    // ',' is the decimal separator of every number cell.
    const ResultsTable table = MakeResultsTable(ThreeClassRun(), Correction::Holm, ',');
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(Column(table, "Class"), (Cells{"1", "2", "3"}));
    EXPECT_EQ(Column(table, "Lower"), (Cells{"0", "500", "1000"}));
    // An open last class has no upper limit.
    EXPECT_EQ(Column(table, "Upper"), (Cells{"500", "1000", ""}));
    EXPECT_EQ(Column(table, "Pairs"), (Cells{"123", "0", "2500"}));
    // Mean distance has four decimals, so 250.123456 becomes 250,1235; the NaN of the class
    // without pairs gives an empty cell.
    EXPECT_EQ(Column(table, "Mean distance"), (Cells{"250,1235", "", "1210,5000"}));
    EXPECT_EQ(Column(table, "CI low"), (Cells{"0,050000", "", "-0,300000"}));
    EXPECT_EQ(Column(table, "Observed"), (Cells{"0,250000", "", "-0,125000"}));
    EXPECT_EQ(Column(table, "CI high"), (Cells{"0,200000", "", "0,200000"}));
    // Shares have three decimals: 0.9995 shows as 1,000 and 0.0005 as 0,001.
    EXPECT_EQ(Column(table, "P(D)<-CI"), (Cells{"0,018", "", "1,000"}));
    EXPECT_EQ(Column(table, "P(D)>+CI"), (Cells{"0,982", "", "0,001"}));
}

TEST(ResultsTable, WithTheTestOffOnlyTheObservedValuesAreThere) {
    Results r = ThreeClassRun();
    r.NoPermutation = 1;
    r.PermutationCount = 0;
    r.PermutationsDone = 0;
    r.PBelowLower.clear();
    r.PAboveUpper.clear();
    const ResultsTable table = MakeResultsTable(r, Correction::Holm, '.');
    EXPECT_EQ(Column(table, "Observed"), (Cells{"0.250000", "", "-0.125000"}));
    // With no permutations the limit, share and p-value columns are still present, but every cell
    // is empty.
    for (const char* heading :
         {"CI low", "CI high", "P(D)<-CI", "P(D)>+CI", "p_upper", "p_lower", "p_two", "p_holm"})
        EXPECT_EQ(Column(table, heading), (Cells{"", "", ""})) << heading;
}

// lastHeadings lists the four headings the table must end with for the given correction and
// jackknife choice.
struct ColumnsCase {
    const char* name;
    Correction correction;
    bool jackknife;
    std::vector<std::string> lastHeadings;
};

class ResultsTableColumns : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(ResultsTableColumns, CorrectedPValuesAndJackknifeOnlyWhenChosen) {
    const ColumnsCase& c = GetParam();
    Results r = ThreeClassRun();
    if (c.jackknife) {
        r.Jackknife.Run = true;
        // The middle class has no standard error, so its JK SE cell must be empty.
        r.Jackknife.ClassSE = {0.0123456789, std::nullopt, 2.5};
    }
    const ResultsTable table = MakeResultsTable(r, c.correction, '.');
    // Takes the final four headings, so the table needs at least four columns.
    const std::vector<std::string> last(table.headings.end() - 4, table.headings.end());
    EXPECT_EQ(last, c.lastHeadings);
    for (const std::vector<std::string>& row : table.rows)
        EXPECT_EQ(row.size(), table.headings.size());
    if (c.jackknife) {
        // Six significant digits: 0.0123456789 gives 0.0123457 and 2.5 stays 2.5.
        EXPECT_EQ(Column(table, "JK SE"), (Cells{"0.0123457", "", "2.5"}));
    }
}

// Without a correction no corrected column appears and p_two is last. A chosen correction adds one
// column named after it, and the jackknife's JK SE comes after that.
INSTANTIATE_TEST_SUITE_P(
    Choices, ResultsTableColumns,
    ::testing::Values(
        ColumnsCase{"none", Correction::None, false, {"P(D)>+CI", "p_upper", "p_lower", "p_two"}},
        ColumnsCase{"holm", Correction::Holm, false, {"p_upper", "p_lower", "p_two", "p_holm"}},
        ColumnsCase{"bonferroniJackknife",
                    Correction::Bonferroni,
                    true,
                    {"p_lower", "p_two", "p_bonferroni", "JK SE"}},
        ColumnsCase{
            "noneJackknife", Correction::None, true, {"p_upper", "p_lower", "p_two", "JK SE"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResultsTable, TabSeparatedWithTheHeadingsFirst) {
    ResultsTable table;
    table.headings = {"Class", "Observed"};
    table.rows = {{"1", "0.5"}, {"2", ""}};
    // Each row ends with a newline, the last one included, and an empty cell leaves a trailing
    // tab.
    EXPECT_EQ(TabSeparatedText(table), "Class\tObserved\n1\t0.5\n2\t\n");
}

TEST(SignificantText, AsPrintfWritesSixSignificantDigits) {
    EXPECT_EQ(SignificantText(0.000999000999, 6, '.'), "0.000999001");
    EXPECT_EQ(SignificantText(0.00001, 6, '.'), "1e-05");
    EXPECT_EQ(SignificantText(1234567, 6, '.'), "1.23457e+06");
    EXPECT_EQ(SignificantText(-2.5, 6, ','), "-2,5");
    EXPECT_EQ(SignificantText(0.02, 6, '.'), "0.02");
}

} // namespace
} // namespace tolmara
