/*
 * Builds the allele-frequency analysis dialog: a frame of measure radio buttons for distograms
 * sits above the base dialog's run controls. Cancelling asks the main window to refresh its menus.
 */
#include "ui/FrequencyAnalysisDialog.h"

#include "ui/MainWindow.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolmara::ui {

FrequencyAnalysisDialog::FrequencyAnalysisDialog(MainWindow& main)
    : AnalysisDialog(main, kName,
                     QStringLiteral("Analysis Spatial Structure Allele/ Haplotype Frequencies")) {
    auto* distograms = new QGroupBox(QStringLiteral("Calculation of distograms"));
    auto* frameLayout = new QVBoxLayout(distograms);
    // The base dialog supplies the buttons for allele data at the distograms place, and each one
    // goes into the frame in the order given.
    for (QRadioButton* button : MeasureButtons(SampleDataKind::Allel, DialogPlace::Distograms))
        frameLayout->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(distograms);
    AddRunControls(layout);
    resize(460, 240);
    CheckHeldMeasure();
}

void FrequencyAnalysisDialog::OnCancel() {
    main().RefreshMenus();
}

} // namespace tolmara::ui
