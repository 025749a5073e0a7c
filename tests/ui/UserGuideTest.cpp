// Help > User Guide: the guide built into the program opens at its first
// heading, its search finds, marks and goes round, and says when a text is
// not in it; links within the guide move to their heading.

#include "UiTestSupport.h"

#include "ui/UserGuideWindow.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace tolmara::ui;
using namespace tolmara::ui::test;

class UserGuideTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    void init() {
        main_ = std::make_unique<MainWindow>();
        MenuEntry(*main_, "UserGuide")->trigger();
        guide_ = qobject_cast<UserGuideWindow*>(main_->windows().Find(UserGuideWindow::kName));
        QVERIFY(guide_ != nullptr);
    }
    void cleanup() { main_.reset(); }

    void opensAtTheFirstHeadingFromF1();
    void searchFindsMarksAndGoesRound();
    void linksWithinTheGuideMoveToTheirHeading();

  private:
    void Search(const QString& text) {
        auto* field = guide_->findChild<QLineEdit*>(QStringLiteral("SearchField"));
        field->clear();
        QTest::keyClicks(field, text);
    }
    QString Note() { return guide_->findChild<QLabel*>(QStringLiteral("SearchNote"))->text(); }
    QString Selected() { return guide_->browser()->textCursor().selectedText(); }

    std::unique_ptr<MainWindow> main_;
    UserGuideWindow* guide_ = nullptr;
};

void UserGuideTest::opensAtTheFirstHeadingFromF1() {
    const QTextBlock first = guide_->browser()->document()->firstBlock();
    QCOMPARE(first.text(), QStringLiteral("Tolmara user guide"));
    QCOMPARE(first.blockFormat().headingLevel(), 1);
    // The pictures the guide may show are built in beside it.
    QVERIFY(QFile::exists(QStringLiteral(":/guide/screenshots/main-window.png")));
    QCOMPARE(MenuEntry(*main_, "UserGuide")->shortcut(), QKeySequence(QKeySequence::HelpContents));
    // Opened again, the same window comes to the front.
    MenuEntry(*main_, "UserGuide")->trigger();
    QCOMPARE(main_->windows().Find(UserGuideWindow::kName), guide_);
}

void UserGuideTest::searchFindsMarksAndGoesRound() {
    Search(QStringLiteral("Mantel"));
    QCOMPARE(Selected().toLower(), QStringLiteral("mantel"));
    QCOMPARE(Note(), QString());
    const int marks = guide_->browser()->extraSelections().size();
    QVERIFY2(marks > 2, qPrintable(QString::number(marks)));
    const int first = guide_->browser()->textCursor().selectionStart();

    // Next and previous walk the places; past the last one it starts over.
    QVERIFY(guide_->FindNext());
    QVERIFY(guide_->browser()->textCursor().selectionStart() > first);
    QVERIFY(guide_->FindNext(true));
    QCOMPARE(guide_->browser()->textCursor().selectionStart(), first);
    for (int i = 0; i < marks; ++i)
        QVERIFY(guide_->FindNext());
    QCOMPARE(guide_->browser()->textCursor().selectionStart(), first);

    Search(QStringLiteral("xylophone"));
    QCOMPARE(Note(), QStringLiteral("Not found"));
    QVERIFY(guide_->browser()->extraSelections().isEmpty());
    Search(QStringLiteral("seed"));
    QCOMPARE(Note(), QString());
}

void UserGuideTest::linksWithinTheGuideMoveToTheirHeading() {
    QTextBrowser* browser = guide_->browser();
    guide_->show();
    QVERIFY(QTest::qWaitForWindowExposed(guide_));
    emit browser->anchorClicked(QUrl(QStringLiteral("#the-batch-tool")));
    QCOMPARE(browser->textCursor().block().text(), QStringLiteral("The batch tool"));
    QVERIFY(browser->verticalScrollBar()->value() > 0);
}

QTEST_MAIN(UserGuideTest)
#include "UserGuideTest.moc"
