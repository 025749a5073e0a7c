#pragma once
// The general settings dialog: type of co-ordinates, the loci, traits or
// bands that take part, the permutation test, the distance classes and what
// is inferred across the classes (the correction, the Mantel test, the
// jackknife over loci). The
// dialog edits a draft of the settings; OK reads the number fields, checks
// the draft and only then installs it in the Workspace, confirms it (class
// limits and pair counts) and warns about thinly filled classes. Cancel,
// Escape and the close box leave the Workspace as the dialog found it.

#include "workspace/Workspace.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace tolmara {
struct PreparedSettings;
} // namespace tolmara

namespace tolmara::ui {

class frmStart;

class frmGenerel : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmGenerel";

    explicit frmGenerel(frmStart& main);
    ~frmGenerel() override;

    // Data sets with at least this many samples are counted off the
    // user-interface thread, with a busy bar: tens of millions of pairs.
    static constexpr int kCountInBackgroundFrom = 2000;

    // Cancel, Escape and the close box: nothing typed is kept.
    void reject() override;

  private:
    void BuildControls();
    void Load();
    void FillLists();
    void ShowDistanceRange();
    void ShowConfidenceInterval();
    void OnCheck1Clicked(bool ticked);
    void OnCheck3Clicked(bool ticked);
    void RecalculateAfterCoordinateSwitch();
    void OnCheck2Toggled(bool ticked);
    void ReadInferenceBoxes();
    void OnListPicked(QListWidgetItem* item, int GeneralSettings::*pick);
    void MoveEntries(QListWidget* from, int pick, int selected);
    bool ReadNumberFields();
    bool PositionsFitCoordinateType();
    void OnOk();
    void FinishOk(PreparedSettings& prepared);
    void SetCounting(bool counting);

    frmStart& main_;
    Workspace& workspace_;
    GeneralSettings draft_;          // the settings as edited, installed by OK
    std::vector<int> draftSelected_; // LocusSelected as edited
    QString clearedPermutations_;    // the count "No permutation test!!" cleared
    double lastMaximum_ = 0;         // largest pair distance, as last shown
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QComboBox* correction_ = nullptr;
    QCheckBox* mantel_ = nullptr;
    QCheckBox* mantelLog_ = nullptr;
    QCheckBox* jackknife_ = nullptr;
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QLineEdit* text6_ = nullptr;
    QLineEdit* text7_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* command5_ = nullptr; // Cancel
    QProgressBar* progress_ = nullptr;
    bool counting_ = false;
    // Shared with a counting thread, which may outlive the dialog.
    std::shared_ptr<std::atomic<bool>> cancelCounting_;
};

} // namespace tolmara::ui
