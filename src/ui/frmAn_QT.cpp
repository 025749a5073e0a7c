/*
 * Analysis dialog with a single radio button, Block Distance, which writes AnalysisOption 1 when
 * ticked; it starts ticked only when the stored option already is 1.
 */
#include "ui/frmAn_QT.h"

#include "workspace/Workspace.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolmara::ui {

frmAn_QT::frmAn_QT(frmStart& main)
    : AnalysisDialog(main, kName,
                     QStringLiteral("Analysis Spatial Structure of Quantitative Traits")) {
    auto* option1 = new QRadioButton(QStringLiteral(" Block Distance"));
    option1->setObjectName(QStringLiteral("Option1"));
    auto* distograms = new QGroupBox(QStringLiteral("Calculation of distograms"));
    (new QVBoxLayout(distograms))->addWidget(option1);
    connect(option1, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            workspace().Options.AnalysisOption = 1;
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(distograms);
    AddRunControls(layout);
    resize(460, 200);

    // A lone auto-exclusive radio button cannot be unticked by clicking it, so once ticked it
    // stays ticked while the dialog is open.
    if (workspace().Options.AnalysisOption == 1)
        option1->setChecked(true);
}

} // namespace tolmara::ui
