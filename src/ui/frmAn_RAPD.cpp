/*
 * Analysis dialog with a single radio button, Tanimoto Distance, which writes AnalysisOption 2
 * when ticked.
 */
#include "ui/frmAn_RAPD.h"

#include "workspace/Workspace.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolmara::ui {

frmAn_RAPD::frmAn_RAPD(frmStart& main)
    : AnalysisDialog(main, kName, QStringLiteral("Analysis Spatial Structure of RAPD/AFLP data")) {
    auto* option2 = new QRadioButton(QStringLiteral("Tanimoto Distance"));
    option2->setObjectName(QStringLiteral("Option2"));
    auto* distograms = new QGroupBox(QStringLiteral("Calculation of distograms"));
    (new QVBoxLayout(distograms))->addWidget(option2);
    connect(option2, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            workspace().Options.AnalysisOption = 2;
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(distograms);
    AddRunControls(layout);
    resize(460, 200);

    // Ticked after the connection, so ticking it here writes the same 2 back; with any other
    // stored option the button starts clear and nothing is written until the user ticks it.
    if (workspace().Options.AnalysisOption == 2)
        option2->setChecked(true);
}

} // namespace tolmara::ui
