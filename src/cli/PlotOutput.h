#pragma once
// Drawing the run's chart from the batch tool, without a display. Charts are
// drawn with Qt; a build without Qt (for clusters) has no plotting, and its
// RenderPlot is never reached because --plot is refused on the command line.

#include "inference/MultipleTesting.h"
#include "plot/ChartModel.h"
#include "workspace/Workspace.h"

#include <string>

namespace tolmara::cli {

// Whether this build can draw charts.
bool BuildHasPlotting();

// The chart of the results in the format the path's extension names, as
// the bytes of the file; filled markers are the classes significant after
// `correction`.
std::string RenderPlot(const Results& results, const std::string& path, Correction correction,
                       ChartPointPlace place = ChartPointPlace::Default);

} // namespace tolmara::cli
