#pragma once
// A hidden tour for the documentation: opens every window in turn and saves
// a picture of each into a folder. Started by main() when the environment
// variable TOLMARA_SCREENSHOT_DIR is set (scripts/screenshots.sh does this);
// TOLMARA_SCREENSHOT_DATA may name a multilocus file to load first; with it
// the tour also runs Moran's I and pictures the graph window.

#include <QString>

namespace tolmara::ui {

class frmStart;

// Returns false when a picture could not be saved.
bool RunScreenshotTour(frmStart& main, const QString& folder, const QString& multilocusFile);

} // namespace tolmara::ui
