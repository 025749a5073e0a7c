#pragma once
// The results view of the main window: the per-class table of the current
// results beside their graph (a splitter between them), and below the table
// the results of the run as a whole (the Mantel test, Oden's criterion, the
// x-intercept). The table's cells, the graph and the summary text all come
// from the core's outputs, so the view says what the saved files say. The
// table copies to the clipboard as tab-separated text, heading row first.

#include "output/ResultsText.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace tolmara {
struct Results;
}

namespace tolmara::ui {

class ChartPanel;

class ResultsView : public QWidget {
    Q_OBJECT

  public:
    explicit ResultsView(QWidget* parent = nullptr);

    void ShowResults(const Results& results);
    // Empties the view: nothing of earlier results stays to be copied.
    void Clear();
    bool HasResults() const { return !table_.headings.empty(); }

    // The table as it goes to the clipboard; empty without results.
    QString TableText() const;
    // "Copy table", its context-menu entry and Ctrl+C.
    void CopyTable();

  private:
    ResultsTable table_;
    QLabel* title_ = nullptr;
    QTableWidget* cells_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* copy_ = nullptr;
    ChartPanel* chart_ = nullptr;
    QSplitter* splitter_ = nullptr;
};

} // namespace tolmara::ui
