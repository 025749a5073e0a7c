#pragma once
// Analysis dialog of quantitative traits: the block distance distogram.

#include "ui/AnalysisDialog.h"

namespace tolmara::ui {

class TraitAnalysisDialog : public AnalysisDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmAn_QT";

    explicit TraitAnalysisDialog(MainWindow& main);
};

} // namespace tolmara::ui
