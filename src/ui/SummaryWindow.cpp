/*
 * Builds the readable summary of the Workspace's results and shows it in a read-only, unwrapped,
 * fixed-width text window with a save button. SummaryOfWorkspace adds the settings the results do
 * not carry and hands both to FormatSummary. ShowResults and ShowNoResults switch the window
 * between its two states. summary_ keeps the core's text for Save, so the file gets those bytes
 * rather than the text box's contents. An empty summary_ means there is nothing to save.
 */
#include "ui/SummaryWindow.h"

#include "output/FileOutput.h"
#include "output/RunSummary.h"
#include "ui/FileDialogs.h"
#include "ui/Messages.h"
#include "ui/ProposedFileName.h"
#include "ui/UserFormat.h"
#include "workspace/Workspace.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace tolmara::ui {

std::string SummaryOfWorkspace(const Workspace& workspace) {
    const Results& results = workspace.Result;
    const DataSetFields& data = workspace.Data;
    SummaryOptions options;
    options.correction = results.MarkedCorrection;
    std::string leftOut;
    // Entries are numbered from 1: with LocusSelected {1, 0, 1, 0}, leftOut becomes "2, 4". Any
    // value other than 1 counts as left out.
    for (std::size_t k = 0; k < data.LocusSelected.size(); ++k) {
        if (data.LocusSelected[k] != 1)
            leftOut += (leftOut.empty() ? "" : ", ") + std::to_string(k + 1);
    }
    options.extraSettings.emplace_back("left out", leftOut.empty() ? "none" : leftOut);
    if (results.DataKind == SampleDataKind::Multilocus) {
        const AnalysisOptions& analysis = workspace.Options;
        // Any ploidy other than 1 is reported as "2".
        options.extraSettings.emplace_back("ploidy", analysis.Ploidy == 1 ? "1" : "2");
        char text[32];
        // %.15g gives up to 15 significant digits without trailing zeros, so 0.05 becomes "0.05".
        // The 32-byte buffer holds such a number with its sign and exponent.
        std::snprintf(text, sizeof text, "%.15g", analysis.MinAlleleFreq);
        options.extraSettings.emplace_back("min allele freq", text);
        std::snprintf(text, sizeof text, "%.15g", analysis.MaxAllelesPerLocus);
        options.extraSettings.emplace_back("max alleles", text);
    }
    return FormatSummary(results, options);
}

SummaryWindow::SummaryWindow(const Workspace& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("Summary"));

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("SummaryText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    save_ = new QPushButton(QStringLiteral("&Save as Text-File..."), this);
    save_->setObjectName(QStringLiteral("SaveSummary"));
    connect(save_, &QPushButton::clicked, this, &SummaryWindow::Save);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("CloseSummary"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Escape clicks Close, so it closes the window exactly as the button does.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, close, &QPushButton::click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);
    resize(900, 560);
    // Filled before the window is shown, so it never appears empty.
    ShowResults(workspace);
}

void SummaryWindow::ShowResults(const Workspace& workspace) {
    summary_ = SummaryOfWorkspace(workspace);
    // The results' proposed name with "-summary" appended, offered later in the save dialog.
    proposedName_ = ProposedResultsName(workspace.Result) + "-summary";
    text_->setPlainText(CoreText(summary_));
    save_->setEnabled(true);
}

void SummaryWindow::ShowNoResults() {
    summary_.clear();
    // Only the text box shows the note. summary_ stays empty, so Save refuses rather than writing
    // the note to a file.
    text_->setPlainText(QString::fromLatin1(kNoCurrentResultsNote));
    save_->setEnabled(false);
}

QString SummaryWindow::Text() const {
    return text_->toPlainText();
}

void SummaryWindow::Save() {
    // Guards a direct call made when there are no results, since the button alone is disabled
    // then.
    if (summary_.empty()) {
        ShowMessage(QString::fromLatin1(kNoResults));
        return;
    }
    const QString fileName = ChooseSaveFileName(this, QStringLiteral("Text files (*.txt)"),
                                                QStringLiteral("txt"), CoreText(proposedName_));
    // An empty name from the dialog writes nothing.
    if (fileName.isEmpty())
        return;
    // CorePath turns the chosen name into the form the core opens. The writing runs inside
    // WriteReportingFailure.
    WriteReportingFailure(fileName, [&] { WriteTextFile(CorePath(fileName), summary_); });
}

} // namespace tolmara::ui
