// The main window's menus and shortcuts, and which entries are usable in
// each state of the program (no data, data, confirmed settings, results, a
// run at work).

#include "ui/MainWindow.h"

#include "ui/AboutWindow.h"
#include "ui/FileDialogs.h"
#include "ui/FormatHelpWindow.h"
#include "ui/UserGuideWindow.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <utility>

namespace tolmara::ui {

namespace {

// The analysis entry of each data kind, in the order of the menu.
struct AnalysisEntry {
    MenuKind kind;
    const char* name;
};
// The captions in BuildMenus are paired with these four entries by index, so both arrays must keep
// the same order and count. BuildShortcuts, RefreshMenus and SetMenusAfterLoad scan this table to
// find the entry matching MenuDataKind.
constexpr AnalysisEntry kAnalysisEntries[] = {
    {MenuKind::Multilocus, "Multilocus_Genotypes"},
    {MenuKind::Allel, "Allele_Frequencies"},
    {MenuKind::Rapd, "AnlRAPD"},
    {MenuKind::Quantitative, "Quantitative_Traits"},
};

// SetEntriesForRun disables these entries during a run. Entry looks each name up with at(), so
// every name here must be one that BuildMenus registered.
constexpr const char* kLoadEntries[] = {"Mgeno",  "AllelFr", "Quant", "RAPD",
                                        "Import", "Open",    "Recent"};

// The entries that need current results: "Show &Graph" and both saves are
// usable exactly when "&Save as Text-File" is.
constexpr const char* kFinishedRunEntries[] = {"SFile", "Save_CSV", "SaveJson", "ShowGraph",
                                               "ShowSummary"};

} // namespace

// The menu's own action is registered in entries_ under the same name. That is how Entry("Recent")
// returns an action that can be disabled. A null parent puts the menu on the menu bar.
QMenu* MainWindow::AddMenu(QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent != nullptr ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    entries_[QString::fromLatin1(name)] = menu->menuAction();
    return menu;
}

// With a null handler, the caller connects its own lambda to the returned action. Registering a
// name a second time replaces the earlier action in entries_.
QAction* MainWindow::AddEntry(QMenu* menu, const char* name, const QString& caption,
                              void (MainWindow::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    entries_[QString::fromLatin1(name)] = action;
    if (handler != nullptr)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

// Fails for a name that AddMenu or AddEntry never registered.
QAction* MainWindow::Entry(const char* name) const {
    return entries_.at(QString::fromLatin1(name));
}

// Must run before Entry, RefreshMenus, SetMenusAfterLoad or UpdateRecentMenu is called, since
// those use entries_ and the menu pointers set here. Object names such as "Datei" and "Ende" are
// what lookups use and stay as they stand; captions can change freely.
void MainWindow::BuildMenus() {
    QMenu* file = AddMenu(nullptr, "Datei", QStringLiteral("&File"));
    QMenu* load = AddMenu(file, "Load", QStringLiteral("&Load"));
    connect(AddEntry(load, "Mgeno",
                     QStringLiteral("&Multilocus Genotypes/ Haplotypes of Individuals"), nullptr),
            &QAction::triggered, this, [this] { LoadFile(SampleDataKind::Multilocus); });
    connect(AddEntry(load, "AllelFr",
                     QStringLiteral("&Allele/ Haplotype Frequencies of Populations"), nullptr),
            &QAction::triggered, this, [this] { LoadFile(SampleDataKind::Allel); });
    // The quantitative entry loads data as SampleDataKind::Kontinuierlich.
    connect(AddEntry(load, "Quant",
                     QStringLiteral("&Quantitative Traits of Individuals or Populations"), nullptr),
            &QAction::triggered, this, [this] { LoadFile(SampleDataKind::Kontinuierlich); });
    connect(AddEntry(load, "RAPD", QStringLiteral("&RAPD/AFLP Data of Individuals"), nullptr),
            &QAction::triggered, this, [this] { LoadFile(SampleDataKind::RAPD); });
    AddEntry(file, "Open", QStringLiteral("&Open..."), &MainWindow::OpenFile)
        ->setShortcut(QKeySequence::Open);
    AddEntry(file, "Import", QStringLiteral("&Import..."), &MainWindow::ImportFile)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // The recent menu is filled from recentFiles_ at once, so it already shows the remembered
    // list.
    recentMenu_ = AddMenu(file, "Recent", QStringLiteral("Open &Recent"));
    UpdateRecentMenu();
    // NoRole keeps Qt from moving Exit into the application menu on macOS. Triggering it closes
    // the window the normal way, through its close event.
    AddEntry(file, "Ende", QStringLiteral("&Exit"), nullptr)->setMenuRole(QAction::NoRole);
    connect(Entry("Ende"), &QAction::triggered, this, &QWidget::close);

    analysisMenu_ = AddMenu(nullptr, "analysis", QStringLiteral("&Analysis"));
    AddEntry(analysisMenu_, "General", QStringLiteral("&General"),
             &MainWindow::OpenGeneralSettings);
    const QString analysisCaptions[] = {
        QStringLiteral("&Multilocus Genotypes/ Haplotypes"),
        QStringLiteral("&Allele/ Haplotype Frequencies"),
        QStringLiteral("&RAPD/AFLP"),
        QStringLiteral("&Quantitative Traits"),
    };
    // The loop index ties each caption to kAnalysisEntries. The kind is captured by value, so each
    // action opens its own dialog.
    for (int i = 0; i < 4; ++i) {
        const MenuKind kind = kAnalysisEntries[i].kind;
        connect(AddEntry(analysisMenu_, kAnalysisEntries[i].name, analysisCaptions[i], nullptr),
                &QAction::triggered, this, [this, kind] { OpenAnalysisDialog(kind); });
    }

    resultsMenu_ = AddMenu(nullptr, "Ergebnisse", QStringLiteral("&Results"));
    AddEntry(resultsMenu_, "DataPoints", QStringLiteral("&Pairs of data per distance class"),
             &MainWindow::ShowPairsPerClass);
    AddEntry(resultsMenu_, "ShowGraph", QStringLiteral("Show &Graph"), &MainWindow::ShowGraph)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    AddEntry(resultsMenu_, "ShowSummary", QStringLiteral("Show S&ummary"),
             &MainWindow::ShowSummary);
    AddEntry(resultsMenu_, "SFile", QStringLiteral("&Save as Text-File"), &MainWindow::SaveReport)
        ->setShortcut(QKeySequence::Save);
    AddEntry(resultsMenu_, "Save_CSV", QStringLiteral("Save as CSV-File"), &MainWindow::SaveCsv);
    AddEntry(resultsMenu_, "SaveJson", QStringLiteral("Save as &JSON"), &MainWindow::SaveJson);
    AddEntry(resultsMenu_, "Editor", QStringLiteral("St&art Editor"), &MainWindow::StartEditor);

    QMenu* help = AddMenu(nullptr, "Help", QStringLiteral("&Help"));
    connect(AddEntry(help, "UserGuide", QStringLiteral("&User Guide"), nullptr),
            &QAction::triggered, this,
            [this] { OpenHelpWindow(QString::fromLatin1(UserGuideWindow::kName)); });
    Entry("UserGuide")->setShortcut(QKeySequence::HelpContents);
    connect(AddEntry(help, "About", QStringLiteral("&About"), nullptr), &QAction::triggered, this,
            [this] { OpenHelpWindow(QString::fromLatin1(AboutWindow::kName)); });
    QMenu* formats = AddMenu(help, "inputfile", QStringLiteral("&Format Input File"));
    const std::pair<const char*, NativeFormat> formatEntries[] = {
        {"Mg", NativeFormat::Multilocus},
        {"Af", NativeFormat::Frequencies},
        {"RAPD_Form", NativeFormat::Bands},
        {"QT", NativeFormat::Traits},
    };
    const QString formatCaptions[] = {
        QStringLiteral("&Multilocus Genotypes"),
        QStringLiteral("&Allele Frequencies"),
        QStringLiteral("&RAPD/ AFLP"),
        QStringLiteral("&Quantitative Traits"),
    };
    // The help window's name is looked up once, while the menu is built, and captured as a string.
    for (int i = 0; i < 4; ++i) {
        const QString window = QString::fromLatin1(ExampleOf(formatEntries[i].second).windowName);
        connect(AddEntry(formats, formatEntries[i].first, formatCaptions[i], nullptr),
                &QAction::triggered, this, [this, window] { OpenHelpWindow(window); });
    }
}

// Ctrl+R triggers only the analysis entry whose kind matches the loaded data, and only while that
// entry and the Analysis menu are both enabled. With MenuKind::None no entry matches, so the key
// does nothing.
void MainWindow::BuildShortcuts() {
    // Calculate: the analysis dialog of the loaded kind, whose own Ctrl+R
    // (or Enter) then starts the run.
    auto* calculate = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    calculate->setObjectName(QStringLiteral("CalculateShortcut"));
    connect(calculate, &QShortcut::activated, this, [this] {
        for (const AnalysisEntry& entry : kAnalysisEntries) {
            QAction* action = Entry(entry.name);
            if (entry.kind == workspace_.Flags.MenuDataKind && action->isEnabled() &&
                analysisMenu_->menuAction()->isEnabled())
                action->trigger();
        }
    });
}

// The actions are rebuilt from scratch each time. Each lambda holds its own copy of the
// RecentFile, so later changes to the list do not affect it. The menu stays disabled while the
// list is empty or a run is at work.
void MainWindow::UpdateRecentMenu() {
    recentMenu_->clear();
    for (const RecentFile& file : recentFiles_) {
        QAction* action = recentMenu_->addAction(QDir::toNativeSeparators(file.path));
        action->setToolTip(file.kind);
        connect(action, &QAction::triggered, this, [this, file] { OpenRecentFile(file); });
    }
    recentMenu_->menuAction()->setEnabled(!recentFiles_.empty() && !run_.IsRunning());
}

// WithRecentFile builds the new list from the moved old one. The list and the last folder are
// saved before the menu is rebuilt.
void MainWindow::AddRecentFile(const RecentFile& file) {
    recentFiles_ = WithRecentFile(std::move(recentFiles_), file);
    remembered_.SetRecentFiles(recentFiles_);
    remembered_.SetLastFolder(LastFolder());
    UpdateRecentMenu();
}

// The steps run in order, and later ones override earlier ones. Traces: settings confirmed without
// a run enable Results and DataPoints but disable the five result entries. Neither flag set
// disables Results. A completed run alone enables Results and leaves the single entries as they
// were. A run at work disables the result entries last of all.
void MainWindow::RefreshMenus() {
    const StateFlags& flags = workspace_.Flags;
    const MenuKind kind = flags.MenuDataKind;
    // Only the value 1 counts as set; any other value is taken as not set.
    const bool settingsDone = flags.MenuSettingsDone == 1;
    const bool runCompleted = flags.RunCompleted == 1;
    QAction* results = resultsMenu_->menuAction();

    // No data disables both menus, but a completed-run flag further down still re-enables Results.
    if (kind == MenuKind::None) {
        analysisMenu_->menuAction()->setEnabled(false);
        results->setEnabled(false);
    }
    if (settingsDone) {
        for (const AnalysisEntry& entry : kAnalysisEntries)
            Entry(entry.name)->setEnabled(entry.kind == kind);
        if (!runCompleted)
            results->setEnabled(false);
    }
    if (!settingsDone && !runCompleted)
        results->setEnabled(false);
    if (runCompleted)
        results->setEnabled(true);
    if (settingsDone && !runCompleted) {
        results->setEnabled(true);
        Entry("DataPoints")->setEnabled(true);
        for (const char* name : kFinishedRunEntries)
            Entry(name)->setEnabled(false);
    }
    if (settingsDone && runCompleted) {
        results->setEnabled(true);
        Entry("DataPoints")->setEnabled(true);
        for (const char* name : kFinishedRunEntries)
            Entry(name)->setEnabled(true);
    }
    if (run_.IsRunning()) {
        for (const char* name : kFinishedRunEntries)
            Entry(name)->setEnabled(false);
    }
}

// Clears any analysis chosen for the previous data. Results stay disabled until settings are
// confirmed or a run completes.
void MainWindow::SetMenusAfterLoad() {
    analysisMenu_->menuAction()->setEnabled(true);
    // The analysis of the loaded kind is offered at once: chosen before the
    // settings are confirmed, it opens the settings first.
    pendingAnalysis_.reset();
    for (const AnalysisEntry& entry : kAnalysisEntries)
        Entry(entry.name)->setEnabled(entry.kind == workspace_.Flags.MenuDataKind);
    resultsMenu_->menuAction()->setEnabled(false);
    Entry("General")->setEnabled(true);
}

// "Recent" is one of kLoadEntries, so ending a run first enables it even with an empty list.
// UpdateRecentMenu then disables it again if no files are left. RefreshMenus afterwards works out
// the result entries from the workspace flags.
void MainWindow::SetEntriesForRun(bool running) {
    for (const char* name : kLoadEntries)
        Entry(name)->setEnabled(!running);
    if (!running)
        UpdateRecentMenu();
    // Nothing of the results can be saved or shown while a run may replace them.
    if (running) {
        for (const char* name : kFinishedRunEntries)
            Entry(name)->setEnabled(false);
    } else {
        RefreshMenus();
    }
}

} // namespace tolmara::ui
