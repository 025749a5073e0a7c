/*
 * Turns the text of tolmara-cli's option values into numbers, lists and checked strings. Any
 * unusable value throws UsageError through Fail, with a message naming the option, what it accepts
 * and the text as typed. Whole numbers are read first as plain digits, then through
 * NumberFromText, so that 1e3 or 5.0 also count. Decimals take a comma as a point. The list
 * options (--skip, --limits, --regions, --structure-columns) each walk their text comma by comma
 * with the same find/substr loop. The piece after a trailing comma is an empty entry, judged by
 * that option's own rule.
 */
#include "cli/OptionValues.h"

#include "cli/CommandLine.h"
#include "input/ListDirectedReader.h"
#include "workspace/SettingsValidation.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolmara::cli {

// Being [[noreturn]], Fail can end a branch of a function that returns a value; every reading
// error in this file leaves through it.
[[noreturn]] void Fail(const std::string& message) {
    throw UsageError(message);
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A whole number as the data files write one: digits, or a number with a
// point or in exponent form (1e3) whose value is whole.
std::optional<std::uint64_t> WholeNumberOf(const std::string& text) {
    // std::from_chars into an unsigned type takes only digits, with no sign or blanks. A plain
    // "42" returns here with full 64-bit precision, which a double would lose above 2^53.
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed. "12abc", an empty text or digits too large for 64 bits fall
    // through to the decimal reading below.
    if (!text.empty() && error == std::errc() && stop == end)
        return value;
    const std::optional<double> number = NumberFromText(text);
    // 2^64: the first whole number above every std::uint64_t.
    if (!number || *number < 0 || *number != std::floor(*number) || *number >= 0x1p64)
        return std::nullopt;
    // The conversion is exact, because the value is whole and below 2^64.
    return static_cast<std::uint64_t>(*number);
}

// A whole number from low to high (low >= 0).
long long ParseWholeNumber(const std::string& option, const std::string& text, long long low,
                           long long high) {
    // The range is compared in std::uint64_t, so a huge value is not wrapped to a negative long
    // long before the check. With low 1 and high 100, "0" fails and "1e2" gives 100.
    const std::optional<std::uint64_t> value = WholeNumberOf(text);
    if (!value || *value < static_cast<std::uint64_t>(low) ||
        *value > static_cast<std::uint64_t>(high)) {
        Fail(option + ": expected a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", found " + Quoted(text));
    }
    // The value is at most `high`, so it fits a long long.
    return static_cast<long long>(*value);
}

// A decimal number, in exponent form too (1e3) as in the data files; a
// decimal comma is read as a point, as in the settings dialog. `expected`
// says what the option accepts, for the message.
double ParseDecimal(const std::string& option, const std::string& text,
                    const std::string& expected) {
    std::string pointed = text;
    // Every comma becomes a point, so "0,5" reads as 0.5. For this reason the list options split
    // on commas before calling here, and a single entry of theirs cannot use a decimal comma.
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    const std::optional<double> value = NumberFromText(pointed);
    // Infinite and NaN values are refused, as well as unreadable text.
    if (!value || !std::isfinite(*value))
        Fail(option + ": expected " + expected + ", found " + Quoted(text));
    return *value;
}

std::string Trimmed(std::string_view text) {
    // Only spaces and tabs are trimmed. An all-blank text gives an empty string, which callers
    // treat as an empty entry.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// --skip may be given several times, each time with a list. The entries of all lists are kept in
// the order given, and duplicates are kept. For example, {"1, 3", "name"} gives "1", "3", "name".
std::vector<std::string> SplitSkipList(const std::vector<std::string>& lists) {
    std::vector<std::string> entries;
    for (const std::string& list : lists) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = list.find(',', start);
            // When no comma is left, substr with npos takes the rest of the list.
            const std::string entry = Trimmed(std::string_view(list).substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            // "1,,3" or a trailing comma in "1,3," gives an empty entry and is refused.
            if (entry.empty()) {
                Fail("--skip: expected comma-separated numbers or names, found an empty entry "
                     "in " +
                     Quoted(list));
            }
            entries.push_back(entry);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return entries;
}

// DMIN,DMAX with 0 <= DMIN < DMAX.
std::pair<double, double> ParseRegressionRange(const std::string& text) {
    const std::string expected = "DMIN,DMAX, two distances with 0 <= DMIN < DMAX";
    const std::size_t comma = text.find(',');
    // Exactly one comma is allowed: "5" and "1,2,3" are refused.
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        Fail("--regression-range: expected " + expected + ", found " + Quoted(text));
    const double low = ParseDecimal("--regression-range", Trimmed(text.substr(0, comma)), expected);
    const double high =
        ParseDecimal("--regression-range", Trimmed(text.substr(comma + 1)), expected);
    // "0 , 2.5" gives {0, 2.5}. "10,2" is refused because DMIN is not below DMAX.
    if (!(low >= 0 && low < high && std::isfinite(high)))
        Fail("--regression-range: expected " + expected + ", found " + Quoted(text));
    return {low, high};
}

std::vector<double> ParseLimits(const std::string& text) {
    std::vector<double> limits;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string entry = Trimmed(std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        // Each entry is read on its own; "10,20,30" gives {10, 20, 30}. Whether the limits are
        // acceptable as class limits is left to CheckUserLimits.
        limits.push_back(ParseDecimal("--limits", entry,
                                      "comma-separated numbers (a decimal point, not a comma)"));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // An empty problem text means the limits are accepted.
    if (std::string problem = CheckUserLimits(limits); !problem.empty())
        Fail("--limits: " + problem);
    return limits;
}

// --regions as htslib reads it: chr, chr:from, chr:from- or chr:from-to,
// positions 1-based whole numbers. Checked here so that a typing mistake is
// not reported as a missing index.
std::string CheckedRegions(const std::string& text) {
    const std::string expected = "--regions: expected chr or chr:from-to (positions whole numbers "
                                 "from 1, from <= to), separated by commas, found ";
    // from_chars into a long long would accept a leading minus. The digits-only test refuses
    // signs, and value >= 1 refuses position 0. Digits that overflow a long long make from_chars
    // fail.
    const auto position = [](std::string_view digits, long long& value) {
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, value);
        return !digits.empty() && error == std::errc() && stop == end &&
               digits.find_first_not_of("0123456789") == std::string_view::npos && value >= 1;
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view region = std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        // The last colon splits the region. With no colon, `colon` is npos and the whole region is
        // a bare chromosome name.
        const std::size_t colon = region.rfind(':');
        const std::string_view chromosome = region.substr(0, colon);
        bool fits = !chromosome.empty() && chromosome.find_first_of(" \t") == std::string::npos;
        if (fits && colon != std::string_view::npos) {
            const std::string_view span = region.substr(colon + 1);
            // Without a dash, substr(0, npos) takes the whole span, so "chr1:100" checks only 100.
            const std::size_t dash = span.find('-');
            long long from = 0, to = 0;
            fits = position(span.substr(0, dash), from);
            // "chr1:100-" leaves the end open and is accepted. "chr1:100-50" is refused because
            // from > to. "chr1:-5" is refused, since its from is empty.
            if (fits && dash != std::string_view::npos && dash + 1 < span.size())
                fits = position(span.substr(dash + 1), to) && from <= to;
        }
        if (!fits)
            Fail(expected + Quoted(std::string(region)) + " in " + Quoted(text));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The text is returned unchanged once every region passes.
    return text;
}

// --structure-columns: comma-separated roles, at most one label and one pop.
std::vector<StructureColumn> ParseStructureColumns(const std::string& text,
                                                   std::optional<DataFileFormat> format) {
    // Only a format that is given and is not STRUCTURE is refused. With no format given, the
    // columns are accepted.
    if (format && *format != DataFileFormat::Structure) {
        Fail("--structure-columns applies to STRUCTURE files only, not to --format " +
             std::string(FormatName(*format)));
    }
    std::vector<StructureColumn> columns;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Unlike the other lists, entries are not trimmed, so " pop" is refused.
        const std::string entry =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Unknown words map to Skip here only for a moment; the check below refuses them.
        const StructureColumn column = entry == "label" ? StructureColumn::Label
                                       : entry == "pop" ? StructureColumn::Population
                                                        : StructureColumn::Skip;
        if (entry != "label" && entry != "pop" && entry != "skip") {
            Fail("--structure-columns: expected label, pop or skip separated by commas, found " +
                 Quoted(entry));
        }
        // skip may repeat any number of times, while label and pop may each appear once.
        // "label,skip,skip,pop" gives Label, Skip, Skip, Population.
        if (column != StructureColumn::Skip &&
            std::find(columns.begin(), columns.end(), column) != columns.end()) {
            Fail("--structure-columns: " + entry + " is named twice; a file has one " + entry +
                 " column");
        }
        columns.push_back(column);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return columns;
}

} // namespace tolmara::cli
