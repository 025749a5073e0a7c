/*
 * Shows one run's results: a bold title, a read-only table, a summary text, and a chart beside
 * them in a splitter, plus a copy button and a Ctrl+C action. ShowResults builds the table model
 * once and keeps it in table_; the cells on screen and the text copied to the clipboard both come
 * from that model. Clear returns the view to an empty state with copying disabled. The constructor
 * ends with Clear, so the view starts empty.
 */
#include "ui/ResultsView.h"

#include "output/RunSummary.h"
#include "plot/ChartModel.h"
#include "ui/ChartPanel.h"
#include "ui/UserFormat.h"
#include "workspace/Workspace.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tolmara::ui {

ResultsView::ResultsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ResultsView"));

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("ResultsTitle"));
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);

    cells_ = new QTableWidget(this);
    cells_->setObjectName(QStringLiteral("ResultsTable"));
    cells_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The whole table is what gets copied: a selection would suggest
    // that only part of it does.
    cells_->setSelectionMode(QAbstractItemView::NoSelection);
    // The table can still take the focus by click or Tab, even though nothing in it can be
    // selected.
    cells_->setFocusPolicy(Qt::StrongFocus);
    cells_->verticalHeader()->setVisible(false);
    // Rows as high as their text: ten classes fit without scrolling.
    cells_->verticalHeader()->setDefaultSectionSize(cells_->fontMetrics().height() + 6);
    cells_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cells_->horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cells_->setWordWrap(false);
    // A right click shows the widget's own actions, which here is the Copy table action added
    // below.
    cells_->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* copyAction = new QAction(QStringLiteral("Copy table"), this);
    copyAction->setObjectName(QStringLiteral("CopyTableAction"));
    copyAction->setShortcut(QKeySequence::Copy);
    // Ctrl+C anywhere in the main window while the view is shown; the
    // summary's own selected text still copies itself when it has the focus.
    copyAction->setShortcutContext(Qt::WindowShortcut);
    connect(copyAction, &QAction::triggered, this, &ResultsView::CopyTable);
    cells_->addAction(copyAction);
    // The action is added to the view as well as the table. The table lists it in its context
    // menu, and the view is what makes the window-wide shortcut active while the view is shown.
    addAction(copyAction);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("InferenceSummary"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    copy_ = new QPushButton(QStringLiteral("Copy table"), this);
    copy_->setObjectName(QStringLiteral("CopyTable"));
    copy_->setToolTip(QStringLiteral("Copies the table with its headings as tab-separated text, "
                                     "for a spreadsheet (Ctrl+C)"));
    connect(copy_, &QPushButton::clicked, this, &ResultsView::CopyTable);

    auto* tableSide = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tableSide);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(title_);
    tableLayout->addWidget(cells_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_);
    buttons->addStretch();
    tableLayout->addLayout(buttons);
    tableLayout->addWidget(summary_);
    tableLayout->addStretch();

    chart_ = new ChartPanel(this);
    chart_->setObjectName(QStringLiteral("ResultsChart"));

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("ResultsSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(tableSide);
    splitter_->addWidget(chart_);
    // The table gets the room it needs first; the graph keeps its shape
    // in whatever is left.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    // The start widths are 600 and 400 pixels; later resizing is shared between the two sides 3:2.
    splitter_->setSizes({600, 400});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // Sets the empty state, with the copy button disabled, until the first results arrive.
    Clear();
}

void ResultsView::ShowResults(const Results& results) {
    // One correction is passed to the table, the summary and the chart, so all three mark the same
    // results.
    const Correction correction = results.MarkedCorrection;
    table_ = MakeResultsTable(results, correction, UserDecimalSymbol());

    title_->setText(CoreText(ReportTitle(results.DataKind, results.AnalysisOption)));

    cells_->clear();
    cells_->setColumnCount(static_cast<int>(table_.headings.size()));
    cells_->setRowCount(static_cast<int>(table_.rows.size()));
    QStringList headings;
    for (const std::string& heading : table_.headings)
        headings.append(CoreText(heading));
    cells_->setHorizontalHeaderLabels(headings);
    for (std::size_t row = 0; row < table_.rows.size(); ++row) {
        const std::vector<std::string>& cells = table_.rows[row];
        // A row with fewer cells than there are headings leaves its remaining cells empty.
        for (std::size_t column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(CoreText(cells[column]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cells_->setItem(static_cast<int>(row), static_cast<int>(column), item);
        }
    }
    // No cell is marked as current until the user clicks one.
    cells_->setCurrentCell(-1, -1);
    // No taller than its rows, so that the summary follows right below;
    // with many classes the table scrolls.
    cells_->setMaximumHeight(
        cells_->horizontalHeader()->sizeHint().height() + cells_->verticalHeader()->length() +
        cells_->horizontalScrollBar()->sizeHint().height() + 2 * cells_->frameWidth());

    // The reference line comes first on its own line; the pairs-in-no-class line and the inference
    // summary follow directly after it. trimmed drops the whitespace left at either end when a
    // part is empty.
    summary_->setText(CoreText(SummaryReferenceLine(results) + "\n" +
                               SummaryPairsInNoClassLine(results) +
                               FormatInferenceSummary(results, correction))
                          .trimmed());
    chart_->ShowChart(BuildChartModel(results, correction));
    copy_->setEnabled(true);
}

void ResultsView::Clear() {
    table_ = {};
    title_->clear();
    cells_->clear();
    cells_->setRowCount(0);
    cells_->setColumnCount(0);
    // Lifts the height cap that ShowResults set, so an empty table does not keep an old row-based
    // height.
    cells_->setMaximumHeight(QWIDGETSIZE_MAX);
    summary_->clear();
    // An empty note takes the place of the previous chart.
    chart_->ShowNote(QString());
    copy_->setEnabled(false);
}

QString ResultsView::TableText() const {
    // An empty string when no results are shown.
    return HasResults() ? CoreText(TabSeparatedText(table_)) : QString();
}

void ResultsView::CopyTable() {
    // Without results, the clipboard is left untouched.
    if (HasResults())
        QApplication::clipboard()->setText(TableText());
}

} // namespace tolmara::ui
