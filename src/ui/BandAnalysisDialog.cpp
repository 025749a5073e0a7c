/*
 * Builds the RAPD/AFLP analysis dialog: the kind's distogram measure buttons in one frame, then
 * the shared seed field, progress bar and run buttons.
 */
#include "ui/BandAnalysisDialog.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolmara::ui {

BandAnalysisDialog::BandAnalysisDialog(MainWindow& main)
    : AnalysisDialog(main, kName, QStringLiteral("Analysis Spatial Structure of RAPD/AFLP data")) {
    auto* distograms = new QGroupBox(QStringLiteral("Calculation of distograms"));
    auto* frameLayout = new QVBoxLayout(distograms);
    for (QRadioButton* button : MeasureButtons(SampleDataKind::RAPD, DialogPlace::Distograms))
        frameLayout->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(distograms);
    AddRunControls(layout);
    resize(460, 200);
    // Comes after AddRunControls, so checking the held measure can also set whether Calculate is
    // enabled.
    CheckHeldMeasure();
}

} // namespace tolmara::ui
