/*
 * Builds a window that shows a chart model made from results. It creates one save button per entry
 * of kFormatFiles, plus a Close button that Escape also clicks. ShowResults and ShowNoResults set
 * or clear model_ and enable or disable the save buttons to match. SaveAs asks for a file name,
 * sets its extension with ChartFileName and writes model_ through WriteReportingFailure.
 */
#include "ui/GraphWindow.h"

#include "output/FileOutput.h"
#include "ui/ChartPanel.h"
#include "ui/FileDialogs.h"
#include "ui/Messages.h"
#include "ui/ProposedFileName.h"
#include "ui/UserFormat.h"
#include "workspace/Workspace.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace tolmara::ui {

namespace {

// Each format with its file name extension, its save dialog filter and the
// button that saves it.
struct FormatFile {
    ChartFormat format;
    const char* extension;
    const char* filter;
    const char* button;
    const char* caption;
};
// This table drives both the buttons made in the constructor and the lookup in FileOf; the button
// field is each button's object name.
constexpr FormatFile kFormatFiles[] = {
    {ChartFormat::Svg, "svg", "SVG images (*.svg)", "Command1", "Save as &SVG..."},
    {ChartFormat::Png, "png", "PNG images (*.png)", "Command2", "Save as &PNG..."},
    {ChartFormat::Pdf, "pdf", "PDF documents (*.pdf)", "Command3", "Save as P&DF..."},
};

// A format missing from the table falls back to the first entry, SVG.
const FormatFile& FileOf(ChartFormat format) {
    for (const FormatFile& file : kFormatFiles) {
        if (file.format == format)
            return file;
    }
    return kFormatFiles[0];
}

} // namespace

// "a.png" saved as SVG has a chart extension, so it keeps its dot and becomes "a.svg"; "report"
// and "report." both become "report.svg".
QString ChartFileName(const QString& chosen, ChartFormat format) {
    const QString extension = QString::fromLatin1(FileOf(format).extension);
    const std::optional<ChartFormat> named = ChartFormatOfPath(CorePath(chosen));
    if (named == format)
        return chosen;
    if (named.has_value())
        return chosen.left(chosen.lastIndexOf(QLatin1Char('.')) + 1) + extension;
    // A name ending in a dot has its separator already.
    return chosen + (chosen.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
           extension;
}

GraphWindow::GraphWindow(const Results& results, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("Graph"));

    panel_ = new ChartPanel(this);

    auto* buttons = new QHBoxLayout;
    for (const FormatFile& file : kFormatFiles) {
        auto* button = new QPushButton(QString::fromLatin1(file.caption), this);
        button->setObjectName(QString::fromLatin1(file.button));
        const ChartFormat format = file.format;
        // Each lambda captures its own copy of the format, so each button saves in its own format.
        connect(button, &QPushButton::clicked, this, [this, format] { SaveAs(format); });
        buttons->addWidget(button);
        saveButtons_.push_back(button);
    }
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Command4"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    // Escape clicks Close, so both end in QWidget::close.
    connect(escape, &QShortcut::activated, close, &QPushButton::click);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_, 1);
    layout->addLayout(buttons);
    resize(540, 650); // fits a laptop screen of 768 pixels with the title bar
    ShowResults(results);
}

GraphWindow::~GraphWindow() = default;

void GraphWindow::ShowResults(const Results& results) {
    model_ = BuildChartModel(results, results.MarkedCorrection);
    proposedName_ = ProposedResultsName(results);
    panel_->ShowChart(*model_);
    for (QPushButton* button : saveButtons_)
        button->setEnabled(true);
}

// With model_ cleared, SaveAs refuses with a message even if it is called while the buttons are
// disabled.
void GraphWindow::ShowNoResults() {
    model_.reset();
    panel_->ShowNote(QString::fromLatin1(kNoCurrentResultsNote));
    for (QPushButton* button : saveButtons_)
        button->setEnabled(false);
}

void GraphWindow::SaveAs(ChartFormat format) {
    if (!model_) {
        ShowMessage(QString::fromLatin1(kNoResults));
        return;
    }
    const FormatFile& file = FileOf(format);
    const QString chosen =
        ChooseSaveFileName(this, QString::fromLatin1(file.filter),
                           QString::fromLatin1(file.extension), CoreText(proposedName_));
    // An empty name means the save dialog was cancelled: nothing is written.
    if (chosen.isEmpty())
        return;
    const QString fileName = ChartFileName(chosen, format);
    // The final name is converted with CorePath; a failure to write is reported by
    // WriteReportingFailure.
    WriteReportingFailure(fileName, [&] { SaveChart(*model_, CorePath(fileName), format); });
}

} // namespace tolmara::ui
