/*
 * Checks the list-directed reader against a native text file. The reader mixes whole-line reads
 * for titles and names with value reads, which split on blanks, tabs and commas and carry their
 * line number. A script-driven helper records what each read returns, so each rule is one table
 * row. The other tests cover NumberFromText's strict decimal grammar and the reader's error
 * messages. Those messages name the file, the line, the expected item and the found text,
 * shortened or escaped where needed.
 */
#include "input/ListDirectedReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tolmara {
namespace {

// Reads `text` by a script of 'L' (whole line) and 'V' (value) reads and
// returns what each read gave: lines as [text], values as text, quoted values
// as "text", each with its line number after an @.
std::vector<std::string> Reads(std::string_view text, std::string_view script) {
    // The file name given here only shows up in error messages.
    ListDirectedReader reader(text, "f.txt");
    std::vector<std::string> got;
    for (char read : script) {
        if (read == 'L') {
            std::string_view line;
            // Built by append: GCC 12 warns falsely on "[" + std::string(...).
            got.push_back(reader.NextLine(line) ? std::string("[").append(line).append("]")
                                                : "<end>");
        } else {
            ListValue value;
            // NextValue returns false once only blanks and line ends remain, shown as <end>.
            if (!reader.NextValue(value)) {
                got.push_back("<end>");
            } else {
                const std::string shown(value.text);
                got.push_back((value.quoted ? "\"" + shown + "\"" : shown) + "@" +
                              std::to_string(value.line));
            }
        }
    }
    return got;
}

// The script holds one letter per read; expected holds one entry per letter, in order.
struct ReadCase {
    const char* name;
    std::string_view text;
    std::string_view script;
    std::vector<std::string> expected;
};

class ReaderRules : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderRules, ReadAsExpected) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(Reads(c.text, c.script), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderRules,
    testing::Values(
        // A count followed by a line end, a comma or blanks leaves the reader
        // at the start of the next line, so the name line is read whole.
        ReadCase{"CountEndsLine", "2\r\nAAP B\r\n", "VL", {"2@1", "[AAP B]"}},
        ReadCase{"CountThenComma", "2,\r\nAAP B\r\n", "VL", {"2@1", "[AAP B]"}},
        ReadCase{"CountThenCommaAndBlanks", "2 ,  \r\nAAP B", "VL", {"2@1", "[AAP B]"}},
        ReadCase{"CountThenBlanks", "2   \r\nAAP B\r\n", "VL", {"2@1", "[AAP B]"}},
        ReadCase{"CountThenTab", "2\t\r\nAAP B\r\n", "VL", {"2@1", "[AAP B]"}},
        ReadCase{"OnlyOneLineEndIsConsumed", "2\r\n\r\nAAP", "VLL", {"2@1", "[]", "[AAP]"}},
        ReadCase{"LineKeepsBlanksAndQuotes",
                 "  a \"b\",  c  \r\nnext",
                 "LL",
                 {"[  a \"b\",  c  ]", "[next]"}},
        ReadCase{"LfOnly", "a\nb\nc", "LVL", {"[a]", "b@2", "[c]"}},
        ReadCase{"CrOnly", "a\rb\rc", "LVL", {"[a]", "b@2", "[c]"}},
        ReadCase{
            "MixedLineEnds", "1\r\n2\n3\r4\n\r5", "VVVVV", {"1@1", "2@2", "3@3", "4@4", "5@6"}},
        ReadCase{"SeparatorsAlike",
                 "1 2,3\t4 , 5\r\n\r\n  6",
                 "VVVVVVV",
                 {"1@1", "2@1", "3@1", "4@1", "5@1", "6@3", "<end>"}},
        ReadCase{"EmptyValueBetweenCommas", "1,,2", "VVV", {"1@1", "@1", "2@1"}},
        ReadCase{"QuotedText",
                 "\"PGDH A\", 3\r\n\"x,y\" 4",
                 "VVVV",
                 {"\"PGDH A\"@1", "3@1", "\"x,y\"@2", "4@2"}},
        ReadCase{"UnclosedQuoteEndsWithItsLine", "\"abc\r\n5", "VV", {"\"abc\"@1", "5@2"}},
        ReadCase{"QuoteInsideAValueIsPartOfIt", "ab\"c d", "VV", {"ab\"c@1", "d@1"}},
        ReadCase{"LastValueWithoutLineEnd", "7 8", "VVV", {"7@1", "8@1", "<end>"}},
        ReadCase{"OnlyBlanksLeft", "7 \r\n \t \r\n", "VV", {"7@1", "<end>"}},
        ReadCase{"LineAtEndOfFile", "a\r\n", "LL", {"[a]", "<end>"}},
        ReadCase{"ByteOrderMarkIsNotTitle", "\xEF\xBB\xBFtitle\r\n", "L", {"[title]"}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Signs, a bare leading or trailing point and exponents are accepted. Blanks, decimal commas, hex,
// a d exponent, nan and infinities are rejected. Overflow such as 1e999 is refused, while
// underflow such as 1e-400 reads as 0. Exact equality with 154.69 requires the parse to round as
// the compiler does for that literal.
TEST(NumberFromText, AcceptsOnlyPlainDecimalNumbers) {
    const std::vector<std::pair<std::string_view, double>> numbers = {
        {"5", 5},       {"-5", -5},           {"+5", 5},
        {"5.", 5},      {".5", 0.5},          {"-.5", -0.5},
        {"5.25", 5.25}, {"007", 7},           {"1e3", 1000},
        {"1E+3", 1000}, {"-2.5e-3", -0.0025}, {"154.69", 154.69},
        {"1e-400", 0},  {"0e99999", 0},       {"1.7976931348623157e308", 1.7976931348623157e308}};
    for (const auto& [text, value] : numbers) {
        const std::optional<double> got = NumberFromText(text);
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(*got, value) << text;
    }
    for (std::string_view text :
         {"",      "+",     "-",        ".",     "-.",        "e3",    ".e3", "1e",  "1e+",
          "1.2.3", "1e3.5", " 1",       "1 ",    "1,5",       "0x10",  "1d3", "nan", "NaN",
          "inf",   "-inf",  "Infinity", "1e999", "-1e400000", "1_000", "abc", "2a"}) {
        EXPECT_FALSE(NumberFromText(text).has_value()) << text;
    }
}

TEST(ListDirectedReader, MessagesNameFileLineItemAndValue) {
    // Reads the title value and then a number, and returns the first error's text, or "no error"
    // if both succeed. The descriptions are passed as lambdas, so the text is only built for a
    // message.
    const auto messageOf = [](std::string_view text) {
        ListDirectedReader reader(text, "beech.txt");
        try {
            reader.ReadValue([] { return std::string("the title value"); });
            reader.ReadNumber([] { return std::string("the y position of individual 3"); });
        } catch (const InputError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(messageOf("1\r\n\r\nabc"),
              "beech.txt, line 3: expected the y position of individual 3, found 'abc'");
    // A quoted value is never a number, and the message shows its quotes.
    EXPECT_EQ(messageOf("1 \"12\""),
              "beech.txt, line 1: expected the y position of individual 3, found '\"12\"'");
    EXPECT_EQ(messageOf("1 -1e400"), "beech.txt, line 1: expected the y position of individual 3, "
                                     "found '-1e400', too large a number");
    // Bytes outside printable ASCII appear as \x escapes with upper-case hex.
    EXPECT_EQ(messageOf("1 \x01\xff"),
              "beech.txt, line 1: expected the y position of individual 3, found '\\x01\\xFF'");
    // A long value is cut to its first 40 characters followed by "...".
    EXPECT_EQ(messageOf("1 " + std::string(100, 'x')),
              "beech.txt, line 1: expected the y position of individual 3, found '" +
                  std::string(40, 'x') + "...'");
    // The end of the file is placed on its last line, whether or not that
    // line has a line end.
    EXPECT_EQ(
        messageOf("1\r\n"),
        "beech.txt, line 1: expected the y position of individual 3, found the end of the file");
    EXPECT_EQ(
        messageOf("1\r\n \r\n"),
        "beech.txt, line 2: expected the y position of individual 3, found the end of the file");
    EXPECT_EQ(messageOf(""),
              "beech.txt, line 1: expected the title value, found the end of the file");
}

} // namespace
} // namespace tolmara
