#pragma once
// Drawing the run's chart from the batch tool, without a display.

#include "workspace/Workspace.h"

#include <string>

namespace tolmara::cli {

// The chart of the results in the format the path's extension names, as
// the bytes of the file.
std::string RenderPlot(const Results& results, const std::string& path);

} // namespace tolmara::cli
