#include "ui/AnalysisDialog.h"

#include "analyses/RunTime.h"
#include "ui/MainWindow.h"
#include "ui/NumberFields.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>
#include <optional>

namespace tolmara::ui {

namespace {

// The label of the seed field, also the name its message gives it.
const QString kSeedLabel = QStringLiteral("Seed");

} // namespace

AnalysisDialog::AnalysisDialog(MainWindow& main, const char* name, const QString& caption)
    : QDialog(&main), main_(main) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
}

Workspace& AnalysisDialog::workspace() {
    return main_.workspace();
}

std::vector<QRadioButton*> AnalysisDialog::MeasureButtons(SampleDataKind kind, DialogPlace place) {
    if (!measureGroup_)
        measureGroup_ = new QButtonGroup(this);
    measureKind_ = kind;
    std::vector<QRadioButton*> buttons;
    const KindInfo* info = FindKindOf(kind);
    if (!info)
        return buttons;
    for (const MeasureInfo& measure : info->measures) {
        if (measure.dialogPlace != place || !measure.dialogCaption)
            continue;
        // An '&' of a caption ("SMOUSE & PEAKALL") is text, not a shortcut mark.
        auto* button = new QRadioButton(QString::fromLatin1(measure.dialogCaption)
                                            .replace(QLatin1Char('&'), QLatin1String("&&")));
        button->setObjectName(QStringLiteral("Option%1").arg(measure.analysisOption));
        measureGroup_->addButton(button);
        connect(button, &QRadioButton::toggled, this,
                [this, kind, option = measure.analysisOption](bool checked) {
                    if (!checked)
                        return;
                    workspace().Options.AnalysisOption = option;
                    main_.SetLastMeasure(kind, option);
                    UpdateCalculateEnabled();
                    OnMeasureChosen(option);
                });
        measureButtons_.emplace_back(button, measure.analysisOption);
        buttons.push_back(button);
    }
    return buttons;
}

void AnalysisDialog::CheckHeldMeasure() {
    if (measureButtons_.empty())
        return;
    QRadioButton* held = measureButtons_.front().first;
    if (const std::optional<double> last = main_.LastMeasureOf(measureKind_)) {
        for (const auto& [button, option] : measureButtons_) {
            if (option == *last)
                held = button;
        }
    }
    held->setChecked(true);
    // Checking a button that is checked already says nothing: the
    // Workspace takes the shown measure either way.
    for (const auto& [button, option] : measureButtons_) {
        if (button == held) {
            workspace().Options.AnalysisOption = option;
            OnMeasureChosen(option);
        }
    }
    UpdateCalculateEnabled();
}

// Calculate runs the checked measure: with none checked, or while a run is
// under way, there is nothing it could start.
void AnalysisDialog::UpdateCalculateEnabled() {
    if (!calculateButton_)
        return;
    const bool chosen = !measureGroup_ || measureGroup_->checkedButton() != nullptr;
    calculateButton_->setEnabled(chosen && !main_.run().IsRunning());
}

void AnalysisDialog::AddRunControls(QBoxLayout* layout) {
    // The seed of the last Calculate stays until the user clears it, so a
    // run repeats as often as it is started.
    seedField_ = new QLineEdit;
    seedField_->setObjectName(QStringLiteral("SeedField"));
    seedField_->setPlaceholderText(QStringLiteral("drawn at random"));
    seedField_->setToolTip(
        QStringLiteral("The seed of the permutations. Empty: one is drawn and shown with the "
                       "results; give it here (or to the batch tool's --seed) to repeat the run."));
    if (const std::optional<std::uint64_t> seed = main_.run().Seed())
        seedField_->setText(QString::number(*seed));
    auto* seedRow = new QFormLayout;
    seedRow->addRow(kSeedLabel, seedField_);
    layout->addLayout(seedRow);

    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    layout->addWidget(progressBar_);

    calculateButton_ = new QPushButton(QStringLiteral("Calculate"));
    calculateButton_->setObjectName(QStringLiteral("Command1"));
    calculateButton_->setDefault(true);
    calculateButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    calculateButton_->setToolTip(QStringLiteral("Start the run (Ctrl+R)"));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(calculateButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);

    connect(calculateButton_, &QPushButton::clicked, this, &AnalysisDialog::Calculate);
    connect(cancelButton_, &QPushButton::clicked, this, &AnalysisDialog::reject);

    AnalysisRun& run = main_.run();
    UpdateCalculateEnabled();
    connect(&run, &AnalysisRun::RunningChanged, calculateButton_,
            [this](bool) { UpdateCalculateEnabled(); });
    connect(&run, &AnalysisRun::Progress, this, [this](int done, int total) {
        if (OwnsRun())
            ShowProgress(done, total);
    });
}

void AnalysisDialog::ShowProgress(int done, int total) {
    progressBar_->setRange(0, total);
    progressBar_->setValue(done);
    // One figure: the share done, the time so far and the time still to go.
    // (It holds no "%p", "%v" or "%m" for the bar to replace.)
    progressBar_->setFormat(
        QString::fromStdString(ProgressText(main_.run().ElapsedSeconds(), done, total)));
}

bool AnalysisDialog::OwnsRun() const {
    return main_.run().IsRunning() && main_.run().OwnerName() == objectName();
}

void AnalysisDialog::Calculate() {
    if (!calculateButton_->isEnabled() || main_.run().IsRunning() || !ReadNumberFields())
        return;
    std::optional<std::uint64_t> seed;
    if (!ReadSeedField(seedField_, kSeedLabel, seed))
        return;
    if (!main_.ConfirmCostlyRun())
        return;
    main_.run().SetSeed(seed);
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->resetFormat();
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
