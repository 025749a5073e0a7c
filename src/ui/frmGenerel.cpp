/*
 * Dialog that edits the workspace's general settings and its locus or trait selection in place.
 * Every box, tick and move writes straight into workspace_.Settings or workspace_.Data as it
 * happens, and closing without OK keeps those writes. OK prepares the settings from the sample
 * positions with PrepareGeneralSettings, on the spot for small data sets or on a detached thread
 * for large ones. FinishOk then applies them, shows any error or warnings and closes. The
 * constructor builds the controls before Load fills them, and the signals connected while building
 * already fire during Load.
 */
#include "ui/frmGenerel.h"

#include "analyses/RunSettings.h"
#include "spatial/DistanceClasses.h"
#include "spatial/SettingsConfirmation.h"
#include "ui/LeadingNumber.h"
#include "ui/Messages.h"
#include "ui/UserFormat.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace tolmara::ui {

namespace {

// Each list item keeps its 1-based entry number here, so a pick never has to be read back from the
// label.
constexpr int kEntryNumberRole = Qt::UserRole;

// Switching the co-ordinate type, or the permutation test back on, proposes
// 500 permutations rather than the default of a fresh dialog: kept exactly
// as users know the dialog.
constexpr int kPermutationsProposedAgain = 500;

// Quantitative traits and bands are listed by their trait names, loci by
// their locus names.
bool ListsTraits(const DataSetFields& data) {
    return data.DataKind == SampleDataKind::Kontinuierlich || data.DataKind == SampleDataKind::RAPD;
}

int EntryCount(const DataSetFields& data) {
    const int count = ListsTraits(data) ? data.TraitCount : data.LocusCount;
    // Capped at the number of selection flags, so FillLists and MovePick never index LocusSelected
    // past its end: 5 loci with 4 flags list 4 entries.
    return std::min(count, static_cast<int>(data.LocusSelected.size()));
}

QString EntryName(const DataSetFields& data, int index) {
    const std::vector<std::string>& names = ListsTraits(data) ? data.TraitNames : data.LocusNames;
    // A missing name gives an empty label after the number.
    return index < static_cast<int>(names.size()) ? CoreText(names[index]) : QString();
}

QLineEdit* AddNumberBox(QFormLayout* form, const QString& label, const char* name) {
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    form->addRow(label, box);
    return box;
}

} // namespace

// workspace_ refers to the main window's workspace, not a copy.
frmGenerel::frmGenerel(frmStart& main) : QDialog(&main), main_(main), workspace_(main.workspace()) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("General Settings"));
    BuildControls();
    Load();
}

void frmGenerel::BuildControls() {
    auto* coordinates = new QGroupBox(QStringLiteral("Type of co-ordinates"));
    check1_ = new QCheckBox(QStringLiteral("X- and Y position in m or km"));
    check1_->setObjectName(QStringLiteral("Check1"));
    check3_ = new QCheckBox(QStringLiteral("Longitude and Latitude (decimal degrees)"));
    check3_->setObjectName(QStringLiteral("Check3"));
    auto* coordinateLayout = new QVBoxLayout(coordinates);
    coordinateLayout->addWidget(check1_);
    coordinateLayout->addWidget(check3_);

    auto* selectedFrame = new QGroupBox(QStringLiteral("Selected loci / traits"));
    list1_ = new QListWidget;
    list1_->setObjectName(QStringLiteral("List1"));
    (new QVBoxLayout(selectedFrame))->addWidget(list1_);
    auto* notSelectedFrame = new QGroupBox(QStringLiteral("Not selected loci / traits"));
    list2_ = new QListWidget;
    list2_->setObjectName(QStringLiteral("List2"));
    (new QVBoxLayout(notSelectedFrame))->addWidget(list2_);
    command3_ = new QPushButton(QStringLiteral(">"));
    command3_->setObjectName(QStringLiteral("Command3"));
    command4_ = new QPushButton(QStringLiteral("<"));
    command4_->setObjectName(QStringLiteral("Command4"));
    auto* moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    moveButtons->addWidget(command3_);
    moveButtons->addWidget(command4_);
    moveButtons->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(selectedFrame, 1);
    lists->addLayout(moveButtons);
    lists->addWidget(notSelectedFrame, 1);

    auto* permutation = new QGroupBox(QStringLiteral("Permutation test"));
    auto* permutationForm = new QFormLayout(permutation);
    check2_ = new QCheckBox(QStringLiteral("No permutation test!!"));
    check2_->setObjectName(QStringLiteral("Check2"));
    permutationForm->addRow(check2_);
    text1_ = AddNumberBox(permutationForm, QStringLiteral("No. of permutations"), "Text1");
    text4_ = AddNumberBox(permutationForm, QStringLiteral("Confidence interval [%]"), "Text4");

    auto* classes = new QGroupBox(QStringLiteral("Spatial distance classes"));
    auto* classForm = new QFormLayout(classes);
    text2_ = AddNumberBox(classForm, QStringLiteral("No. of distance classes"), "Text2");
    text3_ = AddNumberBox(classForm, QStringLiteral("Size of distance classes"), "Text3");

    auto* range = new QGroupBox(QStringLiteral("Spatial distances between samples"));
    auto* rangeForm = new QFormLayout(range);
    text6_ = AddNumberBox(rangeForm, QStringLiteral("Minimum of distance"), "Text6");
    text7_ = AddNumberBox(rangeForm, QStringLiteral("Maximum of distance"), "Text7");
    text6_->setReadOnly(true);
    text7_->setReadOnly(true);

    command2_ = new QPushButton(QStringLiteral("OK"));
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(coordinates, 0, 0, 1, 2);
    grid->addLayout(lists, 1, 0, 1, 2);
    grid->addWidget(permutation, 2, 0);
    grid->addWidget(classes, 2, 1);
    grid->addWidget(range, 3, 0);
    auto* okRow = new QHBoxLayout;
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("CountingProgress"));
    progress_->setRange(0, 0); // busy: the passes report no share done
    progress_->setFormat(QStringLiteral("Counting pairs ..."));
    progress_->setTextVisible(true);
    progress_->hide();
    okRow->addWidget(progress_, 1);
    okRow->addStretch();
    okRow->addWidget(command2_);
    grid->addLayout(okRow, 3, 1, Qt::AlignBottom);
    grid->setRowStretch(1, 1);
    resize(640, 520);

    // These use clicked, not toggled: the setChecked calls in Load and in these handlers emit no
    // clicked, so the two boxes never set each other off.
    connect(check1_, &QCheckBox::clicked, this, &frmGenerel::OnCheck1Clicked);
    connect(check3_, &QCheckBox::clicked, this, &frmGenerel::OnCheck3Clicked);
    // toggled does fire on setChecked, so Load ticking this box runs OnCheck2Toggled too.
    connect(check2_, &QCheckBox::toggled, this, &frmGenerel::OnCheck2Toggled);
    // Each change of the text, typed or set by Load, writes its LeadingNumber into the settings;
    // OK reads the settings, not the box.
    connect(text1_, &QLineEdit::textChanged, this, [this](const QString& text) {
        workspace_.Settings.PermutationCount = LeadingNumber(text);
    });
    connect(text2_, &QLineEdit::textChanged, this,
            [this](const QString& text) { workspace_.Settings.ClassCount = LeadingNumber(text); });
    connect(text3_, &QLineEdit::textChanged, this, [this](const QString& text) {
        workspace_.Settings.ClassSize = LeadingNumberWithComma(text);
    });
    connect(text4_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The box shows the confidence level and the settings keep its complement: typing 95
        // stores AlphaPct 5.
        workspace_.Settings.AlphaPct = 100 - LeadingNumberWithComma(text);
    });
    connect(list1_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        OnListPicked(item, workspace_.Settings.SelectedPick);
    });
    connect(list2_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        OnListPicked(item, workspace_.Settings.NotSelectedPick);
    });
    // itemClicked also records a click on the item that is already current, which emits no
    // currentItemChanged.
    connect(list1_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        OnListPicked(item, workspace_.Settings.SelectedPick);
    });
    connect(list2_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        OnListPicked(item, workspace_.Settings.NotSelectedPick);
    });
    // ">" sets the flag of the picked selected entry to 0, and "<" sets the flag of the picked
    // unselected entry to 1; the pick stays in the settings afterwards.
    connect(command3_, &QPushButton::clicked, this,
            [this] { MovePick(workspace_.Settings.SelectedPick, 0); });
    connect(command4_, &QPushButton::clicked, this,
            [this] { MovePick(workspace_.Settings.NotSelectedPick, 1); });
    connect(command2_, &QPushButton::clicked, this, &frmGenerel::OnOk);

    // Confirming is refused while an analysis runs: its outcome sets the class
    // limits of the settings it was started with.
    AnalysisRun& run = main_.run();
    command2_->setEnabled(!run.IsRunning());
    // While counting, OK stays off even when the run ends.
    connect(&run, &AnalysisRun::RunningChanged, command2_,
            [this](bool running) { command2_->setEnabled(!running && !counting_); });
}

void frmGenerel::Load() {
    GeneralSettings& settings = workspace_.Settings;
    // Any stored type other than 2, such as an unset 0, is treated and saved as 1.
    if (settings.CoordKind == 2) {
        check1_->setChecked(false);
        check3_->setChecked(true);
    } else {
        settings.CoordKind = 1;
        check1_->setChecked(true);
        check3_->setChecked(false);
    }
    FillLists();
    // The range comes first: it sets lastMaximum_, which DefaultClassSize reads below.
    ShowDistanceRange();

    // Zero means unset here, so a stored 0 is replaced by the default.
    if (settings.PermutationCount == 0)
        settings.PermutationCount = kDefaultPermutations;
    text1_->setText(NumberBoxText(settings.PermutationCount));
    if (settings.ClassCount == 0)
        settings.ClassCount = kDefaultClassCount;
    text2_->setText(NumberBoxText(settings.ClassCount));
    if (settings.ClassSize == 0)
        settings.ClassSize = DefaultClassSize(lastMaximum_);
    text3_->setText(NumberBoxText(settings.ClassSize));
    if (settings.AlphaPct == 0)
        settings.AlphaPct = 100 - kDefaultConfidencePct;
    ShowConfidenceInterval();
    // The box starts clear, so this emits toggled and OnCheck2Toggled sets the permutation count
    // to 0.
    if (settings.NoPermutation == 1)
        check2_->setChecked(true);
}

void frmGenerel::FillLists() {
    // Refilling is not a pick: the lists' selection signals stay quiet.
    const QSignalBlocker block1(list1_);
    const QSignalBlocker block2(list2_);
    list1_->clear();
    list2_->clear();
    const DataSetFields& data = workspace_.Data;
    const int count = EntryCount(data);
    for (int index = 0; index < count; ++index) {
        // Labels show the 1-based number, two spaces and the name. A flag of 1 files the entry
        // under selected, and any other value under not selected.
        const int number = index + 1;
        auto* item =
            new QListWidgetItem(QStringLiteral("%1  %2").arg(number).arg(EntryName(data, index)));
        item->setData(kEntryNumberRole, number);
        (data.LocusSelected[index] == 1 ? list1_ : list2_)->addItem(item);
    }
}

void frmGenerel::ShowDistanceRange() {
    const DataSetFields& data = workspace_.Data;
    const DistanceRangeResult range =
        DistanceRange(data.PosX, data.PosY, workspace_.Settings.CoordKind);
    text6_->setText(PatternBoxText(range.low, 2));
    text7_->setText(PatternBoxText(range.high, 2));
    // Kept so DefaultClassSize can be given the largest distance in Load and after a co-ordinate
    // switch.
    lastMaximum_ = range.high;
}

void frmGenerel::ShowConfidenceInterval() {
    // AlphaPct 5 shows as 95.
    text4_->setText(NumberBoxText(100 - workspace_.Settings.AlphaPct));
}

void frmGenerel::OnCheck1Clicked(bool ticked) {
    // Clearing a ticked box changes nothing: both boxes may then be clear
    // while the co-ordinate type keeps its value.
    if (!ticked || workspace_.Settings.CoordKind != 2)
        return;
    workspace_.Settings.CoordKind = 1;
    // setChecked emits no clicked, so OnCheck3Clicked does not run in turn.
    check3_->setChecked(false);
    RecalculateAfterCoordinateSwitch();
}

void frmGenerel::OnCheck3Clicked(bool ticked) {
    if (!ticked || workspace_.Settings.CoordKind != 1)
        return;
    workspace_.Settings.CoordKind = 2;
    check1_->setChecked(false);
    RecalculateAfterCoordinateSwitch();
}

void frmGenerel::RecalculateAfterCoordinateSwitch() {
    GeneralSettings& settings = workspace_.Settings;
    ShowDistanceRange();
    // A zero count, as after the no-permutation tick, is proposed again as 500, unlike Load's
    // default.
    if (settings.PermutationCount == 0)
        settings.PermutationCount = kPermutationsProposedAgain;
    text1_->setText(NumberBoxText(settings.PermutationCount));
    if (settings.ClassCount == 0)
        settings.ClassCount = kDefaultClassCount;
    text2_->setText(NumberBoxText(settings.ClassCount));
    // The old class size was in the other unit: it is always proposed anew.
    settings.ClassSize = DefaultClassSize(lastMaximum_);
    text3_->setText(NumberBoxText(settings.ClassSize));
    if (settings.AlphaPct == 0)
        settings.AlphaPct = 100 - kDefaultConfidencePct;
    ShowConfidenceInterval();
    // The box is already ticked, so setChecked emits no toggled, and the count just proposed must
    // be zeroed here.
    if (settings.NoPermutation == 1) {
        check2_->setChecked(true);
        settings.PermutationCount = 0;
        text1_->setText(QStringLiteral("0"));
    }
}

void frmGenerel::OnCheck2Toggled(bool ticked) {
    GeneralSettings& settings = workspace_.Settings;
    settings.NoPermutation = ticked ? 1 : 0;
    // Unticking always proposes 500, whatever count was entered before the tick.
    settings.PermutationCount = ticked ? 0 : kPermutationsProposedAgain;
    text1_->setText(NumberBoxText(settings.PermutationCount));
}

void frmGenerel::OnListPicked(QListWidgetItem* item, int& pick) {
    // The entry's own number, whatever its name begins with (6PGD).
    if (item != nullptr)
        pick = item->data(kEntryNumberRole).toInt();
}

void frmGenerel::MovePick(int pick, int selected) {
    DataSetFields& data = workspace_.Data;
    // A pick of 0, or one beyond the list, changes no flag, but the lists are still refilled.
    if (pick >= 1 && pick <= EntryCount(data))
        data.LocusSelected[pick - 1] = selected;
    FillLists();
}

frmGenerel::~frmGenerel() {
    // A counting thread may still be running on its own copies; the flag makes its queued result
    // drop instead of reaching a dialog that is gone.
    if (cancelCounting_)
        *cancelCounting_ = true;
}

// Disables every group box with everything inside it, the two lists and OK; OK comes back only if
// no analysis is running.
void frmGenerel::SetCounting(bool counting) {
    counting_ = counting;
    progress_->setVisible(counting);
    // The settings the count started from stay as they are until it ends.
    for (QWidget* input : findChildren<QGroupBox*>())
        input->setEnabled(!counting);
    list1_->setEnabled(!counting);
    list2_->setEnabled(!counting);
    command2_->setEnabled(!counting && !main_.run().IsRunning());
}

void frmGenerel::OnOk() {
    // A second OK while counting is ignored.
    if (counting_)
        return;
    if (workspace_.Data.SampleCount < kCountInBackgroundFrom) {
        // Small data sets are prepared at once; the temporary flag is never set, so this count
        // cannot be cancelled.
        PreparedSettings prepared =
            PrepareGeneralSettings(workspace_.Data.PosX, workspace_.Data.PosY, workspace_.Settings,
                                   0, std::atomic<bool>{});
        FinishOk(prepared);
        return;
    }
    // Tens of millions of pairs: counted on other threads from copies, so
    // the window stays responsive; the result comes back as an event.
    SetCounting(true);
    // Each count gets a fresh flag, shared with the thread; the destructor sets it.
    cancelCounting_ = std::make_shared<std::atomic<bool>>(false);
    auto cancel = cancelCounting_;
    // The thread reads only these copies, never the workspace.
    auto posX = std::make_shared<const std::vector<double>>(workspace_.Data.PosX);
    auto posY = std::make_shared<const std::vector<double>>(workspace_.Data.PosY);
    const GeneralSettings settings = workspace_.Settings;
    // The guarded pointer becomes null if the dialog is deleted before the result arrives.
    QPointer<frmGenerel> dialog(this);
    std::thread([dialog, cancel, posX, posY, settings] {
        auto prepared = std::make_shared<PreparedSettings>(
            PrepareGeneralSettings(*posX, *posY, settings, 0, *cancel));
        // Queued on qApp, the finishing lambda runs on the GUI thread, where the dialog and the
        // workspace may be touched.
        QMetaObject::invokeMethod(
            qApp,
            [dialog, cancel, prepared] {
                if (dialog && !cancel->load())
                    dialog->FinishOk(*prepared);
            },
            Qt::QueuedConnection);
    }).detach();
}

void frmGenerel::FinishOk(PreparedSettings& prepared) {
    // The controls come back before applying, so the dialog is usable again if an error keeps it
    // open.
    if (counting_)
        SetCounting(false);
    cancelCounting_.reset();
    const SettingsConfirmation confirmation = ApplyGeneralSettings(workspace_, std::move(prepared));
    // On an error the dialog stays open with the settings as entered, and the menus are not
    // refreshed.
    if (!confirmation.error.empty()) {
        ShowMessage(CoreText(confirmation.error));
        return;
    }
    for (const std::string& warning : confirmation.warnings)
        ShowMessage(CoreText(warning));
    main_.RefreshMenus();
    // Reached only without an error, after every warning has been shown.
    close();
    main_.BringToFront();
}

} // namespace tolmara::ui
