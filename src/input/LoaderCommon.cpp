/*
 * Reads the title and header counts and guards them before the loaders allocate. ReadCount keeps
 * the value with its number, so AdmitCount, called next, can point its complaint at the count's
 * place in the file; NoteUnreadRecords runs after the announced records were read.
 */
#include "input/LoaderCommon.h"

#include <climits>
#include <cmath>

namespace tolmara {

namespace {

// Counts are held as int, and an allele count grows by one for the residual
// allele.
constexpr double kLargestCount = INT_MAX - 1;

} // namespace

std::string ReadTitle(ListDirectedReader& reader) {
    return reader.ReadLine([] { return std::string("the title"); });
}

HeaderCount ReadCount(ListDirectedReader& reader, const std::string& what, double minimum,
                      const std::string& rule) {
    const auto expected = [&] { return what + " (" + rule + ")"; };
    HeaderCount count;
    count.value = reader.ReadValue(expected);
    const std::optional<double> number =
        count.value.quoted ? std::nullopt : NumberFromText(count.value.text);
    // Rejects quoted values, non-numbers, fractions such as 2.5 and values below minimum; "2.0"
    // and "1e3" pass as 2 and 1000.
    if (!number || *number != std::floor(*number) || *number < minimum) {
        reader.FailFound(count.value, expected(), ListDirectedReader::NotANumberNote(count.value));
    }
    count.number = *number;
    return count;
}

int AdmitCount(const ListDirectedReader& reader, const HeaderCount& count, const std::string& what,
               double valuesNeeded, std::size_t availableBytes) {
    // Checked before the int cap, so 1e12 in a small file is reported as more than the file can
    // hold.
    if (valuesNeeded > static_cast<double>(availableBytes)) {
        reader.FailFound(count.value, what, ", more than the rest of the file can hold");
    }
    // Compared as doubles, so the cast below never sees a value beyond int.
    if (count.number > kLargestCount) {
        reader.FailFound(count.value, what,
                         ", more than the largest count, " +
                             std::to_string(static_cast<long long>(kLargestCount)));
    }
    return static_cast<int>(count.number);
}

void NoteUnreadRecords(const ListDirectedReader& reader, int announced, std::size_t valuesPerRecord,
                       DataSetFields& data) {
    // A copy, so the caller's reader keeps its position.
    ListDirectedReader rest = reader;
    ListValue value;
    if (!rest.NextValue(value))
        return;
    const int line = value.line;
    std::size_t values = 1;
    while (rest.NextValue(value))
        ++values;
    // A zero per-record count is taken as one, avoiding a division by zero.
    const std::size_t perRecord = valuesPerRecord > 0 ? valuesPerRecord : 1;
    // Rounds up: 7 leftover values at 5 per record make 2 records.
    const std::size_t records = (values + perRecord - 1) / perRecord;
    data.LoadWarnings.push_back(reader.FileName() + ", line " + std::to_string(line) + ": " +
                                std::to_string(records) +
                                (records == 1 ? " more record" : " more records") + " after the " +
                                std::to_string(announced) + " announced were not read.");
}

} // namespace tolmara
