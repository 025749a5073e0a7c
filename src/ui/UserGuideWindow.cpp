/*
 * Shows a Markdown guide, read from the Qt resources, in a text browser, with a search row above
 * it and a Close button below. Each user edit of the search field marks every match, up to
 * kMostMarks, as extra selections, then selects the match at or after the current one. Return,
 * Next, Previous and the standard find keys step on from that selection and wrap round the
 * document. Clicked links never load in the browser: web and mail links go to the desktop, bare
 * fragments scroll to their heading, and anything else is reported in the note label, which the
 * search also uses.
 */
#include "ui/UserGuideWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tolmara::ui {

namespace {

// More marks than this slow typing in the search field down and help no
// one: the first ones are marked, the search still finds them all.
constexpr int kMostMarks = 2000;

// The anchor a Markdown heading gets where the guide is read on the web:
// lower case, punctuation dropped, blanks become hyphens. The guide's own
// table of contents links to these.
QString HeadingAnchor(const QString& heading) {
    QString anchor;
    // Only a plain space becomes a hyphen, other blanks and punctuation are dropped, and letters
    // of any script are kept, so "Search & Replace" gives "search--replace".
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

} // namespace

UserGuideWindow::UserGuideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // WindowManager::Show requires the object name to equal the name the window is shown under.
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("Tolmara User Guide"));

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("SearchField"));
    search_->setPlaceholderText(QStringLiteral("Search the guide"));
    search_->setClearButtonEnabled(true);
    auto* previous = new QPushButton(QStringLiteral("&Previous"));
    previous->setObjectName(QStringLiteral("FindPrevious"));
    auto* next = new QPushButton(QStringLiteral("&Next"));
    next->setObjectName(QStringLiteral("FindNext"));
    // Holds "Not found" after a failed search, or the message about a link outside the guide; a
    // successful search clears it.
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("SearchNote"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Find:")));
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(previous);
    searchRow->addWidget(next);
    searchRow->addWidget(note_);

    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("GuideText"));
    // Links are followed here: headings of the guide, or the web browser.
    browser_->setOpenLinks(false);
    // The pictures are referred to relative to the guide.
    browser_->setSearchPaths({QStringLiteral(":/guide")});
    // Without the resource the browser holds a plain one-line message, which the search still
    // works on.
    QFile guide(QString::fromLatin1(kGuideResource));
    if (guide.open(QIODevice::ReadOnly))
        browser_->setMarkdown(QString::fromUtf8(guide.readAll()));
    else
        browser_->setPlainText(QStringLiteral("The user guide is missing from this build of the "
                                              "program."));

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("Command1"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);

    connect(search_, &QLineEdit::textEdited, this, &UserGuideWindow::OnSearchEdited);
    connect(search_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(browser_, &QTextBrowser::anchorClicked, this, &UserGuideWindow::OnLinkClicked);
    // Shift+Return steps backwards only while the search field has the focus; the standard find
    // shortcuts below work anywhere in the window.
    auto* backward = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), search_);
    backward->setContext(Qt::WidgetShortcut);
    connect(backward, &QShortcut::activated, this, [this] { FindNext(true); });
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this,
            [this] { FindNext(); });
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this,
            [this] { FindNext(true); });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    // Escape goes through the Close button, so it closes the window the same way a click does.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, close,
            &QPushButton::click);

    resize(860, 720);
    search_->setFocus(Qt::OtherFocusReason);
}

bool UserGuideWindow::FindNext(bool backward) {
    const QString text = search_->text();
    if (text.isEmpty()) {
        note_->clear();
        return false;
    }
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // Qt's find starts at the text cursor, ignores case and selects the match, so the next call
    // starts past it.
    bool found = browser_->find(text, flags);
    if (!found) {
        // Round the end of the guide, as a search field in a browser does.
        QTextCursor cursor(browser_->document());
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        // The user's place is kept, so a text found nowhere leaves the cursor and selection where
        // they were.
        const QTextCursor keep = browser_->textCursor();
        browser_->setTextCursor(cursor);
        found = browser_->find(text, flags);
        if (!found)
            browser_->setTextCursor(keep);
    }
    note_->setText(found ? QString() : QStringLiteral("Not found"));
    return found;
}

void UserGuideWindow::OnSearchEdited() {
    HighlightAll();
    // Typing refines the match where it stands: search again from its start.
    QTextCursor cursor = browser_->textCursor();
    // Collapsing the selection to its start lets the current match be found again as it grows:
    // with "sea" selected from 100 to 103, typing "r" searches "sear" from 100 rather than from
    // 103.
    cursor.setPosition(cursor.selectionStart());
    browser_->setTextCursor(cursor);
    FindNext();
}

void UserGuideWindow::HighlightAll() {
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = search_->text();
    if (!text.isEmpty()) {
        QTextCharFormat mark;
        mark.setBackground(QColor(255, 230, 120));
        QTextCursor found = browser_->document()->find(text);
        // document()->find also ignores case, so the marks agree with what FindNext selects.
        while (!found.isNull() && marks.size() < kMostMarks) {
            marks.append({found, mark});
            // Searching on from a match starts after it, so matches never overlap: "aa" in "aaaa"
            // is marked twice.
            found = browser_->document()->find(text, found);
        }
    }
    // An empty list removes the marks of the previous text.
    browser_->setExtraSelections(marks);
}

void UserGuideWindow::OnLinkClicked(const QUrl& link) {
    if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https") ||
        link.scheme() == QLatin1String("mailto")) {
        QDesktopServices::openUrl(link);
        return;
    }
    // Only a fragment with no path, as the guide's table of contents uses, is looked up among the
    // headings; an unknown anchor, or a link with a path, ends in the note below.
    if (link.hasFragment() && link.path().isEmpty() && ScrollToHeading(link.fragment()))
        return;
    // Other documents of the sources (the batch tool's options, ...) are not
    // built into the program.
    note_->setText(QStringLiteral("%1 is not part of this guide").arg(link.toString()));
}

bool UserGuideWindow::ScrollToHeading(const QString& anchor) {
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        // headingLevel() is zero for blocks that are not Markdown headings, and the first heading
        // whose anchor matches wins.
        if (block.blockFormat().headingLevel() == 0 || HeadingAnchor(block.text()) != anchor)
            continue;
        QTextCursor cursor(block);
        // Placing the cursor at the heading makes the next search start there.
        browser_->setTextCursor(cursor);
        const QRectF place = browser_->document()->documentLayout()->blockBoundingRect(block);
        // The block's top in document co-ordinates is the scroll value that puts the heading at
        // the top of the view, as far as the scroll range allows.
        browser_->verticalScrollBar()->setValue(static_cast<int>(place.top()));
        return true;
    }
    return false;
}

} // namespace tolmara::ui
