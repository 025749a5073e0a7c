// The sample sheet: columns found by name, samples matched by id, and one
// clear message for every fault of the sheet or of the match.

#include "input/SampleSheet.h"
#include "input/InputError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmara {
namespace {

// Runs the parser on text under the fixed file name "sheet.csv" and returns the InputError
// message, or "accepted" when nothing is thrown, so a sheet that parses shows up as a plain string
// mismatch. Any other exception type escapes and fails the test. The fixed name is why every
// expected message in the fault table starts with "sheet.csv".
std::string ErrorOf(const std::string& text) {
    try {
        ParseSampleSheet(text, "sheet.csv");
    } catch (const InputError& error) {
        return error.what();
    }
    return "accepted";
}

std::vector<SampleKey> Keys(const std::vector<std::string>& ids) {
    std::vector<SampleKey> keys;
    int line = 3;
    for (const std::string& id : ids)
        keys.push_back({id, line++});
    return keys;
}

TEST(SampleSheetTest, FindsColumnsByNameAndAliasInAnyCaseAndOrder) {
    // The header names are mixed-case aliases in a shuffled order, plus an extra "notes" column.
    // The text also has leading bytes before "Site", CRLF line ends, a blank line and a quoted id.
    // "Site" still has to be read as the population column, as the checks on rows[1] show.
    const SampleSheet comma = ParseSampleSheet("\xEF\xBB\xBFSite,Latitude,Individual,LONG,notes\r\n"
                                               "B1,46.1,t1,14.5,kept\r\n"
                                               "\r\n"
                                               "B2,-46.2,\"t 2\",-14.7,\r\n",
                                               "sheet.csv");
    EXPECT_EQ(comma.positions, SheetPositionKind::Geographic);
    EXPECT_TRUE(comma.hasPopulationColumn);
    // Two rows, not three: the blank line yields no row.
    ASSERT_EQ(comma.rows.size(), 2u);
    EXPECT_EQ(comma.rows[1].id, "t 2");
    EXPECT_EQ(comma.rows[1].population, "B2");
    EXPECT_DOUBLE_EQ(comma.rows[1].x, -14.7); // longitude goes to x
    EXPECT_DOUBLE_EQ(comma.rows[1].y, -46.2);
    EXPECT_EQ(comma.rows[1].line, 4);

    // Tab-separated with y before x. t2 has both position cells empty, which is accepted as a row
    // without a position, whereas a single empty cell of the pair is an error in the fault table
    // below.
    const SampleSheet tabs = ParseSampleSheet("y\tx\tname\n2.5\t1\tt1\n\t\tt2\n", "s.txt");
    EXPECT_EQ(tabs.positions, SheetPositionKind::Planar);
    EXPECT_FALSE(tabs.hasPopulationColumn);
    EXPECT_DOUBLE_EQ(tabs.Find("t1")->x, 1);
    EXPECT_DOUBLE_EQ(tabs.Find("t1")->y, 2.5);
    EXPECT_FALSE(tabs.Find("t2")->hasPosition);
    // Find returns nullptr for an id the sheet lacks rather than throwing.
    EXPECT_EQ(tabs.Find("t3"), nullptr);

    // Semicolons as separator, upper-case names and no position columns give positions None.
    const SampleSheet semicolons = ParseSampleSheet("ID;POP\nt1;B1\n", "s.csv");
    EXPECT_EQ(semicolons.positions, SheetPositionKind::None);
    EXPECT_EQ(semicolons.Find("t1")->population, "B1");
}

TEST(SampleSheetTest, EveryFaultOfTheSheetNamesFileLineAndRule) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "sheet.csv, line 1: expected a header line naming the columns (id, pop, x and y or "
             "lon and lat), found the end of the file"},
        {"code,x,y\nt1,1,2\n", "sheet.csv, line 1: expected a column of sample ids (named id, "
                               "name, sample, individual or ind), found the columns 'code', "
                               "'x', 'y'"},
        {"id,name,x,y\n", "sheet.csv, line 1: columns 'id' and 'name' both give the sample id; "
                          "keep one of them"},
        {"id,x\n", "sheet.csv, line 1: the column 'x' needs its partner: expected columns x and "
                   "y together"},
        {"id,lat\n", "sheet.csv, line 1: the column 'lat' needs its partner: expected columns "
                     "lon and lat together"},
        {"id,x,y,lon,lat\n", "sheet.csv, line 1: expected either planar positions (x, y) or "
                             "geographic ones (lon, lat), found both"},
        {"id,x,y\nt1,1,2\nt2,3,4\nt1,5,6\n",
         "sheet.csv, line 4: the sample id 't1' already stands on line 2; every id must be "
         "unique"},
        {"id,x,y\nt1,\"1,5\",2\n", "sheet.csv, line 2, column 'x': expected the x position of "
                                   "'t1' (a number with a period as decimal point), found '1,5'"},
        {"id,x,y\nt1,1,\n", "sheet.csv, line 2, column 'y': expected the y position of 't1' (a "
                            "number with a period as decimal point), found an empty cell"},
        {"id,x,y\n,1,2\n", "sheet.csv, line 2, column 'id': expected the sample id, found an "
                           "empty cell"},
        {"id,lon,lat\nt1,14,95\n",
         "sheet.csv, line 2: expected a latitude in -90..90 and a longitude in -180..180 "
         "(decimal degrees) for 't1', found latitude '95' and longitude '14'"},
    };
    // Streaming c.text names the failing sheet in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

TEST(SampleSheetTest, CoordinateTypeFollowsTheSheetUnlessChosenAndAContradictionIsRefused) {
    const SampleSheet geographic = ParseSampleSheet("id,lon,lat\nt1,1,2\n", "g.csv");
    const SampleSheet planar = ParseSampleSheet("id,x,y\nt1,1,2\n", "p.csv");
    const SampleSheet none = ParseSampleSheet("id,pop\nt1,B\n", "n.csv");
    // In these checks 2 stands for geographic and 1 for planar; with no choice given, the kind
    // follows the columns.
    EXPECT_EQ(CoordKindForSheet(geographic, std::nullopt), 2);
    EXPECT_EQ(CoordKindForSheet(geographic, 2.0), 2);
    EXPECT_EQ(CoordKindForSheet(planar, std::nullopt), 1);
    // A sheet without position columns leaves the chosen kind in force.
    EXPECT_EQ(CoordKindForSheet(none, 2.0), 2);
    try {
        // Choosing planar (1.0) against lon/lat columns must throw; reaching ADD_FAILURE means it
        // did not.
        CoordKindForSheet(geographic, 1.0);
        ADD_FAILURE() << "a planar choice against lon/lat columns was accepted";
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(), "g.csv: the sheet gives geographic positions (lon, lat) but "
                                   "planar co-ordinates were chosen");
    }
    // The same refusal in the other direction: geographic chosen for x/y columns.
    EXPECT_THROW(CoordKindForSheet(planar, 2.0), InputError);
}

TEST(SampleSheetTest, MatchesByIdNotByRowOrderAndReportsBothDirections) {
    // The rows stand in a different order from the data samples, so matching has to go by id.
    const SampleSheet sheet = ParseSampleSheet(
        "id,x,y\nc,3,30\na,1,10\nB1,5,50\nb,2,20\nextra1,0,0\nextra2,0,0\n", "s.csv");
    const std::vector<SampleKey> samples = Keys({"a", "b", "c", "d"});
    // With "B1" in the last argument, the sheet row B1 is not among the rows reported as without a
    // sample, though no data sample is named B1; extra1 and extra2 remain.
    const SheetMatch match = MatchSamplesToSheet(sheet, samples, "data.gen", {"B1"});
    // 3 matched: a, b and c; d has no row.
    EXPECT_EQ(match.matched, 3);
    EXPECT_EQ(match.samplesWithoutRow, std::vector<std::string>{"d"});
    ASSERT_EQ(match.rowsWithoutSample.size(), 2u);
    // The unmatched rows are pointers into the sheet, in sheet order.
    EXPECT_EQ(match.rowsWithoutSample[0]->id, "extra1");
    EXPECT_THAT(MatchSummaryLines(sheet, match),
                testing::ElementsAre("samples matched to the sheet s.csv: 3 of 4",
                                     "1 samples without a row in the sheet: 'd'",
                                     "2 sheet rows without a sample in the data: 'extra1', "
                                     "'extra2'"));

    std::vector<double> x;
    std::vector<double> y;
    try {
        // With false, a data sample without a sheet row is an error.
        PlaceSamples(sheet, match, samples, "data.gen", false, x, y);
        ADD_FAILURE() << "a sample without a position was accepted";
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(), "data.gen: 1 of 4 samples have no row in the sheet s.csv: "
                                   "'d'; every sample needs a position");
    }

    // With positions of its own a data file keeps them where the sheet is
    // silent, and the sheet wins where it has a row.
    x = {1, 0, 3, 4};
    y = {10, 0, 30, 40};
    // Starts at -1 so the test sees that PlaceSamples wrote the count.
    int replaced = -1;
    PlaceSamples(sheet, match, samples, "data.gen", true, x, y, &replaced);
    EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(y, (std::vector<double>{10, 20, 30, 40}));
    // 1 because only b moves, from (0, 0) to (2, 20). a and c already held the sheet's values, and
    // d keeps its own (4, 40).
    EXPECT_EQ(replaced, 1);
}

TEST(SampleSheetTest, RefusesDuplicateDataIdsAndRowsWithoutPosition) {
    // Row b has both cells empty, so it parses as a row without a position.
    const SampleSheet sheet = ParseSampleSheet("id,x,y\na,1,1\nb,,\n", "s.csv");
    try {
        // The duplicate is refused at matching, before any placing.
        MatchSamplesToSheet(sheet, Keys({"a", "b", "a"}), "data.gen");
        ADD_FAILURE() << "duplicate data ids were accepted";
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(), "data.gen: the sample id 'a' occurs twice (lines 3 and 5); "
                                   "samples are matched to the sheet s.csv by id, so every id "
                                   "must be unique");
    }
    const std::vector<SampleKey> samples = Keys({"a", "b"});
    // Both data ids now have rows, so matching succeeds; the fault only shows when placing.
    const SheetMatch match = MatchSamplesToSheet(sheet, samples, "data.gen");
    std::vector<double> x;
    std::vector<double> y;
    try {
        // b matched a row, but that row has no position, which PlaceSamples refuses even though
        // every sample has a row.
        PlaceSamples(sheet, match, samples, "data.gen", false, x, y);
        ADD_FAILURE() << "a row without a position was accepted";
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(), "s.csv: 1 samples of data.gen have no position in the sheet: "
                                   "'b'; every sample needs a position");
    }
}

TEST(SampleSheetTest, LongListsNameTheFirstFewWithACount) {
    // Seven names: the first five are quoted and the other two are counted as "and 2 more".
    EXPECT_EQ(FirstFewNames({"a", "b", "c", "d", "e", "f", "g"}),
              "'a', 'b', 'c', 'd', 'e' and 2 more");
}

} // namespace
} // namespace tolmara
