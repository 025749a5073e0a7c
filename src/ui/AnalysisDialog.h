#pragma once
// What the four analysis dialogs share: the progress bar, "Calculate" and
// "Cancel". Calculate starts the background run of the measure the
// Workspace holds, with the seed the dialog names or one drawn at random
// (shown with the results, so the run can be repeated); the main window applies its outcome and
// closes the dialog. Cancel (and closing the dialog) asks a running analysis to stop and closes the
// dialog at once. Each dialog places the buttons of its kind's measures, which the measure table
// describes, and adds its own controls.

#include "analyses/MeasureCatalog.h"

#include <QDialog>

#include <utility>
#include <vector>

class QBoxLayout;
class QButtonGroup;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QPushButton;

namespace tolmara {
struct Workspace;
}

namespace tolmara::ui {

class MainWindow;

class AnalysisDialog : public QDialog {
    Q_OBJECT

  public:
    // Cancel, Escape and the close box.
    void reject() override;

  protected:
    AnalysisDialog(MainWindow& main, const char* name, const QString& caption);

    // The buttons of the data kind's measures shown at `place`, in table
    // order, named "Option" and the AnalysisOption; checking one sets the
    // Workspace's AnalysisOption. One group keeps exactly one of all the
    // dialog's measure buttons checked, whatever frame holds them.
    std::vector<QRadioButton*> MeasureButtons(SampleDataKind kind, DialogPlace place);
    // Checks the measure last chosen for this kind of data (in this session
    // or remembered from an earlier one), else the first button, so that
    // Calculate always runs a measure the dialog shows; call once every
    // button exists.
    void CheckHeldMeasure();

    // Adds the seed field, ProgressBar1 and the two buttons below the
    // dialog's own controls.
    void AddRunControls(QBoxLayout* layout);
    virtual void ShowProgress(int done, int total);
    // Called by Cancel before the dialog closes.
    virtual void OnCancel() {}
    // Called when a measure button is checked, with its AnalysisOption.
    virtual void OnMeasureChosen(double /*analysisOption*/) {}
    // Called by Calculate before the run starts: reads the dialog's number
    // fields into the Workspace; false (the field named and focused) when
    // one does not hold a number, and the run does not start.
    virtual bool ReadNumberFields() { return true; }

    Workspace& workspace();
    MainWindow& main() { return main_; }

  private:
    void Calculate();
    bool OwnsRun() const;
    void UpdateCalculateEnabled();

    MainWindow& main_;
    QButtonGroup* measureGroup_ = nullptr;
    SampleDataKind measureKind_ = SampleDataKind::None;
    std::vector<std::pair<QRadioButton*, double>> measureButtons_;
    QLineEdit* seedField_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* calculateButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace tolmara::ui
