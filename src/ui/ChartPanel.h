#pragma once
// The chart of a run's results drawn as large as the panel allows, keeping
// its proportions, or a note in its place when there are no results to
// show. The graph window and the results view of the main window both show
// their chart through it; it owns the scene it draws.

#include "plot/ChartModel.h"

#include <QString>
#include <QWidget>

#include <memory>

class QGraphicsScene;
class QLabel;
class QStackedLayout;

namespace tolmara::ui {

class ChartPanel : public QWidget {
    Q_OBJECT

  public:
    explicit ChartPanel(QWidget* parent = nullptr);
    ~ChartPanel() override;

    // Draws the chart of the model.
    void ShowChart(const ChartModel& model);
    // Drops the chart and shows the note instead.
    void ShowNote(const QString& note);

    bool HasChart() const { return scene_ != nullptr; }
    QString Note() const;

  private:
    std::unique_ptr<QGraphicsScene> scene_;
    class FittedView* view_ = nullptr;
    QLabel* note_ = nullptr;
    QStackedLayout* pages_ = nullptr;
};

} // namespace tolmara::ui
