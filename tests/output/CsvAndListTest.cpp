/*
 * Checks the CSV export and the pairs-per-class list against exact expected text. ThreeClassRun
 * builds one baseline record with the permutation test on, and SwitchTestOff turns such a record
 * into one without the test, so each test changes only a few fields before formatting. The
 * expectations fix several rules. The field separator is chosen from the observed values and the
 * decimal symbol. Lines end in CR LF. Rows stop at the shortest class array. Other class schemes
 * append diagnostics columns whose NaN entries print empty.
 */
#include "output/ResultsText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tolmara {
namespace {

// The middle class has no pairs but still carries a value and shares, and its row prints them all.
// The shares 0.9995 and 0.0005 appear in the expected text as 1.000 and 0.001, and the reference
// value as -0.0123.
Results ThreeClassRun(std::vector<double> observed) {
    Results r;
    r.DataKind = SampleDataKind::Allel;
    r.AnalysisOption = 2;
    r.PermutationCount = 1000;
    r.PermutationsDone = 1000;
    r.AlphaPct = 5;
    r.ClassCount = 3;
    r.ClassLower = {0, 500, 1000};
    r.ClassUpper = {500, 1000, 1500};
    r.PairsPerClass = {123, 0, 2500};
    r.Observed = std::move(observed);
    r.NoValue = {0, 0, 0};
    r.ReferenceValue = -0.01234567;
    r.CILower = {0.05, -0.1, -0.3};
    r.CIUpper = {0.2, 0.1, 0.2};
    r.PBelowLower = {0.018, 0.5, 0.9995};
    r.PAboveUpper = {0.982, 0.5, 0.0005};
    return r;
}

// Zero limits and cleared share arrays are what a run without the test holds. The expected CSV
// shows them as zero limits and two empty trailing fields.
void SwitchTestOff(Results& r) {
    r.NoPermutation = 1;
    r.PermutationCount = 0;
    r.PermutationsDone = 0;
    r.CILower = {0, 0, 0};
    r.CIUpper = {0, 0, 0};
    r.PBelowLower.clear();
    r.PAboveUpper.clear();
}

// Observed 0.25 and 0.5 have fractions and the decimal symbol is a point, so the expected
// separator is a comma.
TEST(Csv, CommaSeparatesWhenAnObservedValueHasAFraction) {
    EXPECT_EQ(FormatCsv(ThreeClassRun({0.25, 0.5, 1}), '.'),
              "Distance,N Pairs,CI_1,D_ob,D_ex,CI_2,P(D)<-CI,P(D)>+CI\r\n"
              "500,123,0.050000,0.250000,-0.0123,0.200000,0.018,0.982\r\n"
              "1000,0,-0.100000,0.500000,-0.0123,0.100000,0.500,0.500\r\n"
              "1500,2500,-0.300000,1.000000,-0.0123,0.200000,1.000,0.001\r\n");
}

TEST(Csv, SemicolonWhenEveryObservedValueIsWholeOrTheDecimalSymbolIsAComma) {
    // A class without a value prints 0, counts as whole and has no shares.
    Results whole = ThreeClassRun({2, 0.77, 2});
    // Flagging class 2 prints its 0.77 as 0.000000 and drops its shares, leaving 2, 0 and 2, all
    // whole. That gives a semicolon.
    whole.NoValue = {0, 1, 0};
    EXPECT_EQ(FormatCsv(whole, '.'),
              "Distance;N Pairs;CI_1;D_ob;D_ex;CI_2;P(D)<-CI;P(D)>+CI\r\n"
              "500;123;0.050000;2.000000;-0.0123;0.200000;0.018;0.982\r\n"
              "1000;0;-0.100000;0.000000;-0.0123;0.100000;;\r\n"
              "1500;2500;-0.300000;2.000000;-0.0123;0.200000;1.000;0.001\r\n");

    Results halves = ThreeClassRun({0.25, 0.5, 1});
    // With a comma as decimal symbol the separator is a semicolon even though 0.25 has a fraction.
    // Limits follow the symbol, so 0.5 and 1.5 show as 0,5 and 1,5.
    halves.ClassUpper = {0.5, 1, 1.5};
    EXPECT_EQ(FormatCsv(halves, ','),
              "Distance;N Pairs;CI_1;D_ob;D_ex;CI_2;P(D)<-CI;P(D)>+CI\r\n"
              "0,5;123;0,050000;0,250000;-0,0123;0,200000;0,018;0,982\r\n"
              "1;0;-0,100000;0,500000;-0,0123;0,100000;0,500;0,500\r\n"
              "1,5;2500;-0,300000;1,000000;-0,0123;0,200000;1,000;0,001\r\n");
}

TEST(Csv, TestOffLinesEndWithTwoSeparators) {
    Results fractions = ThreeClassRun({0.25, 0.5, 1});
    SwitchTestOff(fractions);
    EXPECT_EQ(FormatCsv(fractions, '.'),
              "Distance,N Pairs,CI_1,D_ob,D_ex,CI_2,P(D)<-CI,P(D)>+CI\r\n"
              "500,123,0.000000,0.250000,-0.0123,0.000000,,\r\n"
              "1000,0,0.000000,0.500000,-0.0123,0.000000,,\r\n"
              "1500,2500,0.000000,1.000000,-0.0123,0.000000,,\r\n");

    // All observed values are zero and so whole, which gives a semicolon. Only the first row is
    // looked for.
    Results whole = ThreeClassRun({0, 0, 0});
    SwitchTestOff(whole);
    whole.CILower.clear(); // absent limits print as zero as well
    whole.CIUpper.clear();
    const std::string csv = FormatCsv(whole, '.');
    EXPECT_NE(csv.find("\r\n500;123;0.000000;0.000000;-0.0123;0.000000;;\r\n"), std::string::npos)
        << csv;
}

TEST(Csv, LinesNeverRunPastTheShortestClassArray) {
    Results r = ThreeClassRun({0.25, 0.5, 1});
    // ClassCount 7 exceeds every array and PAboveUpper keeps 2 entries, so exactly two rows follow
    // the heading.
    r.ClassCount = 7;
    r.PAboveUpper.resize(2);
    EXPECT_EQ(FormatCsv(r, '.'), "Distance,N Pairs,CI_1,D_ob,D_ex,CI_2,P(D)<-CI,P(D)>+CI\r\n"
                                 "500,123,0.050000,0.250000,-0.0123,0.200000,0.018,0.982\r\n"
                                 "1000,0,-0.100000,0.500000,-0.0123,0.100000,0.500,0.500\r\n");

    // The separator is chosen from the lines written only.
    Results twoLines = ThreeClassRun({1, 2, 0.5});
    // Only classes 1 and 2 are written, holding 1 and 2, so the unwritten 0.5 does not force a
    // comma.
    twoLines.ClassCount = 2;
    EXPECT_EQ(FormatCsv(twoLines, '.').substr(0, 9), "Distance;");
}

TEST(Csv, OtherSchemesAddTheDiagnosticsColumns) {
    Results r = ThreeClassRun({0.25, 0.5, 1});
    // The Count scheme adds six columns after the shares. The Lower column shows the class's lower
    // limit, and each NaN diagnostic becomes an empty field.
    r.Scheme = ClassSchemeKind::Count;
    r.Boundary = BoundaryRule::Upper;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    r.MeanDistance = {250.25, nan, 1200};
    r.MinDistance = {0.5, nan, 1000.5};
    r.MaxDistanceInClass = {500, nan, 1500};
    r.ParticipationPct = {100, nan, 37.5};
    r.ParticipationCv = {0.25, nan, 1.5};
    EXPECT_EQ(FormatCsv(r, '.'),
              "Distance,N Pairs,CI_1,D_ob,D_ex,CI_2,P(D)<-CI,P(D)>+CI,Lower,Mean distance,"
              "Min distance,Max distance,Participation %,CV participation\r\n"
              "500,123,0.050000,0.250000,-0.0123,0.200000,0.018,0.982,0,250.25,0.5,500,100,0.25\r\n"
              "1000,0,-0.100000,0.500000,-0.0123,0.100000,0.500,0.500,500,,,,,\r\n"
              "1500,2500,-0.300000,1.000000,-0.0123,0.200000,1.000,0.001,1000,1200,1000.5,1500,"
              "37.5,1.5\r\n");
}

TEST(PairsPerClassList, HeadingRuleAndOneLinePerClass) {
    // The three arrays read as lower limits, upper limits and pair counts, one entry per class, as
    // the expected lines show.
    const ClassLimits tens{{0, 10, 20}, {10, 20, 30}, {123, 0, 45}};
    EXPECT_EQ(PairsPerClassLines(tens, 3, '.'),
              (std::vector<std::string>{"No - Lower limit - Upper limit  - N pairs",
                                        "---------------------------------------------------",
                                        "1    -    0    -    10    -    123",
                                        "2    -    10    -    20    -    0",
                                        "3    -    20    -    30    -    45"}));
    // The rule is 51 dashes, a fixed width that does not follow the heading.
    EXPECT_EQ(PairsPerClassLines(tens, 3, '.')[1].size(), 51u);

    const ClassLimits halves{{0, 0.5}, {0.5, 1}, {7, 12}};
    EXPECT_EQ(PairsPerClassLines(halves, 2, '.')[2], "1    -    0    -    0.5    -    7");
    EXPECT_EQ(PairsPerClassLines(halves, 2, ',')[3], "2    -    0,5    -    1    -    12");

    // A class count edited past the arrays, or none at all.
    EXPECT_EQ(PairsPerClassLines(tens, 12, '.').size(), 5u);
    EXPECT_EQ(PairsPerClassLines(ClassLimits{{0, 10, 20}, {10, 20, 30}, {1}}, 3, '.').size(), 3u);
    EXPECT_EQ(PairsPerClassLines(tens, 0, '.').size(), 2u);
    EXPECT_EQ(PairsPerClassLines(tens, -1, '.').size(), 2u);
}

} // namespace
} // namespace tolmara
