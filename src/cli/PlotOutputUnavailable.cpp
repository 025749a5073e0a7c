// The plot output of a build without Qt: there is nothing to draw with.

#include "cli/PlotOutput.h"

#include "output/FileOutput.h"

namespace tolmara::cli {

bool BuildHasPlotting() {
    return false;
}

std::string RenderPlot(const Results&, const std::string& path, Correction, ChartPointPlace) {
    throw OutputError("cannot write the plot to '" + path + "': this build has no plotting");
}

} // namespace tolmara::cli
