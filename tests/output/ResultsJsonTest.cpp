/*
 * Checks the JSON that FormatResultsJson writes for a Results record. Each test builds the
 * two-class run from TwoClassRun, changes a few fields, formats it and parses the text back with
 * nlohmann::json. The tests cover exact read-back of doubles, and p-values and corrections taken
 * from the permuted statistics. They also cover null fields when the test is off or a class has no
 * value, the order of keys, the kind and measure names, the pairs-in-no-class count beside
 * FormatSummary's text, and a data set name that is not UTF-8.
 */
#include "output/ResultsText.h"
#include "output/RunSummary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace tolmara {
namespace {

using nlohmann::json;

// The second class is flagged in NoValue and has no pairs. The first carries values chosen so that
// only a full-precision number survives the round trip.
Results TwoClassRun() {
    Results r;
    r.DataKind = SampleDataKind::RAPD;
    r.AnalysisOption = 2;
    // The embedded quotes must come back unchanged, so the writer has to escape them for the text
    // to parse at all.
    r.DataSetName = "Bands \"north\"";
    r.SampleCount = 40;
    r.PermutationCount = 999;
    r.PermutationsDone = 999;
    r.AlphaPct = 1;
    r.Seed = 9007199254740991; // the largest seed, 2^53 - 1
    r.ClassCount = 2;
    r.ClassLower = {0, 0.1};
    // 0.1 + 0.1 + 0.1 is not the double nearest 0.3, so reading it back equal needs every
    // significant digit written.
    r.ClassUpper = {0.1, 0.1 + 0.1 + 0.1};
    r.PairsPerClass = {17, 0};
    // 1/3 has no short decimal form; with 0.1 + 0.2, -2/7 and the long CIUpper below, it tests
    // that numbers are written to full double precision.
    r.Observed = {1.0 / 3.0, 0};
    r.NoValue = {0, 1};
    r.ReferenceValue = -2.0 / 7.0;
    r.CILower = {0.1 + 0.2, 0};
    r.CIUpper = {0.987654321987654321, 0};
    r.PAboveUpper = {997.0 / 999.0, 0};
    r.PBelowLower = {1 - 997.0 / 999.0, 1};
    return r;
}

TEST(ResultsJson, NumbersReadBackExactly) {
    const Results r = TwoClassRun();
    // json::parse throws on malformed text, so every test here also checks that the output is
    // valid JSON.
    const json parsed = json::parse(FormatResultsJson(r));
    EXPECT_EQ(parsed["kind"], "bands");
    EXPECT_EQ(parsed["measure"], "tanimoto");
    EXPECT_EQ(parsed["data_set"], "Bands \"north\"");
    EXPECT_EQ(parsed["samples"], 40);
    EXPECT_EQ(parsed["permutations"], 999);
    // AlphaPct 1 gives 100 - 1 = 99 as the confidence in percent.
    EXPECT_EQ(parsed["confidence"].get<double>(), 99);
    // Read as a 64-bit integer so the seed is compared without passing through a double.
    EXPECT_EQ(parsed["seed"].get<std::uint64_t>(), r.Seed);
    EXPECT_EQ(parsed["reference"].get<double>(), r.ReferenceValue);
    EXPECT_EQ(parsed["program_version"], TOLMARA_VERSION);
    ASSERT_EQ(parsed["classes"].size(), 2u);
    const json& first = parsed["classes"][0];
    EXPECT_EQ(first["lower"].get<double>(), 0.0);
    EXPECT_EQ(first["upper"].get<double>(), 0.1);
    EXPECT_EQ(first["pairs"], 17);
    EXPECT_EQ(first["observed"].get<double>(), r.Observed[0]);
    EXPECT_EQ(first["ci_lower"].get<double>(), r.CILower[0]);
    EXPECT_EQ(first["ci_upper"].get<double>(), r.CIUpper[0]);
    // Both shares are written from their count: 2 of 999, not 1 - 997/999.
    EXPECT_EQ(first["p_below"].get<double>(), 2.0 / 999);
    EXPECT_EQ(first["p_above"].get<double>(), r.PAboveUpper[0]);
    const json& second = parsed["classes"][1];
    EXPECT_EQ(second["upper"].get<double>(), r.ClassUpper[1]);
    EXPECT_TRUE(second["observed"].is_null()); // flagged without a value
    // A class without a value still keeps its p_below share, here PBelowLower[1] = 1.
    EXPECT_EQ(second["p_below"].get<double>(), 1.0);
}

TEST(ResultsJson, PValuesCorrectionsAndSummaries) {
    Results r = TwoClassRun();
    // 997 permuted values below the observed 1/3, two above.
    r.PermStats = Table<double>(999, 2, 0.0);
    r.PermStats(997, 0) = r.PermStats(998, 0) = 0.5;
    r.CrossingReference = 0.5;
    const json parsed = json::parse(FormatResultsJson(r, Correction::Progressive));
    const json& first = parsed["classes"][0];
    // (2 + 1) / (999 + 1): the two permuted values above the observed one, plus one, over the
    // permutations plus one.
    EXPECT_DOUBLE_EQ(first["p_upper"].get<double>(), 3.0 / 1000);
    // (997 + 1) / 1000 from the 997 permuted values at 0, below 1/3.
    EXPECT_DOUBLE_EQ(first["p_lower"].get<double>(), 998.0 / 1000);
    // Twice the smaller one-sided value: 2 × 3/1000.
    EXPECT_DOUBLE_EQ(first["p_two"].get<double>(), 6.0 / 1000);
    // Class 2 is flagged without a value, so only class 1 is tested and no correction changes its
    // p_two.
    for (const char* corrected : {"p_bonferroni", "p_holm", "p_progressive"})
        EXPECT_DOUBLE_EQ(first[corrected].get<double>(), 6.0 / 1000) << "one tested class";
    for (const char* key :
         {"p_upper", "p_lower", "p_two", "p_bonferroni", "p_holm", "p_progressive"}) {
        EXPECT_TRUE(parsed["classes"][1][key].is_null()) << key << ": a class without a value";
    }
    EXPECT_EQ(parsed["correction"], "progressive");
    // With one tested class oden_p equals that class's corrected value, 6/1000.
    EXPECT_DOUBLE_EQ(parsed["oden_p"].get<double>(), 6.0 / 1000);
    // A distance below the all-pairs mean and no other class: no crossing.
    EXPECT_TRUE(parsed["x_intercept"].is_null());
    EXPECT_EQ(parsed["x_intercept_note"], "not defined (no crossing up to the last class)");
    EXPECT_FALSE(parsed.contains("mantel")) << "only when asked for";
}

TEST(ResultsJson, TestOffGivesNullLimitsAndShares) {
    Results r = TwoClassRun();
    r.NoPermutation = 1;
    r.PermutationCount = 0;
    r.PermutationsDone = 0;
    r.CILower = {0, 0};
    r.CIUpper = {0, 0};
    // Empty share arrays, as a run without the test leaves them; the rows are still expected, with
    // nulls.
    r.PAboveUpper.clear();
    r.PBelowLower.clear();
    const json parsed = json::parse(FormatResultsJson(r));
    EXPECT_EQ(parsed["permutations"], 0);
    // Every class row, with or without a value, has null limits and shares.
    for (const json& row : parsed["classes"]) {
        for (const char* key : {"ci_lower", "ci_upper", "p_below", "p_above"}) {
            EXPECT_TRUE(row[key].is_null()) << key;
        }
    }
    // The observed value stays, since it does not depend on permutations.
    EXPECT_EQ(parsed["classes"][0]["observed"].get<double>(), 1.0 / 3.0);
}

TEST(ResultsJson, KeysInOrderAndKindAndMeasureNames) {
    const std::string text = FormatResultsJson(TwoClassRun());
    std::size_t at = 0;
    for (const char* key : {"\"kind\"", "\"measure\"", "\"data_set\"", "\"samples\"",
                            "\"permutations\"", "\"confidence\"", "\"seed\"", "\"reference\"",
                            "\"classes\"", "\"lower\"", "\"upper\"", "\"pairs\"", "\"observed\"",
                            "\"ci_lower\"", "\"ci_upper\"", "\"p_below\"", "\"p_above\""}) {
        // Each search starts at the previous key's position, so the keys must occur in the text in
        // the listed order.
        const std::size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in order";
        at = found;
    }

    using K = SampleDataKind;
    // Each data kind and analysis option with the kind and measure names expected. Multilocus
    // option 4 has no measure name and is written as null.
    const struct {
        K kind;
        double option;
        const char* kindName;
        const char* measure; // nullptr: null
    } cases[] = {
        {K::Multilocus, 1, "multilocus", "gregorius"},
        {K::Multilocus, 2, "multilocus", "moran"},
        {K::Multilocus, 3, "multilocus", "geary"},
        {K::Multilocus, 5, "multilocus", "common"},
        {K::Multilocus, 8, "multilocus", "loiselle"},
        {K::Multilocus, 9, "multilocus", "ritland"},
        {K::Multilocus, 10, "multilocus", "smouse-peakall"},
        {K::Multilocus, 4, "multilocus", nullptr},
        {K::Allel, 1, "frequencies", "gregorius"},
        {K::Allel, 2, "frequencies", "nei"},
        {K::Allel, 3, "frequencies", "fst"},
        {K::Kontinuierlich, 1, "traits", "block"},
        {K::RAPD, 1, "bands", "sharing"},
        {K::RAPD, 2, "bands", "tanimoto"},
    };
    for (const auto& c : cases) {
        Results r = TwoClassRun();
        r.DataKind = c.kind;
        r.AnalysisOption = c.option;
        const json parsed = json::parse(FormatResultsJson(r));
        EXPECT_EQ(parsed["kind"], c.kindName);
        if (c.measure) {
            EXPECT_EQ(parsed["measure"], c.measure) << c.kindName << " " << c.option;
        } else {
            EXPECT_TRUE(parsed["measure"].is_null()) << c.kindName << " " << c.option;
        }
    }
}

// With a cap the JSON counts the pairs within it that no class holds (0
// too); the summary names them only when there are some. Without a cap
// neither says anything.
TEST(ResultsJson, PairsInNoClassWithACap) {
    Results r = TwoClassRun();
    EXPECT_FALSE(json::parse(FormatResultsJson(r)).contains("pairs_in_no_class"));
    EXPECT_EQ(FormatSummary(r, {}).find("Pairs in no class"), std::string::npos);
    r.MaxDistance = 0.5;
    EXPECT_EQ(json::parse(FormatResultsJson(r))["pairs_in_no_class"], 0);
    EXPECT_EQ(FormatSummary(r, {}).find("Pairs in no class"), std::string::npos);
    r.PairsInNoClass = 12;
    const json parsed = json::parse(FormatResultsJson(r));
    EXPECT_EQ(parsed["pairs_in_no_class"], 12);
    const std::string text = FormatResultsJson(r);
    EXPECT_LT(text.find("\"pairs_at_zero\""), text.find("\"pairs_in_no_class\""));
    // -0.285714 is the reference -2/7 at six significant digits. The pairs-in-no-class line
    // follows it, then a blank line.
    EXPECT_NE(FormatSummary(r, {}).find(
                  "Reference value (no spatial structure): -0.285714\n"
                  "Pairs in no class (within the maximum distance, beyond the last limit): 12\n\n"),
              std::string::npos);
}

TEST(ResultsJson, DataSetNameInAnotherCodePageStillGivesValidJson) {
    Results r = TwoClassRun();
    r.DataSetName = "Buche M\xfcnden"; // Latin-1 u umlaut, not UTF-8
    // nlohmann::json rejects ill-formed UTF-8 in strings, so a successful parse shows the raw byte
    // was not copied through.
    const json parsed = json::parse(FormatResultsJson(r));
    EXPECT_EQ(parsed["data_set"], "Buche M\xef\xbf\xbdnden"); // replaced by U+FFFD
}

} // namespace
} // namespace tolmara
