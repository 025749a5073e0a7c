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

constexpr int kEntryNumberRole = Qt::UserRole;

// The labels of the number fields, also the names the messages give them.
const QString kPermutationsLabel = QStringLiteral("No. of permutations");
const QString kConfidenceLabel = QStringLiteral("Confidence interval [%]");
const QString kClassCountLabel = QStringLiteral("No. of distance classes");
const QString kClassSizeLabel = QStringLiteral("Size of distance classes");

// The count shown when the permutation test is switched back on and no count
// was cleared by switching it off: kept exactly as users know the dialog.
constexpr int kPermutationsProposedAgain = 500;

// The class scheme box lists the schemes in this order.
constexpr ClassSchemeKind kSchemes[] = {ClassSchemeKind::Width, ClassSchemeKind::Count,
                                        ClassSchemeKind::Limits};
// The boundary box: strict first, upper second.
int BoundaryIndex(BoundaryRule rule) {
    return rule == BoundaryRule::Upper ? 1 : 0;
}

// The line under the distance source names the matrix; without one it
// takes no room.
void ShowMatrixName(QLabel* label, const QString& text) {
    label->setText(text);
    if (auto* form = qobject_cast<QFormLayout*>(label->parentWidget()->layout()))
        form->setRowVisible(label, !text.isEmpty());
}

// Quantitative traits and bands are listed by their trait names, loci by
// their locus names.
bool ListsTraits(const DataSetFields& data) {
    return data.DataKind == SampleDataKind::Kontinuierlich || data.DataKind == SampleDataKind::RAPD;
}

int EntryCount(const DataSetFields& data, const std::vector<int>& selected) {
    const int count = ListsTraits(data) ? data.TraitCount : data.LocusCount;
    return std::min(count, static_cast<int>(selected.size()));
}

QString EntryName(const DataSetFields& data, int index) {
    const std::vector<std::string>& names = ListsTraits(data) ? data.TraitNames : data.LocusNames;
    return index < static_cast<int>(names.size()) ? CoreText(names[index]) : QString();
}

QLineEdit* AddNumberBox(QFormLayout* form, const QString& label, const char* name) {
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    form->addRow(label, box);
    return box;
}

} // namespace

GeneralSettingsDialog::GeneralSettingsDialog(MainWindow& main)
    : QDialog(&main), main_(main), workspace_(main.workspace()), draft_(workspace_.Settings),
      draftSelected_(workspace_.Data.LocusSelected) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("General Settings"));
    BuildControls();
    Load();
    ConnectSchemeFields();
    SchemeFieldsEdited();
}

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
    geographicNotice_->hide();
    connect(useGeographic, &QPushButton::clicked, this, [this] {
        geographicBox_->setChecked(true);
        OnCheck3Clicked(true);
    });

    // Several entries can be selected (Shift, Ctrl) and moved at once.
    auto* selectedFrame = new QGroupBox(QStringLiteral("Selected loci / traits"));
    selectedList_ = new QListWidget;
    selectedList_->setObjectName(QStringLiteral("List1"));
    selectedList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (new QVBoxLayout(selectedFrame))->addWidget(selectedList_);
    auto* notSelectedFrame = new QGroupBox(QStringLiteral("Not selected loci / traits"));
    notSelectedList_ = new QListWidget;
    notSelectedList_->setObjectName(QStringLiteral("List2"));
    notSelectedList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (new QVBoxLayout(notSelectedFrame))->addWidget(notSelectedList_);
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
    previousFrame_->hide();
    auto* top = new QVBoxLayout;
    top->addWidget(previousFrame_);
    top->addWidget(coordinates);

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

    connect(planarBox_, &QCheckBox::clicked, this, &GeneralSettingsDialog::OnCheck1Clicked);
    connect(geographicBox_, &QCheckBox::clicked, this, &GeneralSettingsDialog::OnCheck3Clicked);
    connect(noPermutationBox_, &QCheckBox::toggled, this, &GeneralSettingsDialog::OnCheck2Toggled);
    connect(mantel_, &QCheckBox::toggled, mantelLog_, &QCheckBox::setEnabled);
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
    connect(deselectButton_, &QPushButton::clicked, this,
            [this] { MoveEntries(selectedList_, draft_.SelectedPick, 0); });
    connect(selectButton_, &QPushButton::clicked, this,
            [this] { MoveEntries(notSelectedList_, draft_.NotSelectedPick, 1); });
    connect(positionsRadio_, &QRadioButton::clicked, this,
            &GeneralSettingsDialog::OnPositionsChosen);
    connect(matrixRadio_, &QRadioButton::clicked, this, &GeneralSettingsDialog::OnMatrixChosen);
    connect(matrixButton_, &QPushButton::clicked, this, [this] {
        if (ChooseMatrixFile()) {
            useMatrix_ = false; // the new matrix replaces what was shown
            OnMatrixChosen();
        }
    });
    connect(previousButton_, &QPushButton::clicked, this,
            [this] { UsePreviousClasses(!usingPrevious_); });
    connect(okButton_, &QPushButton::clicked, this, &GeneralSettingsDialog::OnOk);
    connect(cancelButton_, &QPushButton::clicked, this, &GeneralSettingsDialog::reject);

    // Confirming is refused while an analysis runs: its outcome sets the class
    // limits of the settings it was started with.
    AnalysisRun& run = main_.run();
    okButton_->setEnabled(!run.IsRunning());
    connect(&run, &AnalysisRun::RunningChanged, okButton_,
            [this](bool running) { okButton_->setEnabled(!running && !counting_); });
}

void GeneralSettingsDialog::Load() {
    GeneralSettings& settings = draft_;
    matrix_ = workspace_.Data.UserDistances;
    useMatrix_ = matrix_ != nullptr;
    positionsRadio_->setChecked(!useMatrix_);
    matrixRadio_->setChecked(useMatrix_);
    ShowMatrixName(matrixName_,
                   matrix_ == nullptr
                       ? QString()
                       : QStringLiteral("The matrix in force (%1 samples)").arg(matrix_->size()));
    if (settings.CoordKind == 2) {
        planarBox_->setChecked(false);
        geographicBox_->setChecked(true);
    } else {
        settings.CoordKind = 1;
        planarBox_->setChecked(true);
        geographicBox_->setChecked(false);
    }
    FillLists();
    ShowDistanceRange();

    if (settings.PermutationCount == 0)
        settings.PermutationCount = kDefaultPermutations;
    permutationsBox_->setText(NumberBoxText(settings.PermutationCount));
    if (settings.ClassCount == 0)
        settings.ClassCount = kDefaultClassCount;
    classCountBox_->setText(NumberBoxText(settings.ClassCount));
    if (settings.ClassSize == 0)
        settings.ClassSize = DefaultClassSize(lastMaximum_);
    classSizeBox_->setText(NumberBoxText(settings.ClassSize));
    LoadScheme();
    if (settings.AlphaPct == 0)
        settings.AlphaPct = 100 - kDefaultConfidencePct;
    ShowConfidenceInterval();
    const InferenceSettings& inference = settings.Inference;
    correction_->setCurrentIndex(
        correction_->findData(static_cast<int>(inference.MarkedCorrection)));
    mantel_->setChecked(inference.MantelTest || inference.MantelLogDistance);
    mantelLog_->setChecked(inference.MantelLogDistance);
    mantelLog_->setEnabled(mantel_->isChecked());
    jackknife_->setChecked(inference.JackknifeOverLoci);
    if (settings.NoPermutation == 1) {
        // The count the last session cleared is not known: switching the
        // test back on offers the usual count.
        noPermutationBox_->setChecked(true);
        clearedPermutations_.clear();
    }
    if (const GeneralSettings* previous = main_.PreviousChoices()) {
        previous_ = *previous;
        proposed_ = settings;
        previousFrame_->show();
        ShowPreviousOffer();
    }
}

void GeneralSettingsDialog::ShowPreviousOffer() {
    if (usingPrevious_) {
        previousNote_->setText(
            QStringLiteral("Using the previous file's classes (%1). Proposed "
                           "for this file: %2.")
                .arg(ClassesDescription(previous_), ClassesDescription(proposed_)));
        previousButton_->setText(QStringLiteral("Use the proposed classes"));
    } else {
        previousNote_->setText(
            QStringLiteral("Proposed for this file: %1. The previous file's "
                           "classes fit it too: %2.")
                .arg(ClassesDescription(proposed_), ClassesDescription(previous_)));
        previousButton_->setText(QStringLiteral("Use the previous file's classes"));
    }
}

void GeneralSettingsDialog::UsePreviousClasses(bool use) {
    usingPrevious_ = use;
    const GeneralSettings& from = use ? previous_ : proposed_;
    // The co-ordinate type first: the range and the classes' unit follow it.
    draft_.CoordKind = from.CoordKind == 2 ? 2 : 1;
    planarBox_->setChecked(draft_.CoordKind == 1);
    geographicBox_->setChecked(draft_.CoordKind == 2);
    ShowDistanceRange();
    draft_.ClassCount = from.ClassCount;
    draft_.ClassSize = from.ClassSize;
    draft_.Scheme = from.Scheme;
    {
        // One preview for the whole change, not one per field.
        const QSignalBlocker block2(classCountBox_);
        const QSignalBlocker block3(classSizeBox_);
        classCountBox_->setText(NumberBoxText(draft_.ClassCount));
        classSizeBox_->setText(NumberBoxText(draft_.ClassSize));
    }
    LoadScheme();
    ShowPreviousOffer();
    SchemeFieldsEdited();
}

void GeneralSettingsDialog::FillLists() {
    // Refilling is not a pick: the lists' selection signals stay quiet.
    const QSignalBlocker block1(selectedList_);
    const QSignalBlocker block2(notSelectedList_);
    selectedList_->clear();
    notSelectedList_->clear();
    const DataSetFields& data = workspace_.Data;
    const int count = EntryCount(data, draftSelected_);
    for (int index = 0; index < count; ++index) {
        const int number = index + 1;
        auto* item =
            new QListWidgetItem(QStringLiteral("%1  %2").arg(number).arg(EntryName(data, index)));
        item->setData(kEntryNumberRole, number);
        (draftSelected_[index] == 1 ? selectedList_ : notSelectedList_)->addItem(item);
    }
}

void GeneralSettingsDialog::ShowDistanceRange() {
    const DataSetFields& data = workspace_.Data;
    const DistanceRangeResult range =
        UsesMatrix() ? DistanceRange(DraftDistances())
                     : main_.DistanceRanges().RangeOf(data.PosX, data.PosY, draft_.CoordKind);
    minimumDistanceBox_->setText(PatternBoxText(range.low, 2));
    maximumDistanceBox_->setText(PatternBoxText(range.high, 2));
    lastMaximum_ = range.high;
    geographicNotice_->setVisible(!UsesMatrix() && IsPlanar(draft_.CoordKind) &&
                                  PositionsLookGeographic(data.PosX, data.PosY));
}

void GeneralSettingsDialog::ShowConfidenceInterval() {
    confidenceBox_->setText(NumberBoxText(100 - draft_.AlphaPct));
}

void GeneralSettingsDialog::OnCheck1Clicked(bool ticked) {
    // Clearing a ticked box changes nothing: both boxes may then be clear
    // while the co-ordinate type keeps its value.
    if (!ticked || draft_.CoordKind != 2)
        return;
    draft_.CoordKind = 1;
    geographicBox_->setChecked(false);
    RecalculateAfterDistanceSwitch();
}

void GeneralSettingsDialog::OnCheck3Clicked(bool ticked) {
    if (!ticked || draft_.CoordKind != 1)
        return;
    draft_.CoordKind = 2;
    planarBox_->setChecked(false);
    RecalculateAfterDistanceSwitch();
}

void GeneralSettingsDialog::RecalculateAfterDistanceSwitch() {
    ShowDistanceRange();
    // The old class size was in the other unit: it is always proposed anew.
    // The other fields keep what the user typed.
    draft_.ClassSize = DefaultClassSize(lastMaximum_);
    classSizeBox_->setText(NumberBoxText(draft_.ClassSize));
    SchemeFieldsEdited();
}

void GeneralSettingsDialog::OnCheck2Toggled(bool ticked) {
    draft_.NoPermutation = ticked ? 1 : 0;
    if (ticked) {
        // Switching the test back on restores the count this cleared.
        clearedPermutations_ = permutationsBox_->text();
        permutationsBox_->setText(QStringLiteral("0"));
    } else {
        const bool restorable =
            !clearedPermutations_.isEmpty() &&
            ParseNumberText(clearedPermutations_, NumberKind::Whole).value_or(0) > 0;
        permutationsBox_->setText(restorable ? clearedPermutations_
                                             : NumberBoxText(kPermutationsProposedAgain));
    }
    permutationsBox_->setEnabled(!ticked);
}

void GeneralSettingsDialog::OnListPicked(QListWidgetItem* item, int GeneralSettings::*pick) {
    // The entry's own number, whatever its name begins with (6PGD). The pick
    // is remembered in the Workspace too: it survives the dialog.
    if (item == nullptr)
        return;
    const int number = item->data(kEntryNumberRole).toInt();
    draft_.*pick = number;
    workspace_.Settings.*pick = number;
}

void GeneralSettingsDialog::MoveEntries(QListWidget* from, int pick, int selected) {
    // The selected entries; without a selection, the entry last picked.
    std::vector<int> numbers;
    for (const QListWidgetItem* item : from->selectedItems())
        numbers.push_back(item->data(kEntryNumberRole).toInt());
    if (numbers.empty())
        numbers.push_back(pick);
    const int count = EntryCount(workspace_.Data, draftSelected_);
    for (const int number : numbers) {
        if (number >= 1 && number <= count)
            draftSelected_[number - 1] = selected;
    }
    FillLists();
    // The moved entries stay selected in their new list, ready to go back.
    QListWidget* to = from == selectedList_ ? notSelectedList_ : selectedList_;
    const QSignalBlocker block(to);
    for (int row = 0; row < to->count(); ++row) {
        QListWidgetItem* item = to->item(row);
        const int number = item->data(kEntryNumberRole).toInt();
        item->setSelected(std::find(numbers.begin(), numbers.end(), number) != numbers.end());
    }
}

void GeneralSettingsDialog::ReadInferenceBoxes() {
    InferenceSettings& inference = draft_.Inference;
    inference.MarkedCorrection = static_cast<Correction>(correction_->currentData().toInt());
    inference.MantelTest = mantel_->isChecked();
    inference.MantelLogDistance = mantel_->isChecked() && mantelLog_->isChecked();
    inference.JackknifeOverLoci = jackknife_->isChecked();
}

bool GeneralSettingsDialog::ReadNumberFields() {
    // In the order of the dialog: the first field that does not hold a
    // number is the one named and focused.
    const std::optional<double> permutations =
        ReadNumberField(permutationsBox_, kPermutationsLabel, NumberKind::Whole);
    if (!permutations)
        return false;
    const std::optional<double> confidence =
        ReadNumberField(confidenceBox_, kConfidenceLabel, NumberKind::Decimal);
    if (!confidence)
        return false;
    // The class count is not used by given limits, the class size only by
    // equal width: a disabled field is not read.
    const ClassSchemeKind kind = static_cast<ClassSchemeKind>(scheme_->currentData().toInt());
    std::optional<double> classCount = draft_.ClassCount;
    if (kind != ClassSchemeKind::Limits)
        classCount = ReadNumberField(classCountBox_, kClassCountLabel, NumberKind::Whole);
    if (!classCount)
        return false;
    std::optional<double> classSize = draft_.ClassSize;
    if (kind == ClassSchemeKind::Width)
        classSize = ReadNumberField(classSizeBox_, kClassSizeLabel, NumberKind::Decimal);
    if (!classSize)
        return false;
    if (!ReadSchemeFieldsAtOk())
        return false;
    draft_.PermutationCount = draft_.NoPermutation == 1 ? 0 : *permutations;
    draft_.AlphaPct = 100 - *confidence;
    draft_.ClassCount = *classCount;
    draft_.ClassSize = *classSize;
    return true;
}

void GeneralSettingsDialog::LoadScheme() {
    const ClassScheme& scheme = draft_.Scheme;
    const auto* found = std::find(std::begin(kSchemes), std::end(kSchemes), scheme.Kind);
    scheme_->setCurrentIndex(static_cast<int>(found - std::begin(kSchemes)));
    limits_->setText(LimitsText(scheme.Limits));
    cap_->setText(CapText(scheme));
    widthBoundary_ = scheme.Kind == ClassSchemeKind::Width ? scheme.Boundary : BoundaryRule::Strict;
    OnSchemeChanged();
}

void GeneralSettingsDialog::ConnectSchemeFields() {
    for (QLineEdit* field : {classCountBox_, classSizeBox_, limits_, cap_})
        connect(field, &QLineEdit::textChanged, this, &GeneralSettingsDialog::SchemeFieldsEdited);
    connect(scheme_, &QComboBox::currentIndexChanged, this, [this] {
        OnSchemeChanged();
        SchemeFieldsEdited();
    });
    connect(boundary_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (boundary_->isEnabled())
            widthBoundary_ = index == 1 ? BoundaryRule::Upper : BoundaryRule::Strict;
        SchemeFieldsEdited();
    });
    // Small data sets are counted as the fields change.
    preview_->showButton()->setVisible(workspace_.Data.SampleCount >= kCountInBackgroundFrom);
    connect(preview_->showButton(), &QPushButton::clicked, this,
            &GeneralSettingsDialog::ShowProposedClasses);
}

void GeneralSettingsDialog::OnSchemeChanged() {
    const ClassSchemeKind kind = static_cast<ClassSchemeKind>(scheme_->currentData().toInt());
    const bool width = kind == ClassSchemeKind::Width;
    classCountBox_->setEnabled(kind != ClassSchemeKind::Limits);
    classSizeBox_->setEnabled(width);
    limits_->setEnabled(kind == ClassSchemeKind::Limits);
    // Equal count and given limits always use the upper rule; equal width
    // gets back the rule chosen for it.
    const QSignalBlocker block(boundary_);
    boundary_->setCurrentIndex(BoundaryIndex(width ? widthBoundary_ : BoundaryRule::Upper));
    boundary_->setEnabled(width);
}

GeneralSettingsDialog::SchemeFieldsReading GeneralSettingsDialog::ReadSchemeFields() const {
    SchemeFieldsReading reading;
    ClassScheme& scheme = reading.scheme;
    scheme.Kind = static_cast<ClassSchemeKind>(scheme_->currentData().toInt());
    scheme.Boundary = boundary_->currentIndex() == 1 ? BoundaryRule::Upper : BoundaryRule::Strict;
    if (scheme.Kind == ClassSchemeKind::Limits) {
        LimitsReading limits = ReadLimitsText(limits_->text());
        if (!limits.problem.isEmpty()) {
            reading.field = limits_;
            reading.problem = limits.problem;
            return reading;
        }
        scheme.Limits = std::move(limits.limits);
    }
    const CapReading cap = ReadCapText(cap_->text());
    if (!cap.problem.isEmpty()) {
        reading.field = cap_;
        reading.problem = cap.problem;
        return reading;
    }
    scheme.MaxDistance = cap.value;
    scheme.MaxDistanceIsFraction = cap.fraction;
    return reading;
}

bool GeneralSettingsDialog::ReadSchemeFieldsAtOk() {
    SchemeFieldsReading reading = ReadSchemeFields();
    if (reading.field != nullptr) {
        RefuseField(reading.field, reading.problem);
        return false;
    }
    draft_.Scheme = std::move(reading.scheme);
    return true;
}

std::optional<GeneralSettings> GeneralSettingsDialog::SettingsOfFields(QString& problem) const {
    GeneralSettings settings = draft_;
    SchemeFieldsReading reading = ReadSchemeFields();
    const ClassSchemeKind kind = reading.scheme.Kind;
    const auto read = [&](QLineEdit* field, const QString& label, NumberKind number, double& into) {
        if (!field->isEnabled())
            return true;
        const std::optional<double> value = ParseNumberText(field->text(), number);
        if (!value) {
            problem = QStringLiteral("The field \"%1\" does not hold a number.").arg(label);
            return false;
        }
        into = *value;
        return true;
    };
    if (kind != ClassSchemeKind::Limits &&
        !read(classCountBox_, kClassCountLabel, NumberKind::Whole, settings.ClassCount))
        return std::nullopt;
    if (kind == ClassSchemeKind::Width &&
        !read(classSizeBox_, kClassSizeLabel, NumberKind::Decimal, settings.ClassSize))
        return std::nullopt;
    if (reading.field != nullptr) {
        problem = reading.problem;
        return std::nullopt;
    }
    settings.Scheme = std::move(reading.scheme);
    // Only the classes matter here: the permutation fields are read at OK.
    GeneralSettings classesOnly = settings;
    classesOnly.NoPermutation = 1;
    std::string error = CheckDataSetForRun(workspace_.Data);
    if (error.empty())
        error = ValidateGeneralSettings(classesOnly);
    if (!error.empty()) {
        problem = CoreText(error);
        return std::nullopt;
    }
    return settings;
}

void GeneralSettingsDialog::SchemeFieldsEdited() {
    // Counting tens of millions of pairs at every keystroke would stall
    // typing: large data sets are counted on request.
    if (workspace_.Data.SampleCount < kCountInBackgroundFrom) {
        ShowProposedClasses();
        return;
    }
    ++previewRequest_; // a count under way no longer answers the fields
    preview_->ShowNote(QStringLiteral("Press \"Show classes\" to count the pairs of each class."));
}

void GeneralSettingsDialog::ShowProposedClasses() {
    QString problem;
    const std::optional<GeneralSettings> settings = SettingsOfFields(problem);
    if (!settings) {
        preview_->ShowNote(problem);
        return;
    }
    if (workspace_.Data.SampleCount < kCountInBackgroundFrom) {
        preview_->ShowLayout(
            ResolveClassLayout(DraftDistances(), *settings, true, 0, std::atomic<bool>{}));
        return;
    }
    // Tens of millions of pairs: counted on other threads from copies, as at
    // OK. An edit or a newer request makes the answer stale; it is dropped.
    const int request = ++previewRequest_;
    preview_->ShowNote(QStringLiteral("Counting pairs ..."));
    if (!cancelPreview_)
        cancelPreview_ = std::make_shared<std::atomic<bool>>(false);
    auto cancel = cancelPreview_;
    auto data = std::make_shared<DataSetFields>();
    data->PosX = workspace_.Data.PosX;
    data->PosY = workspace_.Data.PosY;
    data->UserDistances = UsesMatrix() ? matrix_ : nullptr;
    QPointer<GeneralSettingsDialog> dialog(this);
    std::thread([dialog, cancel, data, settings = *settings, request] {
        auto layout = std::make_shared<ClassLayout>(ResolveClassLayout(
            PairDistances::Of(*data, settings.CoordKind), settings, true, 0, *cancel));
        QMetaObject::invokeMethod(
            qApp,
            [dialog, cancel, layout, request] {
                if (dialog && !cancel->load() && dialog->previewRequest_ == request)
                    dialog->preview_->ShowLayout(*layout);
            },
            Qt::QueuedConnection);
    }).detach();
}

bool GeneralSettingsDialog::UsesMatrix() const {
    return useMatrix_ && matrix_ != nullptr;
}

PairDistances GeneralSettingsDialog::DraftDistances() const {
    if (UsesMatrix())
        return PairDistances(*matrix_);
    const DataSetFields& data = workspace_.Data;
    return PairDistances(data.PosX, data.PosY, draft_.CoordKind);
}

bool GeneralSettingsDialog::ChooseMatrixFile() {
    const QString fileName = ChooseOpenFileName(this);
    if (fileName.isEmpty())
        return false;
    const DataSetFields& data = workspace_.Data;
    // Thousands of samples take a few seconds to read.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        matrix_ = std::make_shared<const DistanceMatrix>(ReadDistanceMatrix(
            CorePath(fileName), MatrixSampleNames(data.Origin.SampleNames, data.SampleCount)));
    } catch (const InputError& error) {
        QApplication::restoreOverrideCursor();
        ShowMessage(CoreText(error.what()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    ShowMatrixName(
        matrixName_,
        QStringLiteral("%1 (%2 samples)").arg(QFileInfo(fileName).fileName()).arg(matrix_->size()));
    return true;
}

void GeneralSettingsDialog::OnMatrixChosen() {
    // The first choice asks for the file; a cancelled or refused file
    // leaves the distances from the positions.
    if (matrix_ == nullptr && !ChooseMatrixFile()) {
        positionsRadio_->setChecked(true);
        return;
    }
    matrixRadio_->setChecked(true);
    if (useMatrix_)
        return;
    useMatrix_ = true;
    RecalculateAfterDistanceSwitch();
}

void GeneralSettingsDialog::OnPositionsChosen() {
    if (!useMatrix_)
        return;
    useMatrix_ = false;
    RecalculateAfterDistanceSwitch();
}

bool GeneralSettingsDialog::PositionsFitCoordinateType() {
    if (IsPlanar(draft_.CoordKind))
        return true;
    const DataSetFields& data = workspace_.Data;
    const std::optional<std::size_t> outside = FirstOutsideGeographicRange(data.PosX, data.PosY);
    if (!outside)
        return true;
    ShowMessage(QStringLiteral("Sample %1 lies at x = %2, y = %3, which is not a longitude "
                               "(-180 to 180) and latitude (-90 to 90) in decimal degrees. "
                               "Tick \"X- and Y position in m or km\" for these co-ordinates.")
                    .arg(*outside + 1)
                    .arg(NumberBoxText(data.PosX[*outside]), NumberBoxText(data.PosY[*outside])));
    geographicBox_->setFocus(Qt::OtherFocusReason);
    return false;
}

GeneralSettingsDialog::~GeneralSettingsDialog() {
    if (cancelCounting_)
        *cancelCounting_ = true;
    if (cancelPreview_)
        *cancelPreview_ = true;
}

void GeneralSettingsDialog::SetCounting(bool counting) {
    counting_ = counting;
    progress_->setVisible(counting);
    // The settings the count started from stay as they are until it ends.
    for (QWidget* input : findChildren<QGroupBox*>())
        input->setEnabled(!counting);
    selectedList_->setEnabled(!counting);
    notSelectedList_->setEnabled(!counting);
    okButton_->setEnabled(!counting && !main_.run().IsRunning());
}

void GeneralSettingsDialog::OnOk() {
    if (counting_ || !ReadNumberFields() || !PositionsFitCoordinateType())
        return;
    ReadInferenceBoxes();
    if (workspace_.Data.SampleCount < kCountInBackgroundFrom) {
        PreparedSettings prepared =
            PrepareGeneralSettings(DraftDistances(), draft_, 0, std::atomic<bool>{});
        FinishOk(prepared);
        return;
    }
    // Tens of millions of pairs: counted on other threads from copies, so
    // the window stays responsive; the result comes back as an event.
    SetCounting(true);
    cancelCounting_ = std::make_shared<std::atomic<bool>>(false);
    auto cancel = cancelCounting_;
    auto data = std::make_shared<DataSetFields>();
    data->PosX = workspace_.Data.PosX;
    data->PosY = workspace_.Data.PosY;
    data->UserDistances = UsesMatrix() ? matrix_ : nullptr;
    const GeneralSettings settings = draft_;
    QPointer<GeneralSettingsDialog> dialog(this);
    std::thread([dialog, cancel, data, settings] {
        auto prepared = std::make_shared<PreparedSettings>(PrepareGeneralSettings(
            PairDistances::Of(*data, settings.CoordKind), settings, 0, *cancel));
        QMetaObject::invokeMethod(
            qApp,
            [dialog, cancel, prepared] {
                if (dialog && !cancel->load())
                    dialog->FinishOk(*prepared);
            },
            Qt::QueuedConnection);
    }).detach();
}

void GeneralSettingsDialog::FinishOk(PreparedSettings& prepared) {
    if (counting_)
        SetCounting(false);
    cancelCounting_.reset();
    // The data set's own fault comes first: without a pair the proposed
    // class size is 0 as well, which is not what the user must fix.
    std::string error = CheckDataSetForRun(workspace_.Data);
    if (error.empty())
        error = prepared.error;
    if (!error.empty()) {
        ShowMessage(CoreText(error));
        return;
    }
    // The draft goes in with its classes: settings, selection and limits
    // change together or not at all.
    workspace_.Settings = draft_;
    workspace_.Data.LocusSelected = draftSelected_;
    workspace_.Data.UserDistances = UsesMatrix() ? matrix_ : nullptr;
    const SettingsConfirmation confirmation = ApplyGeneralSettings(workspace_, std::move(prepared));
    for (std::size_t i = 0; i < confirmation.warnings.size(); ++i) {
        QString text = CoreText(confirmation.warnings[i]);
        if (i < confirmation.details.size() && !confirmation.details[i].empty())
            text += QLatin1Char('\n') + CoreText(confirmation.details[i]);
        ShowMessage(text);
    }
    main_.SettingsConfirmed();
    QDialog::accept();
    main_.BringToFront();
}

void GeneralSettingsDialog::reject() {
    QDialog::reject();
    main_.BringToFront();
}

} // namespace tolmara::ui
