/*
 * Shows proposed distance classes in a two-column table of ranges and pair counts, with notes
 * below it, or a single note in place of the table when the layout has an error. Range text
 * follows the boundary rule: under the upper rule each class includes its upper limit and the
 * first class also its lower limit. Limits are shown to six significant digits.
 */
#include "ui/ClassPreview.h"

#include "spatial/ClassScheme.h"
#include "ui/UserFormat.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace tolmara::ui {

namespace {

// Six significant digits: equal-count limits are distances of pairs, with
// all their digits, and the list is there to be read at a glance.
QString LimitText(double value) {
    char buffer[32];
    // Rounds through text: 12.3456789 becomes "12.3457", which is read back and formatted as a
    // number box shows it.
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return NumberBoxText(std::strtod(buffer, nullptr));
}

// "(10, 20)" under the strict rule, "[0, 10]" and "(10, 20]" under the
// upper rule, "> 50" for the class beyond the last limit.
QString ClassRangeText(double lower, double upper, bool upperRule, bool first) {
    // An infinite upper limit marks the open-ended last class.
    if (std::isinf(upper))
        return QStringLiteral("> ") + LimitText(lower);
    const QChar open = upperRule && first ? QLatin1Char('[') : QLatin1Char('(');
    const QChar close = upperRule ? QLatin1Char(']') : QLatin1Char(')');
    return open + LimitText(lower) + QStringLiteral(", ") + LimitText(upper) + close;
}

} // namespace

ClassPreview::ClassPreview(QWidget* parent)
    : QGroupBox(QStringLiteral("Proposed classes"), parent) {
    setObjectName(QStringLiteral("ClassPreview"));
    table_ = new QTableWidget(0, 2);
    table_->setObjectName(QStringLiteral("ClassPreviewTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Distances"), QStringLiteral("Pairs")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("ClassPreviewNote"));
    note_->setWordWrap(true);
    show_ = new QPushButton(QStringLiteral("Show classes"));
    show_->setObjectName(QStringLiteral("ShowClassesButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note_, 1);
    bottom->addWidget(show_, 0, Qt::AlignTop);
    layout->addLayout(bottom);
}

void ClassPreview::ShowLayout(const ClassLayout& layout) {
    // On an error the table is emptied and only the error text is shown.
    if (!layout.error.empty()) {
        ShowNote(CoreText(layout.error));
        return;
    }
    const ClassLimits& limits = layout.limits;
    const bool upperRule = limits.Boundary == BoundaryRule::Upper;
    const int classes = static_cast<int>(limits.ClassUpper.size());
    table_->setRowCount(classes);
    for (int k = 0; k < classes; ++k) {
        table_->setVerticalHeaderItem(k, new QTableWidgetItem(QString::number(k + 1)));
        table_->setItem(k, 0,
                        new QTableWidgetItem(ClassRangeText(
                            limits.ClassLower[k], limits.ClassUpper[k], upperRule, k == 0)));
        // A class without a count shows 0.
        const double pairs =
            k < static_cast<int>(limits.PairsPerClass.size()) ? limits.PairsPerClass[k] : 0;
        // Counts are shown as whole numbers: 1234.0 gives "1234".
        auto* count = new QTableWidgetItem(QString::number(static_cast<long long>(pairs)));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(k, 1, count);
    }
    QStringList notes;
    // Reported only under the strict rule, whose ranges are open at both ends.
    if (!upperRule && limits.PairsAtZero > 0) {
        notes.append(
            QStringLiteral("Pairs at distance 0, in no class: %1.").arg(limits.PairsAtZero));
    }
    // A maximum of 0 means no cap and gives no note. The first arg fills %1 (the count) and the
    // second fills %2, whatever order they take in the text.
    if (limits.MaxDistance > 0) {
        notes.append(QStringLiteral("Pairs beyond the maximum distance %2: %1.")
                         .arg(limits.PairsBeyondCap)
                         .arg(LimitText(limits.MaxDistance)));
    }
    for (const std::string& warning : layout.warnings)
        notes.append(CoreText(warning));
    // An empty list clears an earlier note.
    note_->setText(notes.join(QLatin1Char('\n')));
}

void ClassPreview::ShowNote(const QString& note) {
    // Zero rows empties the table while keeping its headers.
    table_->setRowCount(0);
    note_->setText(note);
}

} // namespace tolmara::ui
