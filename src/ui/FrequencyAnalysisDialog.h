#pragma once
// Analysis dialog of allele frequencies: the Gregorius, Nei and Fst
// distograms of populations.

#include "ui/AnalysisDialog.h"

class QRadioButton;

namespace tolmara::ui {

class FrequencyAnalysisDialog : public AnalysisDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmAn_AF";

    explicit FrequencyAnalysisDialog(MainWindow& main);

  protected:
    void OnCancel() override;
};

} // namespace tolmara::ui
