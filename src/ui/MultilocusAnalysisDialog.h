#pragma once
// Analysis dialog of multilocus genotypes: the Gregorius distogram, the
// Moran and Geary correlograms with their two admission parameters, the
// alleles in common with its handling of missing alleles, the kinship
// coefficients with the regression range of their slope b (enabled while a
// kinship measure is chosen), and the ploidy. The number fields are read
// when Calculate is pressed.

#include "ui/AnalysisDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tolmara::ui {

class RegressionRangeFields;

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
    void OnMeasureChosen(double analysisOption) override;

  private:
    void Load();

    QRadioButton* haploidButton_ = nullptr;
    QRadioButton* diploidButton_ = nullptr;
    QCheckBox* missingSkip_ = nullptr;
    QCheckBox* missingMean_ = nullptr;
    QLineEdit* minAlleleFreqBox_ = nullptr;
    QLineEdit* maxAllelesBox_ = nullptr;
    QLineEdit* progressBox_ = nullptr;
    RegressionRangeFields* regressionRange_ = nullptr;
};

} // namespace tolmara::ui
