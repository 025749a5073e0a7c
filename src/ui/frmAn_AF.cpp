/*
 * Dialog whose three radio buttons, in one group, set the workspace's AnalysisOption to 1, 2 or 3;
 * AddRunControls adds the run controls. Ticking a button writes its value at once. The button
 * matching the stored option is ticked last, after the connections, so the stored value passes
 * through the same handler; with any other stored value no button is ticked. OnCancel refreshes
 * the main window's menus.
 */
#include "ui/frmAn_AF.h"

#include "ui/frmStart.h"
#include "workspace/Workspace.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>
#include <vector>

namespace tolmara::ui {

frmAn_AF::frmAn_AF(frmStart& main)
    : AnalysisDialog(main, kName,
                     QStringLiteral("Analysis Spatial Structure Allele/ Haplotype Frequencies")) {
    auto* distograms = new QGroupBox(QStringLiteral("Calculation of distograms"));
    auto* frameLayout = new QVBoxLayout(distograms);
    const std::tuple<const char*, QString, double> options[] = {
        {"Option1", QStringLiteral("Genetic Distance (GREGORIUS 1978)"), 1},
        {"Option2", QStringLiteral("Genetic Distance (NEI 1972)"), 2},
        {"Option3", QStringLiteral("Fst (WRIGHT 1969)"), 3},
    };
    std::vector<std::pair<QRadioButton*, double>> buttons;
    for (const auto& [name, caption, option] : options) {
        auto* button = new QRadioButton(caption);
        button->setObjectName(QString::fromLatin1(name));
        frameLayout->addWidget(button);
        // The bound value is copied into the lambda under its own name, and the untick of the
        // button being left writes nothing.
        connect(button, &QRadioButton::toggled, this, [this, option = option](bool checked) {
            if (checked)
                workspace().Options.AnalysisOption = option;
        });
        buttons.emplace_back(button, option);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(distograms);
    AddRunControls(layout);
    resize(460, 240);

    for (const auto& [button, option] : buttons) {
        if (workspace().Options.AnalysisOption == option)
            button->setChecked(true);
    }
}

void frmAn_AF::OnCancel() {
    main().RefreshMenus();
}

} // namespace tolmara::ui
