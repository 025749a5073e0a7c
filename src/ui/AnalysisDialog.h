#pragma once
// What the four analysis dialogs share: the progress bar, "Calculate" and
// "Cancel". Calculate starts the background run of the measure the
// Workspace holds; the main window applies its outcome and closes the
// dialog. Cancel (and closing the dialog) asks a running analysis to stop
// and closes the dialog at once. Each dialog adds its option buttons and its
// load step.

#include <QDialog>

class QBoxLayout;
class QProgressBar;
class QPushButton;

namespace tolmara {
struct Workspace;
}

namespace tolmara::ui {

class frmStart;

class AnalysisDialog : public QDialog {
    Q_OBJECT

  public:
    // Cancel, Escape and the close box.
    void reject() override;

  protected:
    AnalysisDialog(frmStart& main, const char* name, const QString& caption);

    // Adds ProgressBar1 and the two buttons below the dialog's own controls.
    void AddRunControls(QBoxLayout* layout);
    virtual void ShowProgress(int done, int total);
    // Called by Cancel before the dialog closes.
    virtual void OnCancel() {}

    Workspace& workspace();
    frmStart& main() { return main_; }

  private:
    void Calculate();
    bool OwnsRun() const;

    frmStart& main_;
    QProgressBar* progressBar1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
};

} // namespace tolmara::ui
