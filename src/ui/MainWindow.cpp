#include "ui/MainWindow.h"

#include "analyses/MeasureCatalog.h"
#include "analyses/ProposedSettings.h"
#include "analyses/RunDriver.h"
#include "analyses/RunSettings.h"
#include "analyses/RunTime.h"
#include "base/WorkerPool.h"
#include "input/InputError.h"
#include "input/Loaders.h"
#include "output/FileOutput.h"
#include "output/ResultsText.h"
#include "ui/AboutWindow.h"
#include "ui/BandAnalysisDialog.h"
#include "ui/DataKindChoice.h"
#include "ui/EditorLauncher.h"
#include "ui/ElidedLabel.h"
#include "ui/FileDialogs.h"
#include "ui/FormatHelpWindow.h"
#include "ui/FrequencyAnalysisDialog.h"
#include "ui/GeneralSettingsDialog.h"
#include "ui/GraphWindow.h"
#include "ui/ImportDialog.h"
#include "ui/Messages.h"
#include "ui/MultilocusAnalysisDialog.h"
#include "ui/PairsPerClassWindow.h"
#include "ui/ProposalTexts.h"
#include "ui/ProposedFileName.h"
#include "ui/ResultsView.h"
#include "ui/RunMessages.h"
#include "ui/SummaryWindow.h"
#include "ui/TitlePicture.h"
#include "ui/TraitAnalysisDialog.h"
#include "ui/UserFormat.h"
#include "ui/UserGuideWindow.h"
#include "workspace/DataSetInstall.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace tolmara::ui {

namespace {

// The day this program was built, as ISO 8601 (__DATE__ reads "Dec 14 2026";
// a reproducible build takes it from SOURCE_DATE_EPOCH).
QString BuildDate() {
    const QDate date =
        QDate::fromString(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return date.isValid() ? date.toString(Qt::ISODate) : QString::fromLatin1(__DATE__);
}

QString DataSetDescription(const DataSetFields& data) {
    const QString count = QString::number(data.SampleCount);
    switch (data.DataKind) {
    case SampleDataKind::Multilocus:
        return QStringLiteral("multilocus genotypes, %1 individuals").arg(count);
    case SampleDataKind::Allel:
        return QStringLiteral("allele frequencies, %1 populations").arg(count);
    case SampleDataKind::Kontinuierlich:
        return QStringLiteral("quantitative traits, %1 data sets").arg(count);
    case SampleDataKind::RAPD:
        return QStringLiteral("RAPD/AFLP bands, %1 individuals").arg(count);
    case SampleDataKind::None:
        break;
    }
    return {};
}

} // namespace

MainWindow::MainWindow(QSettings* remembered, QWidget* parent)
    : QMainWindow(parent), remembered_(remembered) {
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("Tolmara"));
    setAcceptDrops(true);
    recentFiles_ = remembered_.RecentFiles();
    remembered_.RestoreChoices(workspace_);
    if (const QString folder = remembered_.LastFolder(); !folder.isEmpty())
        SetLastFolder(folder);
    BuildMenus();
    BuildShortcuts();
    BuildCentralWidget();

    statusDataSet_ = new ElidedLabel(this);
    statusRun_ = new QLabel(this);
    statusRun_->setObjectName(QStringLiteral("RunStatus"));
    statusBar()->addWidget(statusDataSet_, 1);
    statusProposal_ = new ElidedLabel(this);
    statusProposal_->setObjectName(QStringLiteral("ProposalNote"));
    statusBar()->addWidget(statusProposal_, 2);
    statusProposal_->hide();
    statusBar()->addPermanentWidget(statusRun_);
    UpdateStatusLine();

    connect(&run_, &AnalysisRun::RunningChanged, this, &MainWindow::SetRunInProgress);
    connect(&run_, &AnalysisRun::Ended, this, &MainWindow::OnRunEnded);
    connect(&run_, &AnalysisRun::Progress, this, [this](int done, int total) {
        if (total > 0)
            statusRun_->setText(
                QString::fromStdString(ProgressText(run_.ElapsedSeconds(), done, total)));
    });

    // An empty Workspace: "&Analysis" and "&Results" start disabled.
    RefreshMenus();
    // Room for the results view's table beside its graph on a laptop screen.
    resize(960, 640);
    if (const QByteArray geometry = remembered_.WindowGeometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
}

MainWindow::~MainWindow() {
    // The worker must not outlive the windows it reports to.
    run_.CancelAndWait();
}

void MainWindow::BuildCentralWidget() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The title picture until there are results to show, and again
    // whenever they are gone.
    centralArea_ = new QStackedWidget(central);
    centralArea_->setObjectName(QStringLiteral("CentralArea"));
    titlePicture_ = new TitlePicture(centralArea_);
    titlePicture_->setObjectName(QStringLiteral("Picture1"));
    resultsView_ = new ResultsView(centralArea_);
    centralArea_->addWidget(titlePicture_);
    centralArea_->addWidget(resultsView_);
    layout->addWidget(centralArea_, 1);
    auto* lastChanged = new QLabel(QStringLiteral("Last changed: ") + BuildDate(), central);
    lastChanged->setObjectName(QStringLiteral("Label1"));
    lastChanged->setAlignment(Qt::AlignRight);
    layout->addWidget(lastChanged);
    setCentralWidget(central);
}

void MainWindow::ProposeSettingsForData() {
    // The co-ordinate type in force (or the one an imported sheet named) is
    // the one preferred where the values allow it.
    const DataSetFields& data = workspace_.Data;
    const SettingsProposal proposal = ProposeSettings(data.PosX, data.PosY, workspace_.Settings);
    distanceRanges_.Remember(data.PosX, data.PosY, proposal.settings.CoordKind, proposal.range);
    // The classes are unset again, so the settings dialog proposes them from
    // this file's distances as it does for a first file: the same classes
    // as the proposal. An unset co-ordinate type is X/Y there too.
    GeneralSettings& settings = workspace_.Settings;
    settings.ClassCount = 0;
    settings.ClassSize = 0;
    settings.Scheme = ClassScheme{};
    if (settings.CoordKind != 0 || proposal.settings.CoordKind != 1)
        settings.CoordKind = proposal.settings.CoordKind;
    // A settings dialog still open holds the previous file's draft (its
    // loci, its classes): OK there would install it over this file.
    windows_.Close(QString::fromLatin1(GeneralSettingsDialog::kName));
    offeredChoices_.reset();
    if (confirmedChoices_ && !SameClasses(*confirmedChoices_, proposal.settings) &&
        ClassesFit(*confirmedChoices_, data.PosX, data.PosY, &proposal))
        offeredChoices_ = confirmedChoices_;
    statusProposal_->SetFullText(ProposalNote(proposal, data, offeredChoices_.has_value()));
    statusProposal_->setVisible(!statusProposal_->FullText().isEmpty());
}

void MainWindow::BringToFront() {
    if (!closing_)
        ui::BringToFront(this);
}

void MainWindow::OpenGeneralSettings() {
    if (workspace_.Flags.DataLoaded == 0) {
        ShowMessage(QString::fromLatin1(kLoadDataFirst));
        return;
    }
    pendingAnalysis_.reset();
    windows_.Show(QString::fromLatin1(GeneralSettingsDialog::kName),
                  [this] { return new GeneralSettingsDialog(*this); });
}

void MainWindow::OpenAnalysisDialog(MenuKind kind) {
    if (workspace_.Flags.DataLoaded == 0) {
        ShowMessage(QString::fromLatin1(kLoadDataFirst));
        return;
    }
    if (workspace_.Flags.SettingsDone == 0) {
        // The analysis of the loaded data needs the settings first: they
        // open, and OK there opens the analysis.
        if (kind == workspace_.Flags.MenuDataKind) {
            OpenGeneralSettings();
            pendingAnalysis_ = kind;
            return;
        }
        ShowMessage(QString::fromLatin1(kNoGeneralSettings));
        return;
    }
    switch (kind) {
    case MenuKind::Multilocus:
        windows_.Show(QString::fromLatin1(MultilocusAnalysisDialog::kName),
                      [this] { return new MultilocusAnalysisDialog(*this); });
        break;
    case MenuKind::Allel:
        windows_.Show(QString::fromLatin1(FrequencyAnalysisDialog::kName),
                      [this] { return new FrequencyAnalysisDialog(*this); });
        break;
    case MenuKind::Rapd:
        windows_.Show(QString::fromLatin1(BandAnalysisDialog::kName),
                      [this] { return new BandAnalysisDialog(*this); });
        break;
    case MenuKind::Quantitative:
        windows_.Show(QString::fromLatin1(TraitAnalysisDialog::kName),
                      [this] { return new TraitAnalysisDialog(*this); });
        break;
    case MenuKind::None:
        break;
    }
}

void MainWindow::ShowPairsPerClass() {
    if (workspace_.Flags.SettingsDone == 0) {
        ShowMessage(QString::fromLatin1(kNoGeneralSettings));
        return;
    }
    windows_.Show(QString::fromLatin1(PairsPerClassWindow::kName),
                  [this] { return new PairsPerClassWindow(workspace_, this); });
}

void MainWindow::ShowGraph() {
    if (!ResultsPresent())
        return;
    windows_.Show(QString::fromLatin1(GraphWindow::kName),
                  [this] { return new GraphWindow(workspace_.Result, this); });
}

void MainWindow::ShowSummary() {
    if (!ResultsPresent())
        return;
    windows_.Show(QString::fromLatin1(SummaryWindow::kName),
                  [this] { return new SummaryWindow(workspace_, this); });
}

bool MainWindow::ResultsAvailable() const {
    const StateFlags& flags = workspace_.Flags;
    return !run_.IsRunning() && flags.ResultsReady == 1 && flags.RunCompleted == 1;
}

bool MainWindow::ResultsPresent() {
    if (ResultsAvailable())
        return true;
    ShowMessage(QString::fromLatin1(kNoResults));
    return false;
}

void MainWindow::UpdateResultViews() {
    // The status of the last run (its seed among it) goes with its results.
    if (!ResultsAvailable() && !run_.IsRunning())
        statusRun_->clear();
    if (ResultsAvailable()) {
        resultsView_->ShowResults(workspace_.Result);
        centralArea_->setCurrentWidget(resultsView_);
    } else {
        resultsView_->Clear();
        centralArea_->setCurrentWidget(titlePicture_);
    }
    auto* graph =
        qobject_cast<GraphWindow*>(windows_.Find(QString::fromLatin1(GraphWindow::kName)));
    if (graph != nullptr) {
        if (ResultsAvailable())
            graph->ShowResults(workspace_.Result);
        else
            graph->ShowNoResults();
    }
    auto* summary =
        qobject_cast<SummaryWindow*>(windows_.Find(QString::fromLatin1(SummaryWindow::kName)));
    if (summary != nullptr) {
        if (ResultsAvailable())
            summary->ShowResults(workspace_);
        else
            summary->ShowNoResults();
    }
}

void MainWindow::SettingsConfirmed() {
    // Confirmed classes are the user's own: offered to the next file, and
    // no longer a proposal to describe.
    // Classes in the unit of a matrix file say nothing about the positions
    // of another file.
    confirmedChoices_.reset();
    if (workspace_.Data.UserDistances == nullptr)
        confirmedChoices_ = workspace_.Settings;
    offeredChoices_.reset();
    statusProposal_->SetFullText(QString());
    // Without a note the data set's name gets the whole line.
    statusProposal_->hide();
    remembered_.RememberChoices(workspace_);
    RefreshMenus();
    UpdateResultViews();
    if (const std::optional<MenuKind> pending = std::exchange(pendingAnalysis_, std::nullopt))
        OpenAnalysisDialog(*pending);
}

QString MainWindow::SaveResults(const QString& filter,
                                const std::function<std::string(const Results&)>& format) {
    if (!ResultsPresent())
        return {};
    const QString fileName = ChooseSaveFileName(this, filter, FilterExtension(filter),
                                                CoreText(ProposedResultsName(workspace_.Result)));
    if (fileName.isEmpty())
        return {};
    if (!WriteReportingFailure(
            fileName, [&] { WriteTextFile(CorePath(fileName), format(workspace_.Result)); }))
        return {};
    return fileName;
}

void MainWindow::SaveReport() {
    const QString saved =
        SaveResults(QStringLiteral("Text files (*.txt)"), [](const Results& results) {
            return FormatReport(results, UserDecimalSymbol());
        });
    if (!saved.isEmpty())
        lastSavedReport_ = saved;
}

void MainWindow::SaveCsv() {
    SaveResults(QStringLiteral("CSV files (*.csv)"),
                [](const Results& results) { return FormatCsv(results, UserDecimalSymbol()); });
}

void MainWindow::SaveJson() {
    // The data set of the shown results (loading data or changing the
    // settings takes them away): an import adds what it recorded, as in
    // the batch tool's JSON.
    SaveResults(QStringLiteral("JSON files (*.json)"), [this](const Results& results) {
        return FormatResultsJson(results, results.MarkedCorrection, &workspace_.Data);
    });
}

void MainWindow::StartEditor() {
    const std::optional<EditorCommand> editor = FindTextEditor();
    if (!editor) {
        ShowMessage(QStringLiteral(
            "No text editor was found. Install a text editor such as gedit, kate or mousepad."));
        return;
    }
    // The report saved last opens in the editor (as an argument, never
    // through a shell); before any, the editor opens empty and the status
    // bar says why.
    QStringList arguments = editor->arguments;
    if (!lastSavedReport_.isEmpty() && QFileInfo::exists(lastSavedReport_)) {
        arguments << lastSavedReport_;
    } else {
        statusBar()->showMessage(
            QStringLiteral("No report saved yet: the editor opens without a file (Results, "
                           "Save as Text-File, and it opens the saved report)."),
            15000);
    }
    if (!QProcess::startDetached(editor->program, arguments)) {
        ShowMessage(
            QStringLiteral("The text editor %1 could not be started.").arg(editor->program));
    }
}

void MainWindow::OpenHelpWindow(const QString& windowName) {
    windows_.Show(windowName, [this, windowName]() -> QWidget* {
        if (windowName == QLatin1String(AboutWindow::kName))
            return new AboutWindow(this);
        if (windowName == QLatin1String(UserGuideWindow::kName))
            return new UserGuideWindow(this);
        for (const NativeFormat format :
             {NativeFormat::Multilocus, NativeFormat::Frequencies, NativeFormat::Traits}) {
            if (windowName == QLatin1String(ExampleOf(format).windowName))
                return new FormatHelpWindow(*this, format);
        }
        return new FormatHelpWindow(*this, NativeFormat::Bands);
    });
}

std::optional<double> MainWindow::LastMeasureOf(SampleDataKind kind) const {
    if (const auto chosen = lastMeasures_.find(kind); chosen != lastMeasures_.end())
        return chosen->second;
    return remembered_.LastMeasure(kind);
}

void MainWindow::SetLastMeasure(SampleDataKind kind, double analysisOption) {
    lastMeasures_[kind] = analysisOption;
    remembered_.SetLastMeasure(kind, analysisOption);
}

bool MainWindow::ConfirmCostlyRun() {
    // Above these a run is worth a question before it takes the machine.
    constexpr double kAskAboveBytes = 2e9;
    constexpr double kAskAboveSeconds = 600;
    const GeneralSettings& settings = workspace_.Settings;
    const long long permutations =
        settings.NoPermutation == 1 ? 0 : static_cast<long long>(settings.PermutationCount);
    const long long samples = static_cast<long long>(workspace_.Data.SampleCount);
    const int classes = std::max(static_cast<int>(workspace_.Classes.ClassUpper.size()),
                                 static_cast<int>(settings.ClassCount));
    const int threads = WorkerCount(0);
    // Two pair values: the larger need of the measures.
    const double bytes =
        static_cast<double>(EstimateRunBytes(static_cast<std::uint64_t>(samples), classes, true,
                                             static_cast<std::uint64_t>(permutations)));
    const double seconds = EstimatedRunSeconds(samples, permutations, threads);
    if (bytes <= kAskAboveBytes && seconds <= kAskAboveSeconds)
        return true;
    return AskQuestion(
        QStringLiteral("This run needs about %1 GiB of memory and may take about %2 on %3 "
                       "threads (%4 permutations of %5 samples in %6 distance classes). Start it?")
            .arg(bytes / (1024.0 * 1024 * 1024), 0, 'f', 1)
            .arg(QString::fromStdString(DurationText(seconds)))
            .arg(threads)
            .arg(permutations)
            .arg(samples)
            .arg(classes));
}

bool MainWindow::StartRun(const QString& dialogName) {
    if (!run_.Start(workspace_, dialogName))
        return false;
    remembered_.RememberChoices(workspace_);
    // The settings of the run, for a look while it runs and after it ended.
    statusRun_->setToolTip(QString::fromStdString(DescribeRunSettings(RunSettingsOf(workspace_))));
    return true;
}

void MainWindow::SetRunInProgress(bool running) {
    // The run works on a copy, but its outcome must still belong to the data
    // set and settings in force: nothing may replace them while it runs.
    SetEntriesForRun(running);
    if (running) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        statusRun_->setText(QStringLiteral("Calculating..."));
        UpdateResultViews();
    } else {
        QApplication::restoreOverrideCursor();
        statusRun_->clear();
    }
}

void MainWindow::OnRunEnded() {
    RunOutcome outcome = run_.TakeOutcome();
    const RunStatus status = outcome.status;
    const QString failure = RunMessageText(outcome);
    const std::vector<std::string> warnings = outcome.warnings;

    const std::uint64_t seed = outcome.results.Seed;
    ApplyRunOutcome(workspace_, std::move(outcome));
    if (status == RunStatus::Failed || status == RunStatus::Refused) {
        if (!failure.isEmpty())
            ShowMessage(failure);
    }
    for (const std::string& warning : warnings)
        ShowMessage(CoreText(warning));
    RefreshMenus();
    UpdateResultViews();
    ShowRunEnd(status, seed);
    // A refused run never started: the dialog stays open so that the user
    // can change what the message names (a measure, a maximum) and try
    // again. A cancelled run's dialog was closed by the Cancel itself; a
    // dialog opened since then is left alone.
    if (status == RunStatus::Refused || status == RunStatus::Cancelled)
        return;
    BringToFront();
    windows_.Close(run_.OwnerName());
}

void MainWindow::ShowRunEnd(RunStatus status, std::uint64_t seed) {
    const QString elapsed = QString::fromStdString(DurationText(run_.ElapsedSeconds()));
    switch (status) {
    case RunStatus::Finished:
        statusRun_->setText(QStringLiteral("Finished in %1, seed %2").arg(elapsed).arg(seed));
        break;
    case RunStatus::Cancelled:
        statusRun_->setText(QStringLiteral("Cancelled after %1").arg(elapsed));
        break;
    case RunStatus::Failed:
        statusRun_->setText(QStringLiteral("Failed after %1").arg(elapsed));
        break;
    case RunStatus::Refused:
        statusRun_->clear();
        break;
    }
}

void MainWindow::UpdateStatusLine() {
    const DataSetFields& data = workspace_.Data;
    if (workspace_.Flags.DataLoaded == 0) {
        setWindowTitle(QStringLiteral("Tolmara"));
        statusDataSet_->SetFullText(QStringLiteral("No data loaded"));
        return;
    }
    // The title bar names the file, as a desktop's task list shows it.
    const QString file = QFileInfo(CoreText(data.Source.DataFile)).fileName();
    setWindowTitle(file.isEmpty() ? QStringLiteral("Tolmara")
                                  : QStringLiteral("%1 - Tolmara").arg(file));
    statusDataSet_->SetFullText(QStringLiteral("Data set: %1 (%2)")
                                    .arg(CoreText(data.DataSetName), DataSetDescription(data)));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A long run is not thrown away by a stray click on the close box.
    if (run_.IsRunning() &&
        !AskQuestion(QStringLiteral("An analysis is still running. Stop it and close Tolmara?"))) {
        event->ignore();
        return;
    }
    // Ending the program: stop a run and wait for its worker, then close
    // every other window with this one.
    closing_ = true;
    remembered_.SetWindowGeometry(saveGeometry());
    remembered_.SetLastFolder(LastFolder());
    remembered_.RememberChoices(workspace_);
    run_.CancelAndWait();
    windows_.CloseAll();
    event->accept();
}

} // namespace tolmara::ui
