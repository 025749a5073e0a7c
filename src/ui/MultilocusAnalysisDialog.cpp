/*
 * Builds the multilocus analysis dialog from measure radio buttons, two admission fields, the
 * regression range, two missing-allele check boxes and the ploidy choice, all bound to the shared
 * workspace. The check boxes and ploidy buttons write workspace().Options as soon as they toggle.
 * The two number fields are written only by ReadNumberFields, and only after both of them parse.
 * OnMeasureChosen enables the regression range for kinship measures only, and ShowProgress mirrors
 * run progress into a read-only percentage field.
 */
#include "ui/MultilocusAnalysisDialog.h"

#include "analyses/RunSettings.h"
#include "ui/NumberFields.h"
#include "ui/RegressionRangeFields.h"
#include "ui/UserFormat.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace tolmara::ui {

namespace {

// The labels of the number fields, also the names the messages give them.
// Captions kept exactly as users know them (two blanks included).
const QString kMinAlleleFreqLabel = QStringLiteral("Minimum allele frequency (0-1)");
const QString kMaxAllelesLabel = QStringLiteral("Maximum  No. of alleles per locus");

QRadioButton* NewOption(const QString& caption, const char* name) {
    auto* button = new QRadioButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

MultilocusAnalysisDialog::MultilocusAnalysisDialog(MainWindow& main)
    : AnalysisDialog(
          main, kName,
          QStringLiteral("Analysis Spatial Structure of Multilocus Genotypes and Haplotypes")) {
    auto* distograms = new QGroupBox(QStringLiteral("Calculation of distograms"));
    auto* distogramLayout = new QVBoxLayout(distograms);
    for (QRadioButton* button : MeasureButtons(SampleDataKind::Multilocus, DialogPlace::Distograms))
        distogramLayout->addWidget(button);

    // Object names such as "Text1" and "Option6" stay as they stand.
    minAlleleFreqBox_ = new QLineEdit;
    minAlleleFreqBox_->setObjectName(QStringLiteral("Text1"));
    maxAllelesBox_ = new QLineEdit;
    maxAllelesBox_->setObjectName(QStringLiteral("Text2"));
    auto* correlograms = new QGroupBox(QStringLiteral("Calculation of correlograms"));
    auto* correlogramLayout = new QFormLayout(correlograms);
    for (QRadioButton* button :
         MeasureButtons(SampleDataKind::Multilocus, DialogPlace::Correlograms))
        correlogramLayout->addRow(button);
    // The same label strings are passed to ReadNumberField, so a refusal quotes the caption the
    // user sees.
    correlogramLayout->addRow(kMinAlleleFreqLabel, minAlleleFreqBox_);
    correlogramLayout->addRow(kMaxAllelesLabel, maxAllelesBox_);

    haploidButton_ = NewOption(QStringLiteral("haploid"), "Option6");
    diploidButton_ = NewOption(QStringLiteral("diploid"), "Option7");
    auto* ploidy = new QGroupBox(QStringLiteral("Ploidy"));
    auto* ploidyLayout = new QHBoxLayout(ploidy);
    ploidyLayout->addWidget(haploidButton_);
    ploidyLayout->addWidget(diploidButton_);

    progressBox_ = new QLineEdit;
    progressBox_->setObjectName(QStringLiteral("Text3"));
    progressBox_->setReadOnly(true);
    auto* progress = new QGroupBox(QStringLiteral("Progress"));
    (new QVBoxLayout(progress))->addWidget(progressBox_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(distograms);
    layout->addWidget(correlograms);
    for (QRadioButton* button : MeasureButtons(SampleDataKind::Multilocus, DialogPlace::Alone))
        layout->addWidget(button);
    regressionRange_ = new RegressionRangeFields;
    layout->addWidget(regressionRange_);
    // Alleles in common compares the missing code like an allele unless
    // this is set; the batch tool's --missing skip.
    missingSkip_ =
        new QCheckBox(QStringLiteral("Leave loci with missing alleles out of each pair"));
    missingSkip_->setObjectName(QStringLiteral("MissingSkip"));
    missingSkip_->setToolTip(
        QStringLiteral("Alleles in common: a locus where either individual has a missing allele "
                       "(-1) is left out of that pair's mean, as the Gregorius distance does. "
                       "Unchecked, two individuals both missing at a locus count as sharing it."));
    layout->addWidget(missingSkip_);
    // Moran and Geary refuse missing alleles unless this is set; the batch
    // tool's --missing mean.
    missingMean_ = new QCheckBox(QString::fromUtf8(kFillMissingWithMeanCaption));
    missingMean_->setObjectName(QStringLiteral("MissingMean"));
    missingMean_->setToolTip(
        QStringLiteral("Moran's I and Geary's c: an individual's allele share at a locus where "
                       "it has no typed allele is the locus mean share of the typed individuals "
                       "(one typed copy of two: that copy's share). This shrinks the variance."));
    layout->addWidget(missingMean_);
    layout->addWidget(ploidy);
    layout->addWidget(progress);
    AddRunControls(layout);
    resize(520, 480);

    // These connections are made before Load, so Load's setChecked calls already write through
    // them. A stored Ploidy of 0 checks diploid, and this handler then sets Ploidy to 2.
    connect(haploidButton_, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            workspace().Options.Ploidy = 1;
    });
    connect(diploidButton_, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            workspace().Options.Ploidy = 2;
    });
    connect(missingSkip_, &QCheckBox::toggled, this,
            [this](bool checked) { workspace().Options.SkipUntypedLoci = checked; });
    connect(missingMean_, &QCheckBox::toggled, this,
            [this](bool checked) { workspace().Options.FillMissingWithMean = checked; });
    Load();
}

// The regression range starts disabled; in this file only OnMeasureChosen enables it. A Ploidy
// other than 0, 1 or 2 checks neither button and leaves the value unchanged.
void MultilocusAnalysisDialog::Load() {
    regressionRange_->Show(workspace().Settings.Inference.RegressionRange);
    regressionRange_->setEnabled(false);
    CheckHeldMeasure();
    AnalysisOptions& options = workspace().Options;
    if (options.Ploidy == 1) {
        haploidButton_->setChecked(true);
    } else if (options.Ploidy == 0 || options.Ploidy == 2) {
        diploidButton_->setChecked(true);
    }
    missingSkip_->setChecked(options.SkipUntypedLoci);
    missingMean_->setChecked(options.FillMissingWithMean);
    // Zero stands for "not set" and is replaced by the default. The default is written back into
    // the options, so the workspace keeps it even if the dialog is then cancelled.
    if (options.MaxAllelesPerLocus == 0)
        options.MaxAllelesPerLocus = kDefaultMaxAlleles;
    maxAllelesBox_->setText(NumberBoxText(options.MaxAllelesPerLocus));
    if (options.MinAlleleFreq == 0)
        options.MinAlleleFreq = kDefaultMinAlleleFreq;
    minAlleleFreqBox_->setText(NumberBoxText(options.MinAlleleFreq));
}

// Both number fields are parsed before anything is stored. The first refusal returns false with
// the options untouched, and a refused regression range also leaves both options unchanged. Whole
// parsing refuses "12.5" for the maximum field.
bool MultilocusAnalysisDialog::ReadNumberFields() {
    const std::optional<double> minimum =
        ReadNumberField(minAlleleFreqBox_, kMinAlleleFreqLabel, NumberKind::Decimal);
    if (!minimum)
        return false;
    const std::optional<double> maximum =
        ReadNumberField(maxAllelesBox_, kMaxAllelesLabel, NumberKind::Whole);
    if (!maximum)
        return false;
    // The range is read for a kinship run only; another measure leaves the
    // one kept for kinship runs as it is (its runs do not use it).
    if (regressionRange_->isEnabled() &&
        !regressionRange_->Read(workspace().Settings.Inference.RegressionRange))
        return false;
    AnalysisOptions& options = workspace().Options;
    options.MinAlleleFreq = *minimum;
    options.MaxAllelesPerLocus = *maximum;
    return true;
}

// An option that matches no measure yields null and disables the range.
void MultilocusAnalysisDialog::OnMeasureChosen(double analysisOption) {
    const MeasureInfo* measure = FindMeasureOf(SampleDataKind::Multilocus, analysisOption);
    regressionRange_->setEnabled(measure && HasKinshipSummary(*measure));
}

void MultilocusAnalysisDialog::ShowProgress(int done, int total) {
    AnalysisDialog::ShowProgress(done, total);
    if (total > 0)
        progressBox_->setText(PatternBoxText(done * 100.0 / total, 1) + QStringLiteral(" %"));
}

} // namespace tolmara::ui
