#pragma once
// The graph window: the correlogram or distogram of the results as they
// stood when the window opened, scaled to the window, with buttons that save
// the same chart as SVG, PNG or PDF.

#include "plot/ChartModel.h"
#include "plot/ChartRenderer.h"

#include <QString>
#include <QWidget>

#include <memory>

class QGraphicsScene;

namespace tolmara {
struct Results;
}

namespace tolmara::ui {

// The name a chart is saved under: the chosen name when it ends with the
// format's extension; another chart extension (.svg, .png, .pdf) replaced by
// it, so that the name tells what the file holds; otherwise the extension
// appended.
QString ChartFileName(const QString& chosen, ChartFormat format);

class frmGraph : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmGraph";

    frmGraph(const Results& results, QWidget* parent);
    ~frmGraph() override;

    // The save buttons (Command1 SVG, Command2 PNG, Command3 PDF): the save
    // dialog, then the chart written whole or a message saying why not.
    void SaveAs(ChartFormat format);

  private:
    ChartModel model_; // what the window shows and saves
    std::unique_ptr<QGraphicsScene> scene_;
};

} // namespace tolmara::ui
