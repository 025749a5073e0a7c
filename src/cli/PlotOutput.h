#pragma once
// Drawing the run's chart from the batch tool, without a display.

#include "workspace/Workspace.h"

#include <string>

namespace tolmara::cli {

// Writes the chart of the results to path in the format its extension
// names; throws OutputError when the file cannot be written.
void WritePlot(const Results& results, const std::string& path);

} // namespace tolmara::cli
