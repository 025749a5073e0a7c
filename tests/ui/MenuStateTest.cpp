// The main window's menus along the road of a typical use for every data
// kind, the guard messages, loading, and the windows that exist only once.

#include "UiTestSupport.h"

#include "output/ResultsText.h"
#include "ui/AboutWindow.h"
#include "ui/EditorLauncher.h"
#include "ui/FormatHelpWindow.h"
#include "ui/GeneralSettingsDialog.h"
#include "ui/PairsPerClassWindow.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <tuple>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

namespace {

// The menu entries whose enabled state the rules decide, in menu order.
const char* const kWatchedEntries[] = {
    "Mgeno",
    "AllelFr",
    "Quant",
    "RAPD",
    "analysis",
    "General",
    "Multilocus_Genotypes",
    "Allele_Frequencies",
    "AnlRAPD",
    "Quantitative_Traits",
    "Ergebnisse",
    "DataPoints",
    "ShowGraph",
    "ShowSummary",
    "SFile",
    "Save_CSV",
    "SaveJson",
    "Editor",
};

// Sorted, so that expected lists can be put together in any order.
QStringList EnabledEntries(MainWindow& main) {
    // Each watched entry is tested with Enabled; sorting makes the result independent of menu
    // order, so it compares directly with a list built by Entries.
    QStringList enabled;
    for (const char* name : kWatchedEntries) {
        if (Enabled(main, name))
            enabled.append(QString::fromLatin1(name));
    }
    enabled.sort();
    return enabled;
}

// Copies base, adds the names and sorts. Duplicates are kept, so naming an entry already in base
// makes it appear twice, and the comparison with EnabledEntries then fails.
QStringList Entries(const QStringList& base, std::initializer_list<const char*> names) {
    QStringList list = base;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    list.sort();
    return list;
}

} // namespace

// Every slot or data row starts from a new MainWindow; messages_ collects what the window shows.
class MenuStateTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    void init() { main_ = std::make_unique<MainWindow>(); }
    void cleanup() { main_.reset(); }

    void typicalUse_data();
    void typicalUse();
    void guardMessages_data();
    void guardMessages();
    void cancelledOrFailedLoadChangesNothing();
    void analysisBeforeSettingsOpensTheSettingsFirst();
    void startWindowNamesTheDayOfTheBuild();
    void pairsPerClassWindowIsASnapshot();
    void windowsExistOnce();
    void saveErrorIsAMessage();
    void editorIsFoundWithoutAShell();

  private:
    MessageRecorder messages_;
    std::unique_ptr<MainWindow> main_;
};

// One row per data kind: the load entry, its fixture, the analysis entry, the analysis dialog's
// name and the measure button clicked before Command1.
void MenuStateTest::typicalUse_data() {
    QTest::addColumn<QString>("loadEntry");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("analysisEntry");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("measure");
    QTest::newRow("multilocus genotypes") << "Mgeno"
                                          << "genotypes.txt"
                                          << "Multilocus_Genotypes"
                                          << "frmAn_ML"
                                          << "Option1";
    QTest::newRow("allele frequencies") << "AllelFr"
                                        << "frequencies.txt"
                                        << "Allele_Frequencies"
                                        << "frmAn_AF"
                                        << "Option1";
    QTest::newRow("quantitative traits") << "Quant"
                                         << "traits.txt"
                                         << "Quantitative_Traits"
                                         << "frmAn_QT"
                                         << "Option1";
    QTest::newRow("RAPD bands") << "RAPD"
                                << "bands.txt"
                                << "AnlRAPD"
                                << "frmAn_RAPD"
                                << "Option2";
}

void MenuStateTest::typicalUse() {
    QFETCH(QString, loadEntry);
    QFETCH(QString, fixture);
    QFETCH(QString, analysisEntry);
    QFETCH(QString, dialog);
    QFETCH(QString, measure);
    MainWindow& main = *main_;
    // The Latin-1 copies live for the whole slot, so their constData pointers stay valid for every
    // call that takes a C string.
    const QByteArray kindEntry = analysisEntry.toLatin1();
    const QByteArray dialogName = dialog.toLatin1();
    // always holds the five entries enabled in every state checked below.
    const QStringList always = Entries({}, {"Mgeno", "AllelFr", "Quant", "RAPD", "Editor"});

    // Program start: "&Analysis" and "&Results" disabled, the rest as designed.
    QCOMPARE(EnabledEntries(main),
             Entries(always, {"General", "Multilocus_Genotypes", "Allele_Frequencies", "AnlRAPD",
                              "Quantitative_Traits", "DataPoints", "ShowGraph", "ShowSummary",
                              "SFile", "Save_CSV", "SaveJson"}));

    // Loading: "&Analysis" with only "&General" usable, "&Results" disabled.
    LoadThrough(main, loadEntry.toLatin1().constData(), Fixture(fixture.toLatin1().constData()));
    QCOMPARE(messages_.Take(), QStringList());
    const QStringList afterLoad =
        Entries(always, {"analysis", "General", kindEntry.constData(), "DataPoints", "ShowGraph",
                         "ShowSummary", "SFile", "Save_CSV", "SaveJson"});
    // After a first load, the analysis entry of the loaded kind is enabled, and Ergebnisse is
    // still not.
    QCOMPARE(EnabledEntries(main), afterLoad);

    // OK in the settings: the analysis entry of the loaded kind only,
    // "&Results" without the saves and "Show &Graph".
    MenuEntry(main, "General")->trigger();
    QVERIFY(main.windows().Find(QStringLiteral("frmGenerel")) != nullptr);
    Find<QLineEdit>(main, "frmGenerel", "Text1")->setText(QStringLiteral("99"));
    Click(main, "frmGenerel", "Command2");
    // Command2 confirms the settings and closes frmGenerel.
    QVERIFY(main.windows().Find(QStringLiteral("frmGenerel")) == nullptr);
    messages_.Take(); // the thin-class warnings of these small files
    const QStringList confirmed =
        Entries(always, {"analysis", "General", kindEntry.constData(), "Ergebnisse", "DataPoints"});
    QCOMPARE(EnabledEntries(main), confirmed);

    // Calculate: every "&Results" entry.
    MenuEntry(main, kindEntry.constData())->trigger();
    QVERIFY(main.windows().Find(dialog) != nullptr);
    Click(main, dialogName.constData(), measure.toLatin1().constData());
    Click(main, dialogName.constData(), "Command1");
    QVERIFY(WaitForRunEnd(main));
    // Field errors such as those in KinshipDialogTest contain "must"; other messages, such as
    // warnings, are allowed.
    for (const QString& message : messages_.Take())
        QVERIFY2(!message.contains("must"), qPrintable(message));
    QCOMPARE(main.workspace().Flags.RunCompleted, 1);
    QCOMPARE(main.workspace().Flags.ResultsReady, 1);
    // QTRY_VERIFY keeps processing events until the dialog is gone, because it may still be open
    // when WaitForRunEnd returns.
    QTRY_VERIFY(main.windows().Find(dialog) == nullptr);
    QCOMPARE(EnabledEntries(main),
             Entries(confirmed, {"ShowGraph", "ShowSummary", "SFile", "Save_CSV", "SaveJson"}));

    // Confirming again returns to the confirmed state; a new load to the
    // loaded state, whatever came before.
    MenuEntry(main, "General")->trigger();
    Click(main, "frmGenerel", "Command2");
    messages_.Take();
    QCOMPARE(EnabledEntries(main), confirmed);
    LoadThrough(main, loadEntry.toLatin1().constData(), Fixture(fixture.toLatin1().constData()));
    // This differs from afterLoad: after the first load ShowGraph, ShowSummary and the three saves
    // are enabled, but after a load that follows a run they are not.
    QCOMPARE(EnabledEntries(main),
             Entries(always, {"analysis", "General", kindEntry.constData(), "DataPoints"}));
}

void MenuStateTest::startWindowNamesTheDayOfTheBuild() {
    auto* label = main_->findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(label != nullptr);
    // The pattern is anchored at both ends: exactly "Last changed: " followed by four, two and two
    // digits joined by hyphens, with nothing after them.
    QVERIFY2(QRegularExpression(QStringLiteral("^Last changed: \\d{4}-\\d{2}-\\d{2}$"))
                 .match(label->text())
                 .hasMatch(),
             qPrintable(label->text()));
}

void MenuStateTest::analysisBeforeSettingsOpensTheSettingsFirst() {
    MainWindow& main = *main_;
    LoadThrough(main, "Mgeno", Fixture("genotypes.txt"));
    messages_.Take();
    // Before the settings are confirmed, the analysis entry opens frmGenerel instead of frmAn_ML
    // and shows no message; OK in frmGenerel then opens the analysis dialog.
    MenuEntry(main, "Multilocus_Genotypes")->trigger();
    QCOMPARE(messages_.Take(), QStringList());
    QVERIFY(main.windows().Find(QStringLiteral("frmAn_ML")) == nullptr);
    QVERIFY(main.windows().Find(QStringLiteral("frmGenerel")) != nullptr);
    Click(main, "frmGenerel", "Command2");
    messages_.Take();
    QVERIFY(main.windows().Find(QStringLiteral("frmAn_ML")) != nullptr);

    // Settings opened from their own entry open no analysis at OK.
    Click(main, "frmAn_ML", "Command2");
    MenuEntry(main, "General")->trigger();
    Click(main, "frmGenerel", "Command2");
    messages_.Take();
    QVERIFY(main.windows().Find(QStringLiteral("frmAn_ML")) == nullptr);
}

// state is what precedes the command: empty, loaded, or loaded and confirmed. message is the
// single guard message expected, and window, when not empty, must not appear.
void MenuStateTest::guardMessages_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("window");
    QTest::newRow("General before a load") << "empty"
                                           << "General" << kLoadDataFirst << "frmGenerel";
    QTest::newRow("analysis before a load")
        << "empty"
        << "Multilocus_Genotypes" << kLoadDataFirst << "frmAn_ML";
    QTest::newRow("pairs before settings") << "empty"
                                           << "DataPoints" << kNoGeneralSettings << "frmDia2";
    QTest::newRow("report before a run") << "empty"
                                         << "SFile" << kNoResults << "";
    QTest::newRow("CSV before a run") << "empty"
                                      << "Save_CSV" << kNoResults << "";
    QTest::newRow("graph before a run") << "empty"
                                        << "ShowGraph" << kNoResults << "frmGraph";
    QTest::newRow("another kind before settings")
        << "loaded"
        << "AnlRAPD" << kNoGeneralSettings << "frmAn_RAPD";
    QTest::newRow("pairs after a load") << "loaded"
                                        << "DataPoints" << kNoGeneralSettings << "frmDia2";
    QTest::newRow("CSV after settings") << "confirmed"
                                        << "Save_CSV" << kNoResults << "";
    QTest::newRow("graph after settings") << "confirmed"
                                          << "ShowGraph" << kNoResults << "frmGraph";
    QTest::newRow("summary after settings") << "confirmed"
                                            << "ShowSummary" << kNoResults << "frmSummary";
    QTest::newRow("JSON before a run") << "empty"
                                       << "SaveJson" << kNoResults << "";
}

void MenuStateTest::guardMessages() {
    QFETCH(QString, state);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(QString, window);
    MainWindow& main = *main_;
    // The states build on each other: loaded loads the genotypes, and confirmed loads them and
    // also presses OK in the settings.
    if (state != "empty")
        LoadThrough(main, "Mgeno", Fixture("genotypes.txt"));
    if (state == "confirmed") {
        main.OpenGeneralSettings();
        Click(main, "frmGenerel", "Command2");
    }
    messages_.Take();

    // A disabled entry may still be delivered by some menu system; the
    // handler itself answers with the guard message.
    const QByteArray name = command.toLatin1();
    // The two analysis commands are called through OpenAnalysisDialog with their MenuKind; every
    // other command has its entry forced enabled and triggered.
    if (command == "Multilocus_Genotypes") {
        main.OpenAnalysisDialog(MenuKind::Multilocus);
    } else if (command == "AnlRAPD") {
        main.OpenAnalysisDialog(MenuKind::Rapd);
    } else {
        QAction* entry = MenuEntry(main, name.constData());
        entry->setEnabled(true);
        entry->trigger();
    }
    // Exactly one message, the expected guard, and nothing else.
    QCOMPARE(messages_.Take(), QStringList{message});
    if (!window.isEmpty())
        QVERIFY(main.windows().Find(window) == nullptr);
}

void MenuStateTest::cancelledOrFailedLoadChangesNothing() {
    MainWindow& main = *main_;
    LoadThrough(main, "Mgeno", Fixture("genotypes.txt"));
    main.OpenGeneralSettings();
    Click(main, "frmGenerel", "Command2");
    messages_.Take();
    // This snapshot of the confirmed state is what both the cancelled and the failed load must
    // leave unchanged.
    const QStringList confirmed = EnabledEntries(main);

    // A cancelled dialog: nothing at all.
    LoadThrough(main, "Quant", QString());
    QCOMPARE(messages_.Take(), QStringList());
    QCOMPARE(EnabledEntries(main), confirmed);
    // The kind stays Multilocus even though the Quant entry was used.
    QCOMPARE(main.workspace().Data.DataKind, SampleDataKind::Multilocus);

    // A malformed file: the reader's message, naming the file, and nothing else.
    LoadThrough(main, "Mgeno", Fixture("truncated-record.txt"));
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("truncated-record.txt"), qPrintable(shown.first()));
    QCOMPARE(EnabledEntries(main), confirmed);
    // The data set name, sample count and MenuSettingsDone of the earlier load survive the failed
    // read.
    QCOMPARE(main.workspace().Data.DataSetName, std::string("Beech stand, eight trees"));
    QCOMPARE(main.workspace().Data.SampleCount, 8);
    QCOMPARE(main.workspace().Flags.MenuSettingsDone, 1);
}

void MenuStateTest::pairsPerClassWindowIsASnapshot() {
    MainWindow& main = *main_;
    LoadThrough(main, "Mgeno", Fixture("genotypes.txt"));
    main.OpenGeneralSettings();
    Find<QLineEdit>(main, "frmGenerel", "Text2")->setText(QStringLiteral("3"));
    Find<QLineEdit>(main, "frmGenerel", "Text3")->setText(QStringLiteral("20"));
    Click(main, "frmGenerel", "Command2");
    messages_.Take();

    MenuEntry(main, "DataPoints")->trigger();
    auto* list = Find<QListWidget>(main, "frmDia2", "List1");
    QVERIFY(list != nullptr);
    QStringList expected;
    // The expected lines come from PairsPerClassLines applied to the workspace's classes, so the
    // window must list exactly those lines in that order.
    for (const std::string& line : PairsPerClassLines(main.workspace().Classes, 3, '.'))
        expected.append(QString::fromStdString(line));
    QCOMPARE(ListEntries(list), expected);
    // With 3 in Text2 the list has 5 lines; after 2 is typed there, the reopened window has 4.
    QCOMPARE(list->count(), 5);
    // The third line starts with 1, 0 and 20 joined by dashes; 20 is the value typed into Text3.
    QVERIFY(list->item(2)->text().startsWith("1    -    0    -    20    -    "));

    // New settings do not change the open window; reopening shows them.
    main.OpenGeneralSettings();
    Find<QLineEdit>(main, "frmGenerel", "Text2")->setText(QStringLiteral("2"));
    Click(main, "frmGenerel", "Command2");
    messages_.Take();
    MenuEntry(main, "DataPoints")->trigger();
    // Triggering the entry with the window already open keeps its old lines; only closing it
    // through mnuClose and opening it again rebuilds them.
    QCOMPARE(ListEntries(list), expected);
    main.windows().Find(QStringLiteral("frmDia2"))->findChild<QAction*>("mnuClose")->trigger();
    QVERIFY(main.windows().Find(QStringLiteral("frmDia2")) == nullptr);
    MenuEntry(main, "DataPoints")->trigger();
    QCOMPARE(Find<QListWidget>(main, "frmDia2", "List1")->count(), 4);
}

void MenuStateTest::windowsExistOnce() {
    MainWindow& main = *main_;
    MenuEntry(main, "About")->trigger();
    QWidget* about = main.windows().Find(QStringLiteral("frmAbout2"));
    QVERIFY(about != nullptr);
    QCOMPARE(about->windowTitle(), QStringLiteral("About: Tolmara (TOL)"));
    // A second trigger must not create a second AboutWindow.
    MenuEntry(main, "About")->trigger();
    QCOMPARE(main.findChildren<AboutWindow*>().size(), 1);
    Click(main, "frmAbout2", "Command1");
    QVERIFY(main.windows().Find(QStringLiteral("frmAbout2")) == nullptr);

    // Each row gives the help entry, the window name it must register under and its title.
    const std::tuple<const char*, const char*, const char*> formats[] = {
        {"Mg", "frmFormat_ML", "Format: Input File Multilocus"},
        {"Af", "frmFormat_AF", "Format: Input File Allele Frequencies"},
        {"RAPD_Form", "frmFormat_RAPD", "Format: Input File RAPD/ AFLP"},
        {"QT", "frmFormat_QT", "Format: Input Quantitative Traits"},
    };
    for (const auto& [entry, name, caption] : formats) {
        MenuEntry(main, entry)->trigger();
        // Each entry is triggered twice; the count below checks the last of them, frmFormat_QT,
        // for a single window.
        MenuEntry(main, entry)->trigger();
        QWidget* window = main.windows().Find(QString::fromLatin1(name));
        QVERIFY2(window != nullptr, entry);
        QCOMPARE(window->windowTitle(), QString::fromLatin1(caption));
    }
    QCOMPARE(main.findChildren<FormatHelpWindow*>(QStringLiteral("frmFormat_QT")).size(), 1);
    Click(main, "frmFormat_QT", "Command1");
    QVERIFY(main.windows().Find(QStringLiteral("frmFormat_QT")) == nullptr);

    // The menu captions users see, accelerators included.
    QCOMPARE(MenuEntry(main, "Mgeno")->text(),
             QStringLiteral("&Multilocus Genotypes/ Haplotypes of Individuals"));
    QCOMPARE(MenuEntry(main, "Editor")->text(), QStringLiteral("St&art Editor"));
    QCOMPARE(MenuEntry(main, "Save_CSV")->text(), QStringLiteral("Save as CSV-File"));
    QCOMPARE(MenuEntry(main, "inputfile")->text(), QStringLiteral("&Format Input File"));
    QCOMPARE(main.windowTitle(), QStringLiteral("Tolmara"));
}

void MenuStateTest::saveErrorIsAMessage() {
    MainWindow& main = *main_;
    // The flags are set directly so that the save guards pass without a run.
    main.workspace().Flags.ResultsReady = 1;
    main.workspace().Flags.RunCompleted = 1;
    const QString impossible = QStringLiteral("/nonexistent-folder/report.txt");
    SetNextFileName(impossible);
    // The report cannot be written into the missing folder; one message naming the path is
    // expected.
    main.SaveReport();
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(impossible), qPrintable(shown.first()));

    // A cancelled save dialog writes nothing and says nothing.
    SetNextFileName(QString());
    main.SaveCsv();
    QCOMPARE(messages_.Take(), QStringList());
}

void MenuStateTest::editorIsFoundWithoutAShell() {
    // PATH is kept so it can be restored before the assertions that follow the search.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // No editor anywhere on the path: a message says so.
    qputenv("PATH", folder.path().toLocal8Bit());
    main_->StartEditor();
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains("No text editor"));

    // A common editor on the path is found and started as a program.
    QFile fake(folder.filePath("mousepad"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\nexit 0\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::optional<EditorCommand> editor = FindTextEditor();
    qputenv("PATH", path);
    QVERIFY(editor.has_value());
    // The program is the full path found on PATH, and it is started with no arguments.
    QCOMPARE(editor->program, folder.filePath("mousepad"));
    QVERIFY(editor->arguments.isEmpty());

    // A desktop entry's field codes are dropped: the editor opens no file.
    const std::optional<EditorCommand> fromEntry =
        CommandFromDesktopExec(QStringLiteral("sh --new-window %U"));
    QVERIFY(fromEntry.has_value());
    QCOMPARE(fromEntry->arguments, QStringList{"--new-window"});
}

QTEST_MAIN(MenuStateTest)
#include "MenuStateTest.moc"
