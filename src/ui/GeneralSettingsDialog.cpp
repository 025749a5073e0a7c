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

constexpr int kEntryNumberRole = Qt::UserRole;

// The count shown when the permutation test is switched back on and no count
// was cleared by switching it off: kept exactly as users know the dialog.
constexpr int kPermutationsProposedAgain = 500;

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
