#pragma once
// A hidden tour for the documentation: opens every window in turn and saves
// a picture of each into a folder. Started by main() when the environment
// variable TOLMARA_SCREENSHOT_DIR is set (scripts/screenshots.sh does this).
// TOLMARA_SCREENSHOT_IMPORT may name a file of another program holding
// multilocus genotypes, and TOLMARA_SCREENSHOT_SHEET its sample sheet: the
// tour then imports it through File > Import..., confirms the settings,
// runs the genetic distance distogram and pictures the run, the results view and the graph.

#include <QString>

namespace tolmara::ui {

class MainWindow;

// Returns false when a picture could not be saved.
bool RunScreenshotTour(MainWindow& main, const QString& folder, const QString& importFile,
                       const QString& sampleSheet);

} // namespace tolmara::ui
