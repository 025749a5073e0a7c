/*
 * Draws an example file's lines in a fixed-width font with notes in a column to their right,
 * underlining in red the blank-separated value each note names. A line with at most one note keeps
 * it on the line's own row; a line with more notes gets one extra row per note, each linked to its
 * value by red connectors. sizeHint and paintEvent share a row height of five quarters of the
 * font's line spacing and a note column four blanks past the widest line, so the hint fits what is
 * painted.
 */
#include "ui/AnnotatedExamplePicture.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace tolmara::ui {

namespace {

constexpr int kMargin = 16;
constexpr int kNoteGapChars = 4;

// Start and length of the token-th blank-separated value, a trailing comma
// left out ("PGDH_A," underlines PGDH_A).
std::pair<int, int> TokenSpan(const QString& line, int token) {
    int index = 0;
    int at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == u' ')
            ++at;
        const int start = at;
        while (at < line.size() && line[at] != u' ')
            ++at;
        // Only trailing blanks were left.
        if (start == at)
            break;
        if (index == token) {
            int length = at - start;
            if (length > 1 && line[start + length - 1] == u',')
                --length;
            return {start, length};
        }
        ++index;
    }
    return {0, 0};
}

bool HasOwnRows(const ExampleLine& line) {
    // A single note stays on the line's own row.
    return line.notes.size() > 1;
}

} // namespace

AnnotatedExamplePicture::AnnotatedExamplePicture(QList<ExampleLine> lines, QWidget* parent)
    : QWidget(parent), lines_(std::move(lines)),
      font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    font_.setPointSize(11);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
}

int AnnotatedExamplePicture::RowCount() const {
    // A line with three notes takes four rows; a line with none or one takes one.
    int rows = 0;
    for (const ExampleLine& line : lines_)
        rows += 1 + (HasOwnRows(line) ? line.notes.size() : 0);
    return rows;
}

QSize AnnotatedExamplePicture::sizeHint() const {
    const QFontMetrics metrics(font_);
    int textWidth = 0;
    int noteWidth = 0;
    for (const ExampleLine& line : lines_) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line.text));
        for (const ExampleNote& note : line.notes)
            noteWidth = std::max(noteWidth, metrics.horizontalAdvance(note.text));
    }
    const int gap = metrics.horizontalAdvance(QString(kNoteGapChars, u' '));
    return {2 * kMargin + textWidth + gap + noteWidth,
            2 * kMargin + RowCount() * metrics.lineSpacing() * 5 / 4};
}

void AnnotatedExamplePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font_);
    const QFontMetrics metrics(font_);
    const int rowHeight = metrics.lineSpacing() * 5 / 4;

    int textWidth = 0;
    for (const ExampleLine& line : lines_)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line.text));
    // Computed as in sizeHint, so the notes sit in the column the hint made room for.
    const int noteX = kMargin + textWidth + metrics.horizontalAdvance(QString(kNoteGapChars, u' '));
    const QPen notePen(QColor(0, 0, 140));
    const QPen redPen(QColor(200, 0, 0), 2);
    const QPen connectorPen(QColor(200, 0, 0), 1);

    auto baseline = [&](int row) { return kMargin + row * rowHeight + metrics.ascent(); };
    // Returns the drawn segment so that a connector can start at its middle; returns an empty
    // QLine when the token is not on the line.
    auto underline = [&](const QString& text, int row, int token) {
        const auto [start, length] = TokenSpan(text, token);
        if (length == 0)
            return QLine();
        const int x0 = kMargin + metrics.horizontalAdvance(text.left(start));
        const int x1 = x0 + metrics.horizontalAdvance(text.mid(start, length));
        // Just under the baseline, within the descent.
        const int y = baseline(row) + metrics.descent() / 2 + 2;
        painter.setPen(redPen);
        painter.drawLine(x0, y, x1, y);
        return QLine(x0, y, x1, y);
    };

    int row = 0;
    for (const ExampleLine& line : lines_) {
        painter.setPen(Qt::black);
        painter.drawText(kMargin, baseline(row), line.text);
        if (!HasOwnRows(line)) {
            for (const ExampleNote& note : line.notes) {
                if (note.token >= 0)
                    underline(line.text, row, note.token);
                painter.setPen(notePen);
                painter.drawText(noteX, baseline(row), note.text);
            }
            ++row;
            continue;
        }
        // Several notes: the rightmost value takes the first row below the
        // line, so the red lines never cross.
        QList<ExampleNote> notes = line.notes;
        // Stable, so notes on the same token keep their order; whole-line notes (token -1) end up
        // last.
        std::stable_sort(
            notes.begin(), notes.end(),
            [](const ExampleNote& a, const ExampleNote& b) { return a.token > b.token; });
        const int lineRow = row;
        for (const ExampleNote& note : notes) {
            ++row;
            // The vertical middle of the note's text on its row.
            const int noteMiddle = baseline(row) - metrics.ascent() / 2 + metrics.descent() / 2;
            if (note.token >= 0) {
                const QLine mark = underline(line.text, lineRow, note.token);
                const int x = (mark.x1() + mark.x2()) / 2;
                painter.setPen(connectorPen);
                painter.drawLine(x, mark.y1(), x, noteMiddle);
                // Stops one blank short of the note text.
                painter.drawLine(x, noteMiddle, noteX - metrics.horizontalAdvance(u' '),
                                 noteMiddle);
            }
            painter.setPen(notePen);
            painter.drawText(noteX, baseline(row), note.text);
        }
        // Moves past the last note row to the next line.
        ++row;
    }
}

} // namespace tolmara::ui
