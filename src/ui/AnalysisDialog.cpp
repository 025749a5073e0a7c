#include "ui/AnalysisDialog.h"

#include "ui/frmStart.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace tolmara::ui {

AnalysisDialog::AnalysisDialog(frmStart& main, const char* name, const QString& caption)
    : QDialog(&main), main_(main) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
}

Workspace& AnalysisDialog::workspace() {
    return main_.workspace();
}

void AnalysisDialog::AddRunControls(QBoxLayout* layout) {
    progressBar1_ = new QProgressBar;
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setRange(0, 1);
    progressBar1_->setValue(0);
    layout->addWidget(progressBar1_);

    command1_ = new QPushButton(QStringLiteral("Calculate"));
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setDefault(true);
    command2_ = new QPushButton(QStringLiteral("Cancel"));
    command2_->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1_);
    buttons->addWidget(command2_);
    layout->addLayout(buttons);

    connect(command1_, &QPushButton::clicked, this, &AnalysisDialog::Calculate);
    connect(command2_, &QPushButton::clicked, this, &AnalysisDialog::reject);

    AnalysisRun& run = main_.run();
    command1_->setEnabled(!run.IsRunning());
    connect(&run, &AnalysisRun::RunningChanged, command1_,
            [this](bool running) { command1_->setEnabled(!running); });
    connect(&run, &AnalysisRun::Progress, this, [this](int done, int total) {
        if (OwnsRun())
            ShowProgress(done, total);
    });
}

void AnalysisDialog::ShowProgress(int done, int total) {
    progressBar1_->setRange(0, total);
    progressBar1_->setValue(done);
}

bool AnalysisDialog::OwnsRun() const {
    return main_.run().IsRunning() && main_.run().OwnerName() == objectName();
}

void AnalysisDialog::Calculate() {
    progressBar1_->setRange(0, 1);
    progressBar1_->setValue(0);
    main_.StartRun(objectName());
}

// Cancel, Escape and the window's close box all end here: closing the
// window while its analysis runs stops the analysis, since nothing else
// could stop it then.
void AnalysisDialog::reject() {
    if (OwnsRun())
        main_.run().RequestCancel();
    OnCancel();
    main_.BringToFront();
    QDialog::reject();
}

} // namespace tolmara::ui
