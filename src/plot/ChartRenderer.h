#pragma once
// Drawing a ChartModel with Qt Charts: the statistic per class with the
// permutation envelope and the reference line above, the pairs per class
// below, sized and lettered for a journal column. The desktop program shows
// the same scene in a window; both front ends save it as SVG, PNG or PDF.

#include "plot/ChartModel.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

class QGraphicsScene;
class QWidget;

namespace tolmara {

// Size of a PNG in pixels (vector formats use the chart's own size); the
// default is the chart at 300 dpi. Another aspect ratio leaves white margins.
struct PixelSize {
    int width = 1250;
    int height = 1406;
};

// A scene holding the two panels; the caller owns it.
std::unique_ptr<QGraphicsScene> BuildChartScene(const ChartModel& model);

// The chart in the given format, as the bytes of a file.
std::string RenderChart(const ChartModel& model, ChartFormat format, PixelSize pngSize = {});

// Renders and writes the chart whole or not at all; throws OutputError.
void SaveChart(const ChartModel& model, const std::string& path, ChartFormat format,
               PixelSize pngSize = {});

} // namespace tolmara
