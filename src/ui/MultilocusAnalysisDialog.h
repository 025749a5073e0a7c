#pragma once
// Analysis dialog of multilocus genotypes: the Gregorius distogram, the
// Moran and Geary correlograms with their two admission parameters, the
// alleles in common with its handling of missing alleles, and the ploidy. The two parameters are
// read when Calculate is pressed.

#include "ui/AnalysisDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tolmara::ui {

// The caption of the check box that fills missing allele shares for Moran
// and Geary; the refusal of missing alleles names it.
inline constexpr const char* kFillMissingWithMeanCaption =
    "Fill missing alleles with the locus mean";

class MultilocusAnalysisDialog : public AnalysisDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmAn_ML";

    explicit MultilocusAnalysisDialog(MainWindow& main);

  protected:
    void ShowProgress(int done, int total) override;
    bool ReadNumberFields() override;

  private:
    void Load();

    QRadioButton* haploidButton_ = nullptr;
    QRadioButton* diploidButton_ = nullptr;
    QCheckBox* missingSkip_ = nullptr;
    QCheckBox* missingMean_ = nullptr;
    QLineEdit* minAlleleFreqBox_ = nullptr;
    QLineEdit* maxAllelesBox_ = nullptr;
    QLineEdit* progressBox_ = nullptr;
};

} // namespace tolmara::ui
