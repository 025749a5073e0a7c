#pragma once
// The main window: the menus from which everything starts, the title picture
// and a status line naming the loaded data set. It owns the Workspace, the
// other windows (through the WindowManager) and the background run, and
// gives the windows what they share: the Workspace, the menu refresh and the
// start of a run.

#include "spatial/DistanceRangeMemo.h"
#include "ui/AnalysisRun.h"
#include "ui/RememberedSettings.h"
#include "ui/WindowManager.h"
#include "workspace/Workspace.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QSettings;
class QStackedWidget;

namespace tolmara::ui {

class ElidedLabel;
class ResultsView;
class TitlePicture;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `remembered` keeps the window's place, the last folder, the recent
    // files and the last analysis options between sessions; without it
    // nothing is remembered.
    explicit MainWindow(QSettings* remembered = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    Workspace& workspace() { return workspace_; }
    AnalysisRun& run() { return run_; }
    WindowManager& windows() { return windows_; }

    // Enables the menu entries from MenuDataKind, MenuSettingsDone and
    // RunCompleted.
    void RefreshMenus();
    void BringToFront();

    // Calculate of an analysis dialog: runs the analysis the Workspace
    // selects in the background. False when a run is in progress already.
    bool StartRun(const QString& dialogName);
    // Before Calculate starts a run that would need more than 2 GB of
    // memory or more than 10 minutes: a question with both estimates.
    // True when the run may start.
    bool ConfirmCostlyRun();

    // OK in the general settings has installed and confirmed new settings:
    // the results of earlier settings are gone; menus and views follow.
    void SettingsConfirmed();

    // Results belong to the data set and the settings they were computed
    // with: they are there once a run has finished, and gone again when
    // data is loaded, settings are confirmed, a run is cancelled or fails,
    // and while a run is in progress.
    bool ResultsAvailable() const;

    // The co-ordinate type and classes the user confirmed for the file
    // before this one, while they fit this file and differ from what was
    // proposed for it; the settings dialog offers them. Null otherwise.
    const GeneralSettings* PreviousChoices() const {
        return offeredChoices_ ? &*offeredChoices_ : nullptr;
    }

    // The measure last chosen in an analysis dialog for a kind of data (its
    // AnalysisOption), in this session or remembered from an earlier one;
    // each kind keeps its own, since the same number names different
    // measures in different dialogs.
    std::optional<double> LastMeasureOf(SampleDataKind kind) const;
    void SetLastMeasure(SampleDataKind kind, double analysisOption);

    // The range of the loaded positions' distances, computed once for the
    // proposal on load and shown again by the settings dialog.
    DistanceRangeMemo& DistanceRanges() { return distanceRanges_; }

    // The menu handlers. The menus call them; tests call them directly too,
    // as a menu system that still delivers a disabled entry would.
    void LoadFile(SampleDataKind kind);
    // File > Import...: a Genepop, GenAlEx or SPAGeDi file, with an optional
    // sample sheet; a summary of the import is shown after loading.
    void ImportFile();
    // File > Open...: a data file of any kind. A file of another program
    // goes to the import dialog with its format recognised; for a file of
    // this program's own format the user says which kind it holds.
    void OpenFile();
    void OpenDataFile(const QString& fileName);
    // The data file of File > Open Recent, opened as it was last time; a
    // file that is gone is named and taken off the list.
    void OpenRecentFile(const RecentFile& file);
    const std::vector<RecentFile>& RecentFiles() const { return recentFiles_; }
    void OpenGeneralSettings();
    void OpenAnalysisDialog(MenuKind kind);
    void ShowPairsPerClass();
    void ShowGraph();
    // Results > Show Summary: the readable summary, with its own Save.
    void ShowSummary();
    void SaveReport();
    void SaveCsv();
    void SaveJson();
    void StartEditor();
    void OpenHelpWindow(const QString& windowName);

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A data file dropped onto the window opens as with File > Open...
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    void BuildCentralWidget();
    QMenu* AddMenu(QMenu* parent, const char* name, const QString& caption);
    QAction* AddEntry(QMenu* menu, const char* name, const QString& caption,
                      void (MainWindow::*handler)());
    QAction* Entry(const char* name) const;
    void BuildShortcuts();
    void LoadPath(SampleDataKind kind, const QString& fileName);
    void ImportPath(const QString& fileName);
    void AddRecentFile(const RecentFile& file);
    void UpdateRecentMenu();
    void SetMenusAfterLoad();
    // A data set was just installed: its own co-ordinate type goes into the
    // settings and its classes are left for the settings dialog to propose;
    // the status line says what they are, and the classes confirmed for the
    // file before are kept to be offered where they fit.
    void ProposeSettingsForData();
    void SetRunInProgress(bool running);
    // The entries that loading or the results need, while a run works or after it.
    void SetEntriesForRun(bool running);
    void OnRunEnded();
    void UpdateStatusLine();
    // How the run ended, its time and, when it finished, its seed.
    void ShowRunEnd(RunStatus status, std::uint64_t seed);
    // Guard of the results commands: false (and "No results!") without results.
    bool ResultsPresent();
    // The results view and the open result windows show the current
    // results; without them the title picture returns and the windows say
    // there are none.
    void UpdateResultViews();
    // The save dialog with the filter and a proposed name, then the text the
    // format makes of the current results, written whole or a message.
    // The name written, or empty when cancelled or not written.
    QString SaveResults(const QString& filter,
                        const std::function<std::string(const Results&)>& format);

    Workspace workspace_;
    WindowManager windows_;
    AnalysisRun run_;
    std::map<QString, QAction*> entries_;
    RememberedSettings remembered_;
    std::map<SampleDataKind, double> lastMeasures_; // chosen in this session
    QString lastSavedReport_;                       // what Start Editor opens
    // An analysis chosen before the settings were confirmed: it opens at OK.
    std::optional<MenuKind> pendingAnalysis_;
    std::vector<RecentFile> recentFiles_;
    QMenu* recentMenu_ = nullptr;
    QMenu* analysisMenu_ = nullptr;
    QMenu* resultsMenu_ = nullptr;
    QStackedWidget* centralArea_ = nullptr; // the title picture or the results view
    TitlePicture* titlePicture_ = nullptr;
    ResultsView* resultsView_ = nullptr;
    ElidedLabel* statusDataSet_ = nullptr;
    ElidedLabel* statusProposal_ = nullptr;
    std::optional<GeneralSettings> confirmedChoices_; // at the last settings OK
    std::optional<GeneralSettings> offeredChoices_;
    DistanceRangeMemo distanceRanges_;
    QLabel* statusRun_ = nullptr;
    bool closing_ = false; // the program is ending: no window comes to the front
};

} // namespace tolmara::ui
