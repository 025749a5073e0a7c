// The controls of the general settings and their layout.
#include "ui/GeneralSettingsDialog.h"

#include "analyses/RunSettings.h"
#include "input/DistanceMatrixReader.h"
#include "input/InputError.h"
#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "spatial/SettingsConfirmation.h"
#include "spatial/SpatialDistance.h"
#include "ui/ClassPreview.h"
#include "ui/ClassSchemeFields.h"
#include "ui/FileDialogs.h"
#include "ui/GeneralSettingsLabels.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/NumberFields.h"
#include "ui/ProposalTexts.h"
#include "ui/UserFormat.h"
#include "workspace/SettingsValidation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <thread>

namespace tolmara::ui {

namespace {

// Creates a line edit with the given object name and adds it to the form as a labelled row.
// Through the form's layout the box ends up under the form's widget, so the caller keeps only a
// pointer and never deletes it.
QLineEdit* AddNumberBox(QFormLayout* form, const QString& label, const char* name) {
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    form->addRow(label, box);
    return box;
}

} // namespace

// The constructor calls this before Load, so every control and every connection exists when Load
// fills in the values. Only the toggled connections react to Load's setChecked calls; clicked
// handlers stay quiet.
void GeneralSettingsDialog::BuildControls() {
    auto* coordinates = new QGroupBox(QStringLiteral("Type of co-ordinates"));
    planarBox_ = new QCheckBox(QStringLiteral("X- and Y position in m or km"));
    planarBox_->setObjectName(QStringLiteral("Check1"));
    geographicBox_ = new QCheckBox(QStringLiteral("Longitude and Latitude (decimal degrees)"));
    geographicBox_->setObjectName(QStringLiteral("Check3"));
    auto* coordinateLayout = new QVBoxLayout(coordinates);
    coordinateLayout->addWidget(planarBox_);
    coordinateLayout->addWidget(geographicBox_);
    // Read as X/Y, positions that look like degrees are named with a
    // one-click way to great-circle distances; nothing switches unasked.
    geographicNotice_ = new QFrame;
    geographicNotice_->setObjectName(QStringLiteral("GeographicNotice"));
    geographicNotice_->setFrameShape(QFrame::StyledPanel);
    auto* noticeText =
        new QLabel(QStringLiteral("These positions look like longitude/latitude: use "
                                  "great-circle distances in km?"));
    noticeText->setWordWrap(true);
    auto* useGeographic = new QPushButton(QStringLiteral("Use longitude/latitude"));
    useGeographic->setObjectName(QStringLiteral("UseGeographicButton"));
    auto* noticeRow = new QHBoxLayout(geographicNotice_);
    noticeRow->addWidget(noticeText, 1);
    noticeRow->addWidget(useGeographic);
    coordinateLayout->addWidget(geographicNotice_);
    // Stays hidden until ShowDistanceRange finds positions that look like degrees while the X/Y
    // type is in force and no matrix is in use.
    geographicNotice_->hide();
    // The box is ticked in code, and setChecked does not emit clicked, so the handler is called
    // directly. OnCheck3Clicked switches only when the type is still X/Y, so a second press
    // changes nothing.
    connect(useGeographic, &QPushButton::clicked, this, [this] {
        geographicBox_->setChecked(true);
        OnCheck3Clicked(true);
    });

    // Several entries can be selected (Shift, Ctrl) and moved at once.
    auto* selectedFrame = new QGroupBox(QStringLiteral("Selected loci / traits"));
    selectedList_ = new QListWidget;
    selectedList_->setObjectName(QStringLiteral("List1"));
    // Extended selection lets MoveEntries move every selected entry in one press, not just the
    // current one.
    selectedList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (new QVBoxLayout(selectedFrame))->addWidget(selectedList_);
    auto* notSelectedFrame = new QGroupBox(QStringLiteral("Not selected loci / traits"));
    notSelectedList_ = new QListWidget;
    notSelectedList_->setObjectName(QStringLiteral("List2"));
    notSelectedList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (new QVBoxLayout(notSelectedFrame))->addWidget(notSelectedList_);
    // The arrows point to the target list: ">" sends entries to the not-selected list with the
    // flag 0, and "<" brings them back with 1.
    deselectButton_ = new QPushButton(QStringLiteral(">"));
    deselectButton_->setObjectName(QStringLiteral("Command3"));
    selectButton_ = new QPushButton(QStringLiteral("<"));
    selectButton_->setObjectName(QStringLiteral("Command4"));
    auto* moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    moveButtons->addWidget(deselectButton_);
    moveButtons->addWidget(selectButton_);
    moveButtons->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(selectedFrame, 1);
    lists->addLayout(moveButtons);
    lists->addWidget(notSelectedFrame, 1);

    auto* permutation = new QGroupBox(QStringLiteral("Permutation test"));
    auto* permutationForm = new QFormLayout(permutation);
    // When ticked, OnCheck2Toggled stores the typed count, shows 0 and disables the count box;
    // clearing the tick restores a positive stored count or else proposes 500.
    noPermutationBox_ = new QCheckBox(QStringLiteral("No permutation test!!"));
    noPermutationBox_->setObjectName(QStringLiteral("Check2"));
    permutationForm->addRow(noPermutationBox_);
    permutationsBox_ = AddNumberBox(permutationForm, kPermutationsLabel, "Text1");
    confidenceBox_ = AddNumberBox(permutationForm, kConfidenceLabel, "Text4");

    auto* classes = new QGroupBox(QStringLiteral("Spatial distance classes"));
    auto* classForm = new QFormLayout(classes);
    classCountBox_ = AddNumberBox(classForm, kClassCountLabel, "Text2");
    classSizeBox_ = AddNumberBox(classForm, kClassSizeLabel, "Text3");

    auto* scheme = new QGroupBox(QStringLiteral("Class scheme"));
    scheme->setObjectName(QStringLiteral("SchemeFrame"));
    auto* schemeForm = new QFormLayout(scheme);
    scheme_ = new QComboBox;
    scheme_->setObjectName(QStringLiteral("SchemeBox"));
    // Each item carries its ClassSchemeKind as an int. ReadNumberFields reads the kind back from
    // currentData, so the item's data counts, not its position in the box.
    scheme_->addItem(QStringLiteral("Equal width"), static_cast<int>(ClassSchemeKind::Width));
    scheme_->addItem(QStringLiteral("Equal count"), static_cast<int>(ClassSchemeKind::Count));
    scheme_->addItem(QStringLiteral("Given limits"), static_cast<int>(ClassSchemeKind::Limits));
    schemeForm->addRow(QStringLiteral("Classes of"), scheme_);
    limits_ = AddNumberBox(schemeForm, kLimitsLabel, "LimitsBox");
    limits_->setPlaceholderText(QStringLiteral("upper limits, such as 50, 100, 200"));
    cap_ = AddNumberBox(schemeForm, kCapLabel, "MaxDistanceBox");
    cap_->setPlaceholderText(QStringLiteral("none; a distance, or a share such as 50%"));
    boundary_ = new QComboBox;
    boundary_->setObjectName(QStringLiteral("BoundaryBox"));
    boundary_->addItem(QStringLiteral("Strict: pairs on a limit in no class"));
    boundary_->addItem(QStringLiteral("Upper: pairs on a limit in the class below"));
    schemeForm->addRow(QStringLiteral("Boundary rule"), boundary_);
    // The preview takes grid row 3, column 1, beside the scheme frame. Row 3 gets the larger
    // stretch, so the preview and scheme frame grow most when the dialog is enlarged.
    preview_ = new ClassPreview;

    auto* range = new QGroupBox(QStringLiteral("Spatial distances between samples"));
    auto* rangeForm = new QFormLayout(range);
    positionsRadio_ = new QRadioButton(QStringLiteral("from positions"));
    positionsRadio_->setObjectName(QStringLiteral("PositionsRadio"));
    matrixRadio_ = new QRadioButton(QStringLiteral("from a matrix file"));
    matrixRadio_->setObjectName(QStringLiteral("MatrixRadio"));
    matrixButton_ = new QPushButton(QStringLiteral("Choose ..."));
    matrixButton_->setObjectName(QStringLiteral("MatrixButton"));
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(positionsRadio_);
    sourceRow->addWidget(matrixRadio_);
    sourceRow->addWidget(matrixButton_);
    sourceRow->addStretch();
    rangeForm->addRow(QStringLiteral("Spatial distances:"), sourceRow);
    matrixName_ = new QLabel;
    matrixName_->setObjectName(QStringLiteral("MatrixName"));
    rangeForm->addRow(matrixName_);
    minimumDistanceBox_ = AddNumberBox(rangeForm, QStringLiteral("Minimum of distance"), "Text6");
    maximumDistanceBox_ = AddNumberBox(rangeForm, QStringLiteral("Maximum of distance"), "Text7");
    // Only ShowDistanceRange writes these two boxes, from the matrix or from the positions under
    // the current co-ordinate type. The maximum it finds also feeds the proposed class size.
    minimumDistanceBox_->setReadOnly(true);
    maximumDistanceBox_->setReadOnly(true);

    // Shown in the summary and the graph; the report stays as it is.
    auto* inference = new QGroupBox(QStringLiteral("Across the classes"));
    inference->setObjectName(QStringLiteral("InferenceFrame"));
    auto* inferenceForm = new QFormLayout(inference);
    correction_ = new QComboBox;
    correction_->setObjectName(QStringLiteral("CorrectionBox"));
    for (const Correction correction :
         {Correction::None, Correction::Bonferroni, Correction::Holm, Correction::Progressive}) {
        // Load selects the entry by findData with the stored correction, and ReadInferenceBoxes
        // casts currentData back. The item's data and the enum value must therefore match.
        correction_->addItem(QString::fromLatin1(CorrectionName(correction)),
                             static_cast<int>(correction));
    }
    inferenceForm->addRow(QStringLiteral("Correction for many classes"), correction_);
    mantel_ = new QCheckBox(QStringLiteral("Mantel test"));
    mantel_->setObjectName(QStringLiteral("MantelCheck"));
    mantelLog_ = new QCheckBox(QStringLiteral("against ln distance"));
    mantelLog_->setObjectName(QStringLiteral("MantelLogCheck"));
    auto* mantelRow = new QHBoxLayout;
    mantelRow->addWidget(mantel_);
    mantelRow->addWidget(mantelLog_);
    mantelRow->addStretch();
    inferenceForm->addRow(mantelRow);
    jackknife_ = new QCheckBox(QStringLiteral("Jackknife over loci"));
    jackknife_->setObjectName(QStringLiteral("JackknifeCheck"));
    inferenceForm->addRow(jackknife_);

    okButton_ = new QPushButton(QStringLiteral("OK"));
    okButton_->setObjectName(QStringLiteral("Command2"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("Command5"));

    // The classes confirmed for the previous file, offered while they fit
    // this one; what the dialog holds is the proposal for this file.
    previousFrame_ = new QFrame;
    previousFrame_->setObjectName(QStringLiteral("PreviousClassesFrame"));
    previousFrame_->setFrameShape(QFrame::StyledPanel);
    previousNote_ = new QLabel;
    previousNote_->setObjectName(QStringLiteral("PreviousClassesNote"));
    previousNote_->setWordWrap(true);
    previousButton_ = new QPushButton;
    previousButton_->setObjectName(QStringLiteral("PreviousClassesButton"));
    auto* previousRow = new QHBoxLayout(previousFrame_);
    previousRow->addWidget(previousNote_, 1);
    previousRow->addWidget(previousButton_);
    // Hidden unless Load gets previous choices from the main window. In that case Load keeps both
    // the previous and the proposed settings and shows the offer.
    previousFrame_->hide();
    auto* top = new QVBoxLayout;
    top->addWidget(previousFrame_);
    top->addWidget(coordinates);

    // Rows of the grid from the top: the previous-classes offer and co-ordinates, the two lists,
    // permutation beside classes, scheme beside preview, distance range beside inference, and the
    // OK row at the bottom.
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addLayout(lists, 1, 0, 1, 2);
    grid->addWidget(permutation, 2, 0);
    grid->addWidget(classes, 2, 1);
    grid->addWidget(scheme, 3, 0);
    grid->addWidget(preview_, 3, 1);
    grid->addWidget(range, 4, 0);
    grid->addWidget(inference, 4, 1);
    auto* okRow = new QHBoxLayout;
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("CountingProgress"));
    progress_->setRange(0, 0); // busy: the passes report no share done
    progress_->setFormat(QStringLiteral("Counting pairs ..."));
    progress_->setTextVisible(true);
    // SetCounting shows the bar only while OnOk's background count of pairs is running.
    progress_->hide();
    okRow->addWidget(progress_, 1);
    okRow->addStretch();
    okRow->addWidget(okButton_);
    okRow->addWidget(cancelButton_);
    grid->addLayout(okRow, 5, 0, 1, 2, Qt::AlignBottom);
    grid->setRowStretch(1, 1);
    // The proposed classes get the room the lists of loci can spare.
    grid->setRowStretch(3, 2);
    resize(720, 820);

    // clicked fires only on a user's press, not on setChecked. Load and UsePreviousClasses can
    // therefore set both boxes without running these handlers.
    connect(planarBox_, &QCheckBox::clicked, this, &GeneralSettingsDialog::OnCheck1Clicked);
    connect(geographicBox_, &QCheckBox::clicked, this, &GeneralSettingsDialog::OnCheck3Clicked);
    // Connected to toggled, so Load's setChecked(true) also runs OnCheck2Toggled. That is why Load
    // clears clearedPermutations_ right after ticking the box.
    connect(noPermutationBox_, &QCheckBox::toggled, this, &GeneralSettingsDialog::OnCheck2Toggled);
    // The log option is usable only while the Mantel test is ticked. ReadInferenceBoxes also
    // ignores the log box when Mantel is off.
    connect(mantel_, &QCheckBox::toggled, mantelLog_, &QCheckBox::setEnabled);
    // currentItemChanged catches keyboard moves, and itemClicked catches a click on the entry that
    // is already current, which changes nothing current. Both store the entry's number in the
    // draft and in the workspace. FillLists blocks these signals, so refilling records no pick.
    connect(selectedList_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { OnListPicked(item, &GeneralSettings::SelectedPick); });
    connect(
        notSelectedList_, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* item) { OnListPicked(item, &GeneralSettings::NotSelectedPick); });
    connect(selectedList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnListPicked(item, &GeneralSettings::SelectedPick); });
    connect(notSelectedList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        OnListPicked(item, &GeneralSettings::NotSelectedPick);
    });
    // With nothing selected, MoveEntries falls back on the pick remembered from that list. A
    // number outside the list's range is skipped.
    connect(deselectButton_, &QPushButton::clicked, this,
            [this] { MoveEntries(selectedList_, draft_.SelectedPick, 0); });
    connect(selectButton_, &QPushButton::clicked, this,
            [this] { MoveEntries(notSelectedList_, draft_.NotSelectedPick, 1); });
    connect(positionsRadio_, &QRadioButton::clicked, this,
            &GeneralSettingsDialog::OnPositionsChosen);
    connect(matrixRadio_, &QRadioButton::clicked, this, &GeneralSettingsDialog::OnMatrixChosen);
    connect(matrixButton_, &QPushButton::clicked, this, [this] {
        // Returns false for a cancelled file dialog or a refused file. ReadDistanceMatrix throws
        // before matrix_ is assigned, so the matrix and its name line stay as they were.
        if (ChooseMatrixFile()) {
            useMatrix_ = false; // the new matrix replaces what was shown
            OnMatrixChosen();
        }
    });
    // Each press switches between the previous file's classes and the proposal for this file.
    // UsePreviousClasses also sets the co-ordinate type, the class fields, the note and the button
    // text.
    connect(previousButton_, &QPushButton::clicked, this,
            [this] { UsePreviousClasses(!usingPrevious_); });
    connect(okButton_, &QPushButton::clicked, this, &GeneralSettingsDialog::OnOk);
    // Cancel goes through the dialog's own reject, which also brings the main window to the front.
    connect(cancelButton_, &QPushButton::clicked, this, &GeneralSettingsDialog::reject);

    // Confirming is refused while an analysis runs: its outcome sets the class
    // limits of the settings it was started with.
    AnalysisRun& run = main_.run();
    // Sets only the starting state. Afterwards, OK comes back only when neither an analysis run
    // nor a background count is going; SetCounting applies the same rule from the other side.
    okButton_->setEnabled(!run.IsRunning());
    connect(&run, &AnalysisRun::RunningChanged, okButton_,
            [this](bool running) { okButton_->setEnabled(!running && !counting_); });
}

} // namespace tolmara::ui
