#include "cli/PlotOutput.h"

#include "output/FileOutput.h"
#include "plot/ChartRenderer.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace tolmara::cli {

namespace {

// Qt Charts draws on widgets, which need an application object; the batch
// tool never shows a window, so it renders on the offscreen platform.
void EnsureApplication() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about its runtime folder and fonts mean nothing to a batch
    // user; only its critical messages reach stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    static int argc = 1;
    static char name[] = "tolmara-cli";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application = std::make_unique<QApplication>(argc, argv);
}

} // namespace

bool BuildHasPlotting() {
    return true;
}

std::string RenderPlot(const Results& results, const std::string& path, Correction correction,
                       ChartPointPlace place) {
    const std::optional<ChartFormat> format = ChartFormatOfPath(path);
    if (!format)
        throw OutputError("cannot write the plot to '" + path + "': unknown chart format");
    EnsureApplication();
    return RenderChart(BuildChartModel(results, correction, place), *format);
}

} // namespace tolmara::cli
