#pragma once
// The general settings dialog: type of co-ordinates, the loci, traits or
// bands that take part, the permutation test, the distance classes and what
// is inferred across the classes (the correction, the Mantel test, the
// jackknife over loci), the class scheme with the classes it would form, and
// whether the distances come from the positions or a matrix file. The
// dialog edits a draft of the settings; OK reads the number fields, checks
// the draft and only then installs it in the Workspace, confirms it (class
// limits and pair counts) and warns about thinly filled classes. A matrix
// file is read when chosen and installed only by OK. Cancel,
// Escape and the close box leave the Workspace as the dialog found it.

#include "workspace/Workspace.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QRadioButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace tolmara {
class DistanceMatrix;
class PairDistances;
struct PreparedSettings;
} // namespace tolmara

namespace tolmara::ui {

class ClassPreview;
class MainWindow;

class GeneralSettingsDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmGenerel";

    explicit GeneralSettingsDialog(MainWindow& main);
    ~GeneralSettingsDialog() override;

    // Data sets with at least this many samples are counted off the
    // user-interface thread, with a busy bar: tens of millions of pairs.
    static constexpr int kCountInBackgroundFrom = 2000;

    // Cancel, Escape and the close box: nothing typed is kept.
    void reject() override;

  private:
    void BuildControls();
    void Load();
    void FillLists();
    void ShowPreviousOffer();
    // The previous file's co-ordinate type and classes into the fields, or
    // back to those proposed for this file.
    void UsePreviousClasses(bool use);
    void ShowDistanceRange();
    void ShowConfidenceInterval();
    void OnCheck1Clicked(bool ticked);
    void OnCheck3Clicked(bool ticked);
    void RecalculateAfterDistanceSwitch();
    void OnCheck2Toggled(bool ticked);
    void ReadInferenceBoxes();
    void OnListPicked(QListWidgetItem* item, int GeneralSettings::*pick);
    void MoveEntries(QListWidget* from, int pick, int selected);
    bool ReadNumberFields();
    bool PositionsFitCoordinateType();
    void OnOk();
    void FinishOk(PreparedSettings& prepared);
    void SetCounting(bool counting);

    // The class scheme fields as they stand, or the first field that cannot
    // be read and why.
    struct SchemeFieldsReading {
        ClassScheme scheme;
        QLineEdit* field = nullptr;
        QString problem;
    };
    SchemeFieldsReading ReadSchemeFields() const;
    bool ReadSchemeFieldsAtOk();
    void LoadScheme();
    void ConnectSchemeFields();
    void OnSchemeChanged();
    void OnBoundaryChanged();
    // The settings the fields hold now, without messages; empty with the
    // problem when they do not make classes.
    std::optional<GeneralSettings> SettingsOfFields(QString& problem) const;
    void SchemeFieldsEdited();
    void ShowProposedClasses();

    bool UsesMatrix() const;
    PairDistances DraftDistances() const;
    void OnPositionsChosen();
    void OnMatrixChosen();
    bool ChooseMatrixFile();

    MainWindow& main_;
    Workspace& workspace_;
    GeneralSettings draft_;          // the settings as edited, installed by OK
    std::vector<int> draftSelected_; // LocusSelected as edited
    QString clearedPermutations_;    // the count "No permutation test!!" cleared
    double lastMaximum_ = 0;         // largest pair distance, as last shown
    QFrame* previousFrame_ = nullptr;
    QFrame* geographicNotice_ = nullptr; // positions that look like degrees, read as X/Y
    QLabel* previousNote_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    GeneralSettings previous_; // the classes offered
    GeneralSettings proposed_; // the classes the dialog opened with
    bool usingPrevious_ = false;
    QCheckBox* planarBox_ = nullptr;
    QCheckBox* noPermutationBox_ = nullptr;
    QCheckBox* geographicBox_ = nullptr;
    QComboBox* correction_ = nullptr;
    QCheckBox* mantel_ = nullptr;
    QCheckBox* mantelLog_ = nullptr;
    QCheckBox* jackknife_ = nullptr;
    QListWidget* selectedList_ = nullptr;
    QListWidget* notSelectedList_ = nullptr;
    QLineEdit* permutationsBox_ = nullptr;
    QLineEdit* classCountBox_ = nullptr;
    QLineEdit* classSizeBox_ = nullptr;
    QLineEdit* confidenceBox_ = nullptr;
    QLineEdit* minimumDistanceBox_ = nullptr;
    QLineEdit* maximumDistanceBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* deselectButton_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr; // Cancel
    QComboBox* scheme_ = nullptr;
    QLineEdit* limits_ = nullptr;
    QLineEdit* cap_ = nullptr;
    QComboBox* boundary_ = nullptr;
    BoundaryRule widthBoundary_ = BoundaryRule::Strict; // kept while count or limits force upper
    ClassPreview* preview_ = nullptr;
    QRadioButton* positionsRadio_ = nullptr;
    QRadioButton* matrixRadio_ = nullptr;
    QPushButton* matrixButton_ = nullptr;
    QLabel* matrixName_ = nullptr;
    // The matrix in force or the one last read here; used while the matrix
    // option is chosen, installed in the data set by OK.
    std::shared_ptr<const DistanceMatrix> matrix_;
    bool useMatrix_ = false;
    QProgressBar* progress_ = nullptr;
    bool counting_ = false;
    // Shared with a counting thread, which may outlive the dialog.
    std::shared_ptr<std::atomic<bool>> cancelCounting_;
    // The same for counting the proposed classes of a large data set; only
    // the answer to the latest request is shown.
    std::shared_ptr<std::atomic<bool>> cancelPreview_;
    int previewRequest_ = 0;
};

} // namespace tolmara::ui
