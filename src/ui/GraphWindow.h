#pragma once
// The graph window: the correlogram or distogram of the current results,
// scaled to the window, with buttons that save the same chart as SVG, PNG or
// PDF.

#include "plot/ChartModel.h"
#include "plot/ChartRenderer.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace tolmara {
struct Results;
}

namespace tolmara::ui {

class ChartPanel;

// The name a chart is saved under: the chosen name when it ends with the
// format's extension; another chart extension (.svg, .png, .pdf) replaced by
// it, so that the name tells what the file holds; otherwise the extension
// appended.
QString ChartFileName(const QString& chosen, ChartFormat format);

class GraphWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmGraph";

    GraphWindow(const Results& results, QWidget* parent);
    ~GraphWindow() override;

    // The window follows the current results: redrawn when a run finishes,
    // emptied with a note when the results are gone (new data, new settings,
    // a cancelled run).
    void ShowResults(const Results& results);
    void ShowNoResults();
    bool HasResults() const { return model_.has_value(); }

    // The save buttons (Command1 SVG, Command2 PNG, Command3 PDF): the save
    // dialog, then the chart written whole or a message saying why not.
    void SaveAs(ChartFormat format);

  private:
    std::optional<ChartModel> model_; // what the window shows and saves
    std::string proposedName_;        // data set and measure, for the save dialog
    ChartPanel* panel_ = nullptr;
    std::vector<QPushButton*> saveButtons_;
};

} // namespace tolmara::ui
