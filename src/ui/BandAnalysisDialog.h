#pragma once
// Analysis dialog of RAPD/AFLP bands: the Tanimoto distogram (the band
// sharing distogram runs when the measure held is 1).

#include "ui/AnalysisDialog.h"

namespace tolmara::ui {

class BandAnalysisDialog : public AnalysisDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmAn_RAPD";

    explicit BandAnalysisDialog(MainWindow& main);
};

} // namespace tolmara::ui
