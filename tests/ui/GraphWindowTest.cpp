// The graph window: reached through "Show &Graph" only with a finished run,
// opened once, following the current results, and saved in each format
// through the save dialog, with write errors as messages.

#include "UiTestSupport.h"

#include "ui/GraphWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

namespace {

// Returns the whole file, or an empty array when the file cannot be opened, so a missing or
// unwritten chart makes the caller's contains checks fail instead of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Accepts the bytes only if the first element is named svg and the reader then reaches the end
// without an XML error; the later elements are read through but not inspected.
bool IsWellFormedSvg(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    bool svgRoot = false;
    while (!xml.atEnd()) {
        // The svgRoot flag limits the name test to the first start element, so a document such as
        // <html><svg/></html> is refused at once, while nested elements under the root pass.
        if (xml.readNext() == QXmlStreamReader::StartElement && !svgRoot) {
            if (xml.name() != QLatin1String("svg"))
                return false;
            svgRoot = true;
        }
    }
    // Empty bytes yield no start element, so svgRoot stays false and the answer is false; a
    // document cut off after the opening <svg> leaves hasError set and is refused too.
    return svgRoot && !xml.hasError();
}

} // namespace

// Each test slot, and each data row of a data-driven slot, gets a new MainWindow from init and
// loses it at cleanup, so no run, open window or flag carries over; messages_ collects whatever
// the window shows meanwhile.
class GraphWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    void init() { main_ = std::make_unique<MainWindow>(); }
    void cleanup() { main_.reset(); }

    void entryFollowsFinishedRuns();
    void windowFollowsTheCurrentResults();
    // By the QtTest convention each _data slot fills the rows that the slot of the same name reads
    // back with QFETCH.
    void savesEachFormat_data();
    void savesEachFormat();
    void chartFileNames_data();
    void chartFileNames();
    void writeErrorIsAMessage();

  private:
    // Loads the small genotype file, confirms the settings (99 permutations,
    // 3 classes of 20) and runs Moran's I to the end.
    void RunMoransI() {
        // The settings are confirmed with Command2 before the analysis dialog is opened;
        // MenuStateTest shows that an analysis asked for before that opens frmGenerel instead.
        LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
        main_->OpenGeneralSettings();
        Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(QStringLiteral("99"));
        Find<QLineEdit>(*main_, "frmGenerel", "Text2")->setText(QStringLiteral("3"));
        Find<QLineEdit>(*main_, "frmGenerel", "Text3")->setText(QStringLiteral("20"));
        Click(*main_, "frmGenerel", "Command2");
        main_->OpenAnalysisDialog(MenuKind::Multilocus);
        // Option2 is the measure whose saved chart is later expected to contain "Moran".
        Click(*main_, "frmAn_ML", "Option2");
        Click(*main_, "frmAn_ML", "Command1");
        // A failing QVERIFY here returns from this helper only; the calling slot goes on with its
        // own checks.
        QVERIFY(WaitForRunEnd(*main_));
        QCOMPARE(main_->workspace().Flags.RunCompleted, 1);
        // Dropping these messages lets each caller start its own message checks from an empty
        // recorder.
        messages_.Take(); // the thin-class warnings of the small file
    }

    MessageRecorder messages_;
    std::unique_ptr<MainWindow> main_;
};

void GraphWindowTest::entryFollowsFinishedRuns() {
    MainWindow& main = *main_;
    // The caption, accelerator included, is checked before any run, so the entry exists from
    // program start.
    QCOMPARE(MenuEntry(main, "ShowGraph")->text(), QStringLiteral("Show &Graph"));
    RunMoransI();
    QVERIFY(Enabled(main, "Ergebnisse"));
    QVERIFY(Enabled(main, "ShowGraph"));

    // A new load closes "&Results" with everything in it.
    LoadThrough(main, "Mgeno", Fixture("genotypes.txt"));
    QVERIFY(!Enabled(main, "Ergebnisse"));

    // OK in the settings opens "&Results" again, without the graph until
    // the next run; the command itself still finds the earlier results.
    main.OpenGeneralSettings();
    Click(main, "frmGenerel", "Command2");
    messages_.Take();
    QVERIFY(Enabled(main, "Ergebnisse"));
    // ShowGraph is also required to match SFile, so the graph entry follows the report save entry
    // after settings are confirmed.
    QVERIFY(!Enabled(main, "ShowGraph"));
    QCOMPARE(Enabled(main, "ShowGraph"), Enabled(main, "SFile"));
}

void GraphWindowTest::windowFollowsTheCurrentResults() {
    MainWindow& main = *main_;
    RunMoransI();
    MenuEntry(main, "ShowGraph")->trigger();
    // The window is looked up by GraphWindow::kName in the main window's registry; qobject_cast
    // yields null both when nothing is registered and when another type is, and the next check
    // catches either.
    auto* graph =
        qobject_cast<GraphWindow*>(main.windows().Find(QString::fromLatin1(GraphWindow::kName)));
    QVERIFY(graph != nullptr);
    QCOMPARE(graph->windowTitle(), QStringLiteral("Graph"));
    // A second trigger must reuse the open window: findChildren still counts one GraphWindow.
    MenuEntry(main, "ShowGraph")->trigger();
    QCOMPARE(main.findChildren<GraphWindow*>().size(), 1);
    QCOMPARE(messages_.Take(), QStringList());

    // The save dialog offers the data set and the measure as the name.
    QTemporaryDir folder;
    const QString before = folder.filePath("before.svg");
    // SetNextFileName scripts the answer of the next file dialog, so the Command1 click saves into
    // the temporary folder without user input.
    SetNextFileName(before);
    Click(main, "frmGraph", "Command1");
    QVERIFY(ReadAll(before).contains("Moran"));
    // For the fixture whose data set is named "Beech stand, eight trees" (see MenuStateTest), the
    // proposal joins its words with hyphens, drops the comma and appends the measure and the
    // format's extension.
    QCOMPARE(QFileInfo(LastProposedFileName()).fileName(),
             QStringLiteral("Beech-stand-eight-trees-moran.svg"));

    // The main window stays usable: a new run with another measure redraws
    // the open window.
    main.OpenAnalysisDialog(MenuKind::Multilocus);
    // The same graph pointer is used after this second run, so the open window is redrawn rather
    // than replaced.
    Click(main, "frmAn_ML", "Option3");
    Click(main, "frmAn_ML", "Command1");
    QVERIFY(WaitForRunEnd(main));
    messages_.Take();
    QVERIFY(graph->HasResults());
    const QString after = folder.filePath("after.svg");
    SetNextFileName(after);
    Click(main, "frmGraph", "Command1");
    QVERIFY(ReadAll(after).contains("Geary"));

    // Confirming settings makes the results unavailable: the window empties
    // with a note and saves nothing.
    main.OpenGeneralSettings();
    Click(main, "frmGenerel", "Command2");
    messages_.Take();
    // Confirming the settings clears the current results, and the window then disables its save
    // button.
    QVERIFY(!graph->HasResults());
    QVERIFY(!Find<QPushButton>(main, "frmGraph", "Command1")->isEnabled());
    QCOMPARE(graph->findChild<QLabel*>("ChartNote")->text(),
             QString::fromLatin1(kNoCurrentResultsNote));
    // SaveAs is called directly because the button is disabled; with no results it answers with
    // the kNoResults message and writes nothing.
    graph->SaveAs(ChartFormat::Svg);
    QCOMPARE(messages_.Take(), QStringList{kNoResults});

    // The next finished run fills it again.
    main.OpenAnalysisDialog(MenuKind::Multilocus);
    // No Option is clicked, so the dialog keeps the measure chosen before, and the reopened window
    // later saves a chart naming Geary.
    Click(main, "frmAn_ML", "Command1");
    QVERIFY(WaitForRunEnd(main));
    messages_.Take();
    QVERIFY(graph->HasResults());
    QVERIFY(Find<QPushButton>(main, "frmGraph", "Command1")->isEnabled());

    // Closed by its own button; opened again, it shows the latest run.
    Click(main, "frmGraph", "Command4");
    QVERIFY(main.windows().Find(QString::fromLatin1(GraphWindow::kName)) == nullptr);
    MenuEntry(main, "ShowGraph")->trigger();
    const QString reopened = folder.filePath("reopened.svg");
    SetNextFileName(reopened);
    Click(main, "frmGraph", "Command1");
    QVERIFY(ReadAll(reopened).contains("Geary"));
    QCOMPARE(messages_.Take(), QStringList());
}

void GraphWindowTest::savesEachFormat_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("extension");
    QTest::newRow("SVG") << "Command1"
                         << "svg";
    QTest::newRow("PNG") << "Command2"
                         << "png";
    QTest::newRow("PDF") << "Command3"
                         << "pdf";
}

void GraphWindowTest::savesEachFormat() {
    QFETCH(QString, button);
    QFETCH(QString, extension);
    MainWindow& main = *main_;
    RunMoransI();
    main.ShowGraph();
    // Click takes a C string; buttonName holds the Latin-1 bytes for both clicks of this row.
    const QByteArray buttonName = button.toLatin1();

    // A name without extension gets the format's.
    QTemporaryDir folder;
    SetNextFileName(folder.filePath("correlogram"));
    Click(main, "frmGraph", buttonName.constData());
    QCOMPARE(messages_.Take(), QStringList());
    // Listing only files proves exactly one was written, with the format's extension added, and no
    // extra file under the bare name.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"correlogram." + extension});
    const QByteArray written = ReadAll(folder.filePath("correlogram." + extension));
    if (extension == "svg") {
        QVERIFY(IsWellFormedSvg(written));
    } else if (extension == "png") {
        const QImage image = QImage::fromData(written, "PNG");
        QVERIFY(!image.isNull());
        // The PNG is decoded and must have the fixed size of 1250 by 1406 pixels.
        QCOMPARE(image.size(), QSize(1250, 1406));
    } else {
        QVERIFY(written.startsWith("%PDF-"));
        // The trailer is compared after trimming, so trailing whitespace after %%EOF is accepted.
        QVERIFY(written.trimmed().endsWith("%%EOF"));
    }

    // A cancelled dialog writes nothing and says nothing.
    SetNextFileName(QString());
    Click(main, "frmGraph", buttonName.constData());
    QCOMPARE(messages_.Take(), QStringList());
    // The count stays at one: only the file from the first save exists.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

void GraphWindowTest::chartFileNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("saved");
    // The format column holds the enum as int, and chartFileNames casts it back. Together the rows
    // give the rule: an extension matching the format, in any case, is kept; another chart
    // format's is replaced (moran.svg as PNG gives moran.png); anything else stays and gets the
    // format's extension (moran.txt becomes moran.txt.svg, "2.5 km" becomes "2.5 km.svg"); a dot
    // in a folder is ignored; and a final dot is not doubled (moran. becomes moran.png).
    const int svg = static_cast<int>(ChartFormat::Svg), png = static_cast<int>(ChartFormat::Png),
              pdf = static_cast<int>(ChartFormat::Pdf);
    QTest::newRow("its own extension") << "/data/moran.svg" << svg << "/data/moran.svg";
    QTest::newRow("its own, in capitals") << "/data/MORAN.PDF" << pdf << "/data/MORAN.PDF";
    QTest::newRow("no extension") << "/data/moran" << png << "/data/moran.png";
    QTest::newRow("another chart format's") << "/data/moran.svg" << png << "/data/moran.png";
    QTest::newRow("a dot in the folder only")
        << "/data/run.2/moran" << pdf << "/data/run.2/moran.pdf";
    QTest::newRow("an unrelated extension") << "/data/moran.txt" << svg << "/data/moran.txt.svg";
    QTest::newRow("a dot in the name")
        << "/data/classes of 2.5 km" << svg << "/data/classes of 2.5 km.svg";
    QTest::newRow("a final dot") << "/data/moran." << png << "/data/moran.png";
}

void GraphWindowTest::chartFileNames() {
    QFETCH(QString, chosen);
    QFETCH(int, format);
    QFETCH(QString, saved);
    // ChartFileName is a free function, so these rows need no window or run.
    QCOMPARE(ChartFileName(chosen, static_cast<ChartFormat>(format)), saved);
}

void GraphWindowTest::writeErrorIsAMessage() {
    MainWindow& main = *main_;
    RunMoransI();
    main.ShowGraph();
    // The folder does not exist, so the PDF write fails.
    const QString impossible = QStringLiteral("/nonexistent-folder/graph.pdf");
    SetNextFileName(impossible);
    Click(main, "frmGraph", "Command3");
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    // Exactly one message is expected, and it must name the failed path; QVERIFY2 prints it on
    // failure.
    QVERIFY2(shown.first().contains(impossible), qPrintable(shown.first()));
    QVERIFY(!QFile::exists(impossible));
    // The failure leaves the graph window open.
    QVERIFY(main.windows().Find(QString::fromLatin1(GraphWindow::kName)) != nullptr);
}

QTEST_MAIN(GraphWindowTest)
#include "GraphWindowTest.moc"
