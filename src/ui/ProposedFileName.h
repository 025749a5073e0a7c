#pragma once
// The file name the save dialogs offer for a run's outputs: the data set's
// name and the measure, such as "Beech-1998-moran", so that the saved files
// of several runs tell themselves apart. The dialog adds the extension.

#include <string>

namespace tolmara {
struct Results;
}

namespace tolmara::ui {

// Letters, digits, '-', '_' and '.' of the data set's name (other characters
// become '-', runs of them one), at most 40 characters, then '-' and the
// measure as the batch tool names it. "results" when the name gives nothing.
std::string ProposedResultsName(const Results& results);

} // namespace tolmara::ui
