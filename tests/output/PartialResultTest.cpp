// The partial result file of a shard: statistics come back bit for bit, and
// a file that is not one, or was changed by hand, is refused.

#include "output/PartialResult.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace tolmara {
namespace {

// Builds a shard holding permutations 4 and 5 of a 10-permutation run over three classes, so
// statistics has 2 × 3 = 6 entries. The fingerprint is computed from the run record, which lets
// the refusal tests detect edited settings.
PartialResult TwoPermutations() {
    PartialResult partial;
    partial.run.programVersion = "1.2.3";
    partial.run.settings = {{"--kind", {"multilocus"}}, {"--skip", {"1", "PGI-B"}}};
    partial.run.dataFile = "/data/beech.txt";
    partial.run.dataBytes = 4;
    partial.run.dataFingerprint = ContentFingerprint("data");
    partial.fingerprint = RunFingerprint(partial.run);
    // This is 2^53 − 1, the largest integer a double holds exactly. It is written as
    // 9007199254740991, the text the negative-seed case edits.
    partial.seed = (std::uint64_t{1} << 53) - 1;
    partial.permutations = 10;
    partial.classCount = 3;
    partial.firstPermutation = 4;
    partial.permutationCount = 2;
    // Negative zero, NaN, a subnormal, negative infinity and a third are values a decimal round
    // trip could alter, so they test exact storage.
    partial.statistics = {0.1,
                          -0.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          1e-310,
                          -std::numeric_limits<double>::infinity(),
                          1.0 / 3};
    return partial;
}

TEST(PartialResult, StatisticsAndIdentityComeBackExactly) {
    const PartialResult written = TwoPermutations();
    const PartialResult read = ParsePartialResult(FormatPartialResult(written));
    EXPECT_EQ(read.run.settings, written.run.settings);
    EXPECT_EQ(read.run.dataFile, written.run.dataFile);
    EXPECT_EQ(read.fingerprint, written.fingerprint);
    EXPECT_EQ(read.seed, written.seed);
    EXPECT_EQ(read.firstPermutation, 4);
    ASSERT_EQ(read.statistics.size(), written.statistics.size());
    // Bit patterns are compared because NaN never equals itself and -0.0 equals 0.0 as doubles.
    for (std::size_t i = 0; i < read.statistics.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.statistics[i]),
                  std::bit_cast<std::uint64_t>(written.statistics[i]))
            << i;
    }
}

TEST(PartialResult, ForeignAndChangedFilesAreRefused) {
    const std::string good = FormatPartialResult(TwoPermutations());
    // Returns the good text with the first occurrence of from replaced. It fails when from is
    // absent, so a change of format shows here rather than as a wrong refusal.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each message is matched as a substring of the error. Raising permutationCount to 7 makes 4 +
    // 7 run past 10, and lowering it to 1 disagrees with the two stored rows. A bad hex digit is
    // reported with the permutation it belongs to, here 5, and a negative seed fails the type
    // check.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"{\"results\": []}", "not a partial result of tolmara-cli"},
        {"", "not a partial result of tolmara-cli (not JSON)"},
        {changed("\"formatVersion\": 1", "\"formatVersion\": 9"),
         "format version 9 is not supported"},
        {changed("multilocus", "frequencies"), "its fingerprint does not match"},
        {changed("\"permutationCount\": 2", "\"permutationCount\": 7"), "run past the run's 10"},
        {changed("\"permutationCount\": 2", "\"permutationCount\": 1"), "it holds 2 rows"},
        {changed("3fb999999999999a", "3fb99999999999zz"), "permutation 5 are not hex digits"},
        {changed("\"seed\": 9007199254740991", "\"seed\": -1"),
         "'seed' is missing or of the wrong type"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.message);
        try {
            ParsePartialResult(refused.text);
            // Reaching this line means the edited text was accepted, which fails the case.
            ADD_FAILURE() << "read";
        } catch (const PartialResultError& error) {
            EXPECT_NE(std::string(error.what()).find(refused.message), std::string::npos)
                << error.what();
        }
    }
}

} // namespace
} // namespace tolmara
