// The results view of the main window: after a run it shows one row per
// class with the run's values beside the graph, copies the table as the CSV
// has its numbers, and gives way to the title picture as soon as the
// results are gone.

#include "UiTestSupport.h"

#include "output/NumberText.h"
#include "output/ResultsText.h"
#include "ui/ChartPanel.h"
#include "ui/ResultsView.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

namespace {

// Joins the examples folder fixed at build time by TOLMARA_EXAMPLES_DIR with the given name, which
// is read as Latin-1.
QString Example(const char* name) {
    return QStringLiteral(TOLMARA_EXAMPLES_DIR "/") + QString::fromLatin1(name);
}

// Splits on '\n' and drops a single empty last element, so text ending in a newline gives no empty
// line: "a\nb\n" gives {"a","b"}, "" gives an empty list, and "a\n\n" still gives {"a",""}.
QStringList Lines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class ResultsViewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    // Runs before every test, so each test gets its own new, shown main window and no results
    // carry over from an earlier test.
    void init() {
        main_ = std::make_unique<MainWindow>();
        main_->show();
    }
    void cleanup() { main_.reset(); }

    void showsOneRowPerClassBesideTheGraph();
    void copiedTableHasTheCsvNumbers();
    void givesWayToTheTitlePicture_data();
    void givesWayToTheTitlePicture();
    void aNewRunReplacesTheResults();
    void namesThePairsInNoClassUnderTheReference();

  private:
    // Moran's I on the bundled beech stand with 99 permutations and the
    // proposed classes.
    void RunMoransI() {
        LoadThrough(*main_, "Mgeno", Example("genotypes.txt"));
        main_->OpenGeneralSettings();
        Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(QStringLiteral("99"));
        Click(*main_, "frmGenerel", "Command2");
        main_->OpenAnalysisDialog(MenuKind::Multilocus);
        Click(*main_, "frmAn_ML", "Option2");
        Click(*main_, "frmAn_ML", "Command1");
        // A failing QVERIFY or QCOMPARE here returns only from this helper, though the test is
        // already marked failed.
        QVERIFY(WaitForRunEnd(*main_));
        QCOMPARE(main_->workspace().Flags.RunCompleted, 1);
        // The messages the load, settings and run produced are taken here, so the tests see only
        // what comes after.
        messages_.Take();
    }
    // The tests compare this page with View() to see the results, or check its objectName against
    // "Picture1" to see the title picture.
    QWidget* CentralPage() {
        return main_->findChild<QStackedWidget*>(QStringLiteral("CentralArea"))->currentWidget();
    }
    ResultsView* View() { return main_->findChild<ResultsView*>(QStringLiteral("ResultsView")); }
    QTableWidget* Table() {
        return main_->findChild<QTableWidget*>(QStringLiteral("ResultsTable"));
    }

    // Declared before main_, so main_ is destroyed first when the test object goes.
    MessageRecorder messages_;
    std::unique_ptr<MainWindow> main_;
};

void ResultsViewTest::showsOneRowPerClassBesideTheGraph() {
    // Before any run the title picture is the central page.
    QCOMPARE(CentralPage()->objectName(), QStringLiteral("Picture1"));
    RunMoransI();
    QCOMPARE(CentralPage(), View());

    const Results& results = main_->workspace().Result;
    QTableWidget* table = Table();
    QCOMPARE(table->rowCount(), results.ClassCount);
    // The Observed column is found by its heading, not by a fixed index; it stays -1 if no heading
    // matches, which the QVERIFY catches.
    int observed = -1;
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c)->text() == QLatin1String("Observed"))
            observed = c;
    }
    QVERIFY(observed >= 0);
    // The expected cell is empty when the class has NoValue set, and otherwise is Observed
    // formatted by PatternText with the same arguments the check uses, 6 and '.'.
    for (int k = 0; k < results.ClassCount; ++k) {
        const auto row = static_cast<std::size_t>(k);
        const QString expected =
            results.NoValue[row] != 0
                ? QString()
                : QString::fromStdString(PatternText(results.Observed[row], 6, '.'));
        QCOMPARE(table->item(k, observed)->text(), expected);
    }

    // Besides the table, the view must hold a chart and a summary whose first line is the
    // reference value and which also names Oden's criterion and the x-intercept.
    QVERIFY(View()->findChild<ChartPanel*>(QStringLiteral("ResultsChart"))->HasChart());
    const QString summary = View()->findChild<QLabel*>(QStringLiteral("InferenceSummary"))->text();
    QVERIFY2(summary.startsWith(QStringLiteral("Reference value (no spatial structure): ")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Oden's criterion (whole correlogram): p = ")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("x-intercept: ")), qPrintable(summary));
    // The status bar says how the run ended.
    QVERIFY(
        main_->findChild<QLabel*>(QStringLiteral("RunStatus"))->text().startsWith("Finished in "));
}

void ResultsViewTest::copiedTableHasTheCsvNumbers() {
    RunMoransI();
    // Each way of copying puts the same table on the clipboard.
    const std::function<void()> copyWays[] = {
        [&] { View()->findChild<QPushButton*>(QStringLiteral("CopyTable"))->click(); },
        [&] { View()->findChild<QAction*>(QStringLiteral("CopyTableAction"))->trigger(); },
        [&] {
            main_->activateWindow();
            QTest::keySequence(main_.get(), QKeySequence::Copy);
        },
    };
    // The clipboard is cleared before each way, so text left by the way before cannot satisfy the
    // comparison.
    for (const auto& copy : copyWays) {
        QApplication::clipboard()->clear();
        copy();
        QCOMPARE(QApplication::clipboard()->text(), View()->TableText());
    }

    // After the loop the clipboard holds what the keyboard copy put there. The CSV has its '\r'
    // removed so that CRLF lines split the same way on '\n'.
    const QStringList copied = Lines(QApplication::clipboard()->text());
    const QStringList csv = Lines(QString::fromStdString(FormatCsv(main_->workspace().Result, '.'))
                                      .remove(QLatin1Char('\r')));
    // Equal line counts mean one heading line plus one line per class on both sides.
    QCOMPARE(copied.size(), csv.size());
    const QStringList headings = copied.first().split(QLatin1Char('\t'));
    // The first ten headings must come in this order, while p_two and p_holm may stand anywhere
    // after them.
    QCOMPARE(headings.mid(0, 10),
             (QStringList{"Class", "Lower", "Upper", "Pairs", "Mean distance", "CI low", "Observed",
                          "CI high", "P(D)<-CI", "P(D)>+CI"}));
    QVERIFY(headings.contains(QStringLiteral("p_two")));
    QVERIFY(headings.contains(QStringLiteral("p_holm")));

    // The CSV's fields: Distance (the upper limit), N Pairs, CI_1, D_ob,
    // D_ex, CI_2 and the two shares.
    const QChar separator = csv.first().at(QStringLiteral("Distance").size());
    // Each pair is {table column, CSV field}. For example, {2,0} puts Upper beside Distance and
    // {6,3} puts Observed beside D_ob. The table's Class, Lower and Mean distance columns and the
    // CSV's D_ex field have no partner.
    const std::pair<int, int> sameNumbers[] = {{2, 0}, {3, 1}, {5, 2}, {6, 3},
                                               {7, 5}, {8, 6}, {9, 7}};
    // Row 0 holds the headings on both sides and is skipped. The CSV fields are split on the
    // character that follows "Distance" in the CSV heading, so the check does not depend on which
    // separator the CSV uses.
    for (int row = 1; row < copied.size(); ++row) {
        const QStringList cells = copied[row].split(QLatin1Char('\t'));
        const QStringList fields = csv[row].split(separator);
        QCOMPARE(cells.size(), headings.size());
        QVERIFY2(!cells[6].isEmpty(), "every class of the beech stand has a value");
        for (const auto& [cell, field] : sameNumbers)
            QCOMPARE(cells[cell], fields[field]);
    }
}

// Each row names one way of making the results go away; the test body branches on it.
void ResultsViewTest::givesWayToTheTitlePicture_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("another file loaded") << "load";
    QTest::newRow("settings confirmed") << "settings";
}

void ResultsViewTest::givesWayToTheTitlePicture() {
    QFETCH(QString, change);
    RunMoransI();
    QCOMPARE(CentralPage(), View());
    if (change == QLatin1String("load")) {
        LoadThrough(*main_, "Quant", Example("traits.txt"));
    } else {
        main_->OpenGeneralSettings();
        Click(*main_, "frmGenerel", "Command2");
    }
    messages_.Take();
    // Whichever change was made, the title picture must be back and the table, results and table
    // text all empty.
    QCOMPARE(CentralPage()->objectName(), QStringLiteral("Picture1"));
    QCOMPARE(Table()->rowCount(), 0);
    QVERIFY(!View()->HasResults());
    QVERIFY(View()->TableText().isEmpty());

    // Nothing of the earlier results is left to copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The clipboard was given "before" first, so an unchanged clipboard shows that CopyTable wrote
    // nothing.
    View()->CopyTable();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void ResultsViewTest::aNewRunReplacesTheResults() {
    RunMoransI();
    // While the next run works, the results it will replace are not shown.
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    // Option3 picks a different analysis from the Option2 of RunMoransI, which is what lets the
    // title check at the end tell the new results apart.
    Click(*main_, "frmAn_ML", "Option3");
    Click(*main_, "frmAn_ML", "Command1");
    // This check runs straight after the click, so it relies on the run still being busy at that
    // moment.
    QVERIFY(main_->run().IsRunning());
    QCOMPARE(CentralPage()->objectName(), QStringLiteral("Picture1"));
    QVERIFY(!View()->HasResults());

    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    QCOMPARE(CentralPage(), View());
    QVERIFY2(View()->findChild<QLabel*>(QStringLiteral("ResultsTitle"))->text().contains("Geary"),
             qPrintable(View()->findChild<QLabel*>(QStringLiteral("ResultsTitle"))->text()));
}

// The run's results are copied and altered, then shown directly through ShowResults without
// another run.
void ResultsViewTest::namesThePairsInNoClassUnderTheReference() {
    RunMoransI();
    Results capped = main_->workspace().Result;
    capped.MaxDistance = 1000;
    capped.PairsInNoClass = 7;
    View()->ShowResults(capped);
    const QStringList lines =
        Lines(View()->findChild<QLabel*>(QStringLiteral("InferenceSummary"))->text());
    // More than two lines must exist before lines[0] and lines[1] are read; the second line must
    // give the PairsInNoClass count of 7 set above.
    QVERIFY(lines.size() > 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("Reference value (no spatial structure): ")),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], QStringLiteral("Pairs in no class (within the maximum distance, beyond the "
                                      "last limit): 7"));
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ResultsViewTest)
#include "ResultsViewTest.moc"
