#pragma once
// The summary window (Results > Show Summary): the readable summary of the
// current results, as the batch tool's --summary writes it (the settings,
// one row per class with its p-values raw and corrected, the Mantel test,
// the jackknife, Oden's criterion and the x-intercept), with a button that
// saves it as a text file.

#include <QString>
#include <QWidget>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace tolmara {
struct Workspace;
}

namespace tolmara::ui {

// The summary of the Workspace's results, with the settings the results do
// not record (the entries left out, the multilocus options) taken from it.
std::string SummaryOfWorkspace(const Workspace& workspace);

class SummaryWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmSummary";

    SummaryWindow(const Workspace& workspace, QWidget* parent);

    // The window follows the current results, as the graph window does.
    void ShowResults(const Workspace& workspace);
    void ShowNoResults();
    QString Text() const;

    // The save button (SaveSummary): the save dialog, then the summary
    // written whole or a message saying why not.
    void Save();

  private:
    std::string summary_; // empty without current results
    std::string proposedName_;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace tolmara::ui
