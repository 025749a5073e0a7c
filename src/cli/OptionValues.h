#pragma once
// Reading the values of tolmara-cli's options: whole numbers, decimals,
// lists, ranges and regions. A value that cannot be used throws UsageError
// with one message naming the option, what it accepts and what was typed.

#include "input/Importers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolmara::cli {

[[noreturn]] void Fail(const std::string& message);
std::string Quoted(const std::string& text);

// A whole number as the data files write one: digits, or a number with a
// point or in exponent form (1e3) whose value is whole.
std::optional<std::uint64_t> WholeNumberOf(const std::string& text);
// A whole number from low to high (low >= 0).
long long ParseWholeNumber(const std::string& option, const std::string& text, long long low,
                           long long high);
// A decimal number, in exponent form too (1e3) as in the data files; a
// decimal comma is read as a point, as in the settings dialog. `expected`
// says what the option accepts, for the message.
double ParseDecimal(const std::string& option, const std::string& text,
                    const std::string& expected);
std::string Trimmed(std::string_view text);

// --skip: the entries of every list given, comma-separated.
std::vector<std::string> SplitSkipList(const std::vector<std::string>& lists);
// DMIN,DMAX with 0 <= DMIN < DMAX.
std::pair<double, double> ParseRegressionRange(const std::string& text);
// --limits: increasing upper class limits.
std::vector<double> ParseLimits(const std::string& text);
// --regions as htslib reads it, checked so that a typing mistake is not
// reported as a missing index.
std::string CheckedRegions(const std::string& text);
// --structure-columns: comma-separated roles, at most one label and one pop.
std::vector<StructureColumn> ParseStructureColumns(const std::string& text,
                                                   std::optional<DataFileFormat> format);

} // namespace tolmara::cli
