// What the desktop program keeps between sessions (in a settings file of the
// test's own, never the user's), File > Open..., Open Recent, a dropped
// file, and the keyboard shortcuts.

#include "UiTestSupport.h"

#include "ui/DataKindChoice.h"
#include "ui/GraphWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

namespace {

// Keeps the order of RecentFiles(), which the tests expect to have the most recently loaded file
// first.
QStringList RecentPaths(const MainWindow& main) {
    QStringList paths;
    for (const RecentFile& file : main.RecentFiles())
        paths.append(file.path);
    return paths;
}

// The recent list holds absolute paths, so the expected fixture paths are made absolute too.
QString Absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// Drops the file onto the main window as a file manager would.
void DropFile(MainWindow& main, const QString& fileName) {
    // The mime data lives on the stack through both events, since sendEvent delivers each one
    // before it returns.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fileName)});
    const QPoint centre = main.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    // The drag enter must be accepted, and this is checked before the drop is sent.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &drop);
    QVERIFY(drop.isAccepted());
    // The file opens once the drop has ended.
    QTest::qWait(50);
}

} // namespace

class SessionTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    // Each test gets a new temporary folder with its own INI settings file, which the window reads
    // and writes in place of the user's settings.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        store_ =
            std::make_unique<QSettings>(folder_->filePath("tolmara.ini"), QSettings::IniFormat);
        main_ = std::make_unique<MainWindow>(store_.get());
    }
    // The window goes first, then the settings store it was given, then the folder that holds the
    // file.
    void cleanup() {
        main_.reset();
        store_.reset();
        folder_.reset();
    }

    void choicesRememberedBetweenSessions();
    void openRecentOpensAsLastTime();
    void aMissingRecentFileIsNamedAndTakenOff();
    void droppedFileOpensByItsKind();
    void keyboardShortcuts();

  private:
    // Destroys the current window before building a new one over the same store, as a restart
    // would. main_ is left empty, so a caller either moves the new window back into main_ or lets
    // it go.
    std::unique_ptr<MainWindow> NextSession() {
        main_.reset();
        return std::make_unique<MainWindow>(store_.get());
    }

    MessageRecorder messages_;
    // Declared in the order folder, store, window, so even destruction without cleanup() runs
    // window, store, folder.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<MainWindow> main_;
};

void SessionTest::choicesRememberedBetweenSessions() {
    // The window size, the settings and the two analysis options chosen here are what the next
    // session must bring back.
    main_->resize(700, 520);
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    main_->OpenGeneralSettings();
    Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(QStringLiteral("250"));
    Find<QLineEdit>(*main_, "frmGenerel", "Text4")->setText(QStringLiteral("99"));
    auto* correction = Find<QComboBox>(*main_, "frmGenerel", "CorrectionBox");
    correction->setCurrentIndex(correction->findText(QStringLiteral("progressive")));
    Find<QCheckBox>(*main_, "frmGenerel", "MantelCheck")->click();
    Click(*main_, "frmGenerel", "Command2");
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    Click(*main_, "frmAn_ML", "Option2");
    Click(*main_, "frmAn_ML", "Option6");
    Click(*main_, "frmAn_ML", "Command1");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    // The window is closed before NextSession() destroys it.
    main_->close();

    std::unique_ptr<MainWindow> next = NextSession();
    // The next session must bring back the window size, the folder of the last loaded file as
    // LastFolder(), and a recent list holding that one absolute path.
    QCOMPARE(next->size(), QSize(700, 520));
    QCOMPARE(LastFolder(), QFileInfo(Fixture("genotypes.txt")).absolutePath());
    QCOMPARE(RecentPaths(*next), QStringList{Absolute(Fixture("genotypes.txt"))});
    // The next data set opens the dialogs with the choices of the last run.
    LoadThrough(*next, "Mgeno", Fixture("genotypes-6pgd.txt"));
    next->OpenGeneralSettings();
    QCOMPARE(Find<QLineEdit>(*next, "frmGenerel", "Text1")->text(), QStringLiteral("250"));
    QCOMPARE(Find<QLineEdit>(*next, "frmGenerel", "Text4")->text(), QStringLiteral("99"));
    QCOMPARE(Find<QComboBox>(*next, "frmGenerel", "CorrectionBox")->currentText(),
             QStringLiteral("progressive"));
    QVERIFY(Find<QCheckBox>(*next, "frmGenerel", "MantelCheck")->isChecked());
    // The settings are confirmed before the analysis dialog is opened, as in the first session.
    Click(*next, "frmGenerel", "Command2");
    messages_.Take();
    next->OpenAnalysisDialog(MenuKind::Multilocus);
    QVERIFY(Find<QRadioButton>(*next, "frmAn_ML", "Option2")->isChecked());
    QVERIFY(Find<QRadioButton>(*next, "frmAn_ML", "Option6")->isChecked());
    // Moving the window into main_ makes cleanup() destroy it before the store it uses.
    main_ = std::move(next);
}

void SessionTest::openRecentOpensAsLastTime() {
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    LoadThrough(*main_, "Quant", Fixture("traits.txt"));
    // Two loads give two entries, with the most recent first.
    QCOMPARE(RecentPaths(*main_),
             (QStringList{Absolute(Fixture("traits.txt")), Absolute(Fixture("genotypes.txt"))}));
    // Loading a file again moves it to the front.
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    QCOMPARE(RecentPaths(*main_).first(), Absolute(Fixture("genotypes.txt")));
    // Loading genotypes.txt again did not add a second entry for it.
    QCOMPARE(RecentPaths(*main_).size(), 2);

    QMenu* recent = main_->findChild<QMenu*>(QStringLiteral("Recent"));
    QCOMPARE(recent->actions().size(), 2);
    // genotypes.txt is now in front, so action 1 is traits.txt. It opens as before, with
    // continuous data and no messages.
    recent->actions().at(1)->trigger();
    QCOMPARE(main_->workspace().Data.DataKind, SampleDataKind::Kontinuierlich);
    QCOMPARE(messages_.Take(), QStringList());
}

void SessionTest::aMissingRecentFileIsNamedAndTakenOff() {
    // The copy sits in the test's own folder so it can be deleted. After traits.txt is loaded, the
    // copy is entry 1.
    const QString copy = folder_->filePath("stand.txt");
    QVERIFY(QFile::copy(Fixture("genotypes.txt"), copy));
    LoadThrough(*main_, "Mgeno", copy);
    LoadThrough(*main_, "Quant", Fixture("traits.txt"));
    QVERIFY(QFile::remove(copy));

    main_->OpenRecentFile(main_->RecentFiles().at(1));
    // The missing file is named by its absolute path in native separators.
    QCOMPARE(messages_.Take(),
             QStringList{QStringLiteral("%1 no longer exists; it has been taken off the recent "
                                        "files.")
                             .arg(QDir::toNativeSeparators(Absolute(copy)))});
    // The entry leaves both the list and the menu, while the loaded traits data stays as it was.
    QCOMPARE(RecentPaths(*main_), QStringList{Absolute(Fixture("traits.txt"))});
    QCOMPARE(main_->findChild<QMenu*>(QStringLiteral("Recent"))->actions().size(), 1);
    QCOMPARE(main_->workspace().Data.DataKind, SampleDataKind::Kontinuierlich);
    // The next session does not offer it either.
    QCOMPARE(RecentPaths(*NextSession()), QStringList{Absolute(Fixture("traits.txt"))});
}

void SessionTest::droppedFileOpensByItsKind() {
    // A file of this program's own format: the user says the kind.
    SetNextDataKind(SampleDataKind::RAPD);
    DropFile(*main_, Fixture("bands.txt"));
    QCOMPARE(main_->workspace().Data.DataKind, SampleDataKind::RAPD);
    // The newest recent entry records how the file was opened, here as "bands".
    QCOMPARE(main_->RecentFiles().front().kind, QStringLiteral("bands"));

    // Cancelling the choice changes nothing.
    SetNextDataKind(std::nullopt);
    // With the choice cancelled, the data kind stays RAPD from the drop before.
    DropFile(*main_, Fixture("genotypes.txt"));
    QCOMPARE(main_->workspace().Data.DataKind, SampleDataKind::RAPD);

    // A file of another program goes to the import dialog, its format recognised.
    QString shownFormat;
    // The callback records the format the dialog shows, fills in the sample sheet and returns
    // true.
    AnswerImportDialog([&](ImportDialog& dialog) {
        shownFormat = dialog.findChild<QComboBox*>(QStringLiteral("Format"))->currentText();
        dialog.findChild<QLineEdit*>(QStringLiteral("SampleSheet"))
            ->setText(ImportTestFile("beech-sheet.csv"));
        return true;
    });
    DropFile(*main_, ImportTestFile("beech.gen"));
    QCOMPARE(shownFormat, QStringLiteral("Genepop"));
    QCOMPARE(main_->workspace().Data.DataKind, SampleDataKind::Multilocus);
    // A file opened through the import dialog is recorded with the kind "import".
    QCOMPARE(main_->RecentFiles().front().kind, QStringLiteral("import"));
    messages_.Take();
}

void SessionTest::keyboardShortcuts() {
    // Key clicks reach the shortcuts only once the window is shown and active.
    main_->show();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    // Ctrl+O opens any data file.
    SetNextFileName(Fixture("genotypes.txt"));
    SetNextDataKind(SampleDataKind::Multilocus);
    QTest::keyClick(main_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(main_->workspace().Data.DataKind, SampleDataKind::Multilocus);
    main_->OpenGeneralSettings();
    Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(QStringLiteral("99"));
    Click(*main_, "frmGenerel", "Command2");
    messages_.Take();
    // The window is activated again after the settings dialog, so the next key goes to it.
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));

    // Ctrl+R opens the analysis dialog of the data, where Ctrl+R calculates.
    QTest::keyClick(main_.get(), Qt::Key_R, Qt::ControlModifier);
    // The analysis dialog is found among the window's open windows by its name.
    QVERIFY(main_->windows().Find("frmAn_ML") != nullptr);
    Click(*main_, "frmAn_ML", "Option1");
    // (The offscreen platform does not activate the dialog for key events.)
    auto* calculate = Find<QPushButton>(*main_, "frmAn_ML", "Command1");
    // The button carries Ctrl+R, and animateClick stands in for pressing it.
    QCOMPARE(calculate->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    calculate->animateClick();
    // animateClick fires only after a delay, so QTRY_VERIFY polls until the run has started or
    // already ended.
    QTRY_VERIFY(main_->run().IsRunning() || main_->workspace().Flags.RunCompleted == 1);
    QVERIFY(WaitForRunEnd(*main_));
    QCOMPARE(main_->workspace().Flags.RunCompleted, 1);
    messages_.Take();
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));

    // Ctrl+G shows the graph, Ctrl+S saves the report.
    QTest::keyClick(main_.get(), Qt::Key_G, Qt::ControlModifier);
    // Ctrl+G must open the graph window, found by GraphWindow::kName.
    QVERIFY(main_->windows().Find(QString::fromLatin1(GraphWindow::kName)) != nullptr);
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    // The report path lies in the test's folder and answers the save dialog. The file must exist
    // afterwards and no message must have been shown.
    const QString report = folder_->filePath("report.txt");
    SetNextFileName(report);
    QTest::keyClick(main_.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(report));
    QCOMPARE(messages_.Take(), QStringList());
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(SessionTest)
#include "SessionTest.moc"
