/*
 * Builds a separate window whose single list shows, in a fixed-width font, the text lines made
 * from the workspace's distance classes. When the last run has completed and its results are
 * ready, the list also gets a blank line, a heading and the lines made from that run's result. The
 * list is filled only in the constructor, so later changes to the workspace do not reach an open
 * window. The File menu's Close closes it.
 */
#include "ui/PairsPerClassWindow.h"

#include "output/ResultsText.h"
#include "ui/UserFormat.h"
#include "workspace/Workspace.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QMenuBar>

namespace tolmara::ui {

PairsPerClassWindow::PairsPerClassWindow(const Workspace& workspace, QWidget* parent)
    : QMainWindow(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("Pairs of data per distance class"));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* close = file->addAction(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("mnuClose"));
    connect(close, &QAction::triggered, this, &QWidget::close);

    auto* list1 = new QListWidget(this);
    list1->setObjectName(QStringLiteral("List1"));
    // A fixed-width font gives every character the same width, so text that is laid out in columns
    // with spaces lines up.
    list1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const int classCount = WholeCount(workspace.Settings.ClassCount);
    for (const std::string& line :
         PairsPerClassLines(workspace.Classes, classCount, UserDecimalSymbol())) {
        list1->addItem(CoreText(line));
    }
    // After a run of these classes, what each class holds.
    if (workspace.Flags.RunCompleted == 1 && workspace.Flags.ResultsReady == 1) {
        list1->addItem(QString());
        list1->addItem(QStringLiteral("Last run: distances of the pairs and samples taking part"));
        for (const std::string& line : ClassDiagnosticsLines(workspace.Result, UserDecimalSymbol()))
            list1->addItem(CoreText(line));
    }
    setCentralWidget(list1);
    resize(520, 360);
}

} // namespace tolmara::ui
