#pragma once
// What the four data file loaders share beyond the reader: the title line,
// the counts of the header and the check that the records a count announces
// can fit in the rest of the file, made before anything is allocated so that
// a count such as 1e12 gives a message instead of an allocation failure.

#include "input/ListDirectedReader.h"
#include "workspace/Workspace.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tolmara {

// A count as read, kept with its place in the file for later complaints.
struct HeaderCount {
    ListValue value;
    double number = 0;
};

std::string ReadTitle(ListDirectedReader& reader);

// A whole number of at least `minimum`; `rule` says so in words for the
// message, e.g. "a whole number of at least 0".
HeaderCount ReadCount(ListDirectedReader& reader, const std::string& what, double minimum = 0,
                      const std::string& rule = "a whole number of at least 0");

// Returns the count as an int once it is known that the values it implies
// fit in `availableBytes` (every value takes at least one byte of the file).
int AdmitCount(const ListDirectedReader& reader, const HeaderCount& count, const std::string& what,
               double valuesNeeded, std::size_t availableBytes);

inline int AdmitCount(const ListDirectedReader& reader, const HeaderCount& count,
                      const std::string& what, double valuesNeeded) {
    return AdmitCount(reader, count, what, valuesNeeded, reader.RemainingBytes());
}

// The format reads the records its counts announce and no more. Values
// after them are left unread, but the user is told where they begin and how
// many records they would make (`valuesPerRecord` values each), in
// data.LoadWarnings.
void NoteUnreadRecords(const ListDirectedReader& reader, int announced, std::size_t valuesPerRecord,
                       DataSetFields& data);

// Reads a sample's x and y position; `sample()` names it in messages, e.g.
// "individual 3".
template <class Describe>
void ReadPosition(ListDirectedReader& reader, Describe&& sample, double& x, double& y) {
    x = reader.ReadNumber([&] { return "the x position of " + sample(); });
    y = reader.ReadNumber([&] { return "the y position of " + sample(); });
}

} // namespace tolmara
