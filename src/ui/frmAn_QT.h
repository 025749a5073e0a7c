#pragma once
// Analysis dialog of quantitative traits: the block distance distogram.

#include "ui/AnalysisDialog.h"

namespace tolmara::ui {

class frmAn_QT : public AnalysisDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmAn_QT";

    explicit frmAn_QT(frmStart& main);
};

} // namespace tolmara::ui
