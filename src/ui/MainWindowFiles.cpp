// Opening data files: the native loads, File > Open and Open Recent, a file
// dropped on the window, and the import of other programs' files.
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

// Returns without opening a dialog while a run is at work. A cancelled dialog gives an empty name,
// and then nothing is loaded.
void MainWindow::LoadFile(SampleDataKind kind) {
    if (run_.IsRunning())
        return;
    const QString fileName = ChooseOpenFileName(this);
    if (!fileName.isEmpty())
        LoadPath(kind, fileName);
}

// Reads the file as the given kind and installs it into the workspace. A failure shows one message
// and returns before any of the later steps, so the settings proposal, menus, views and recent
// list change only after a successful install. An InputError is shown as the core's own text; any
// other exception is shown with the file name put in front.
void MainWindow::LoadPath(SampleDataKind kind, const QString& fileName) {
    try {
        DataSetFields loaded = tolmara::LoadDataFile(kind, CorePath(fileName));
        InstallDataSet(workspace_, std::move(loaded));
    } catch (const InputError& error) {
        ShowMessage(CoreText(error.what()));
        return;
    } catch (const std::exception& error) {
        ShowMessage(
            QStringLiteral("%1 could not be read: %2").arg(fileName, CoreText(error.what())));
        return;
    }
    ProposeSettingsForData();
    SetMenusAfterLoad();
    UpdateStatusLine();
    UpdateResultViews();
    // A kind with no entry in the kind table is still loaded but is not remembered. The recent
    // entry stores the kind's name, which OpenRecentFile later looks up with FindKindByName.
    if (const KindInfo* info = FindKindOf(kind))
        AddRecentFile({QFileInfo(fileName).absoluteFilePath(), QString::fromLatin1(info->name)});
    // Warnings gathered while loading come last, one box each, after the menus and views already
    // show the new data.
    for (const std::string& warning : workspace_.Data.LoadWarnings)
        ShowMessage(CoreText(warning));
}

// Every file chosen here goes to the import dialog, whatever format it is recognised as.
void MainWindow::ImportFile() {
    if (run_.IsRunning())
        return;
    const QString fileName = ChooseOpenFileName(this);
    if (!fileName.isEmpty())
        ImportPath(fileName);
}

void MainWindow::OpenFile() {
    if (run_.IsRunning())
        return;
    const QString fileName = ChooseOpenFileName(this);
    if (!fileName.isEmpty())
        OpenDataFile(fileName);
}

// The guard is repeated here because dropEvent reaches this method later through a timer, and a
// run may have started by then. Only a file recognised as native asks for a data kind and is
// loaded directly; every other file goes to the import dialog.
void MainWindow::OpenDataFile(const QString& fileName) {
    if (run_.IsRunning())
        return;
    std::optional<DataFileFormat> recognised;
    try {
        recognised = RecognizeFileFormat(CorePath(fileName));
    } catch (const InputError&) {
        // The import dialog says why no format was recognised.
    }
    // An empty optional compares unequal to Native, so a file whose recognition threw is also sent
    // to the import dialog, which then explains the refusal.
    if (recognised != DataFileFormat::Native) {
        ImportPath(fileName);
        return;
    }
    // Cancelling the choice of data kind loads nothing.
    if (const std::optional<SampleDataKind> kind = ChooseDataKind(this, fileName))
        LoadPath(*kind, fileName);
}

void MainWindow::OpenRecentFile(const RecentFile& file) {
    if (run_.IsRunning())
        return;
    // A vanished file is taken off the list, every equal entry of it. The shortened list is saved
    // and the menu is rebuilt before the message is shown.
    if (!QFileInfo::exists(file.path)) {
        recentFiles_.erase(std::remove(recentFiles_.begin(), recentFiles_.end(), file),
                           recentFiles_.end());
        remembered_.SetRecentFiles(recentFiles_);
        UpdateRecentMenu();
        ShowMessage(QStringLiteral("%1 no longer exists; it has been taken off the recent files.")
                        .arg(QDir::toNativeSeparators(file.path)));
        return;
    }
    // ImportPath records its files under kImportedKind, so those entries reopen through the import
    // dialog. Any other kind string names a native kind.
    if (file.kind == QLatin1String(kImportedKind)) {
        ImportPath(file.path);
        return;
    }
    // A kind name that is no longer known does nothing.
    if (const KindInfo* info = FindKindByName(file.kind.toStdString()))
        LoadPath(info->dataKind, file.path);
}

// Only a single local file is accepted, and only while no run is at work. A drag that is not
// accepted here is never delivered to dropEvent.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!run_.IsRunning() && urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (run_.IsRunning() || urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // The drop ends before any dialog opens: the source application is
    // not kept waiting.
    const QString fileName = urls.first().toLocalFile();
    // A zero timeout runs the lambda from the event loop after dropEvent has returned. With `this`
    // as the context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, fileName] { OpenDataFile(fileName); });
}

// A failed recognition is not fatal here: its text is passed to the dialog together with an empty
// format.
void MainWindow::ImportPath(const QString& fileName) {
    std::optional<DataFileFormat> recognised;
    QString recognition;
    try {
        recognised = RecognizeFileFormat(CorePath(fileName));
    } catch (const InputError& error) {
        recognition = CoreText(error.what());
    }
    ImportDialog dialog(this, fileName, recognised, recognition);
    std::optional<ImportedDataSet> imported;
    QString summary;
    // The dialog runs this attempt itself. It returns true only when ImportDataFile succeeded and
    // `imported` is set. Missing VCF filters, or any failure, return false. It captures `dialog`,
    // `imported` and `fileName` by reference.
    dialog.SetImportAttempt([&] {
        const std::optional<VcfReadOptions> filters = dialog.VcfFilters();
        if (!filters)
            return false;
        try {
            ImportOptions options;
            options.matchSamplesByOrder = dialog.MatchSamplesByOrder();
            imported = ImportDataFile(CorePath(fileName), dialog.Format(), dialog.Kind(),
                                      dialog.SheetPath(), std::nullopt, false, *filters, options);
            return true;
        } catch (const InputError& error) {
            // A refusal about the sheet marks its field; the message names
            // the file either way.
            const QString text = CoreText(error.what());
            const std::optional<std::string> sheet = dialog.SheetPath();
            // With no sheet chosen, only a VCF-format refusal marks the sheet field. With a sheet,
            // the refusal marks the field only when its text contains the sheet path, e.g. a
            // message that quotes the chosen sheet's own path. Every other refusal becomes a
            // message box.
            if (!sheet ? dialog.Format() == DataFileFormat::Vcf : text.contains(CoreText(*sheet)))
                dialog.MarkSheet(text);
            else
                ShowMessage(text);
        } catch (const std::exception& error) {
            ShowMessage(
                QStringLiteral("%1 could not be read: %2").arg(fileName, CoreText(error.what())));
        }
        return false;
    });
    // A cancelled dialog, or one closed without a successful attempt, leaves the workspace
    // untouched.
    if (dialog.exec() != QDialog::Accepted || !imported)
        return;
    // Each summary line ends in a newline; the trimmed() below removes the last one.
    for (const std::string& line : imported->summary)
        summary += CoreText(line) + QLatin1Char('\n');
    InstallDataSet(workspace_, std::move(imported->data));
    // The sheet or the file said which co-ordinates it gives, and the
    // genotypes which ploidy: the settings and analysis dialogs start there.
    workspace_.Settings.CoordKind = imported->coordKind;
    workspace_.Options.Ploidy = imported->ploidy;
    ProposeSettingsForData();
    SetMenusAfterLoad();
    UpdateStatusLine();
    UpdateResultViews();
    // The file is stored under kImportedKind, so Open Recent brings the import dialog back instead
    // of a native load.
    AddRecentFile({QFileInfo(fileName).absoluteFilePath(), QString::fromLatin1(kImportedKind)});
    ShowMessage(summary.trimmed());
}
} // namespace tolmara::ui
