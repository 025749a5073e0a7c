/*
 * Builds a top-level window, owned by the main window, that shows one format's annotated example
 * in a scroll area. Its Close button can also be pressed with Escape.
 */
#include "ui/FormatHelpWindow.h"

#include "ui/MainWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace tolmara::ui {

FormatHelpWindow::FormatHelpWindow(MainWindow& main, NativeFormat format)
    : QWidget(&main, Qt::Window) {
    FormatExample example = ExampleOf(format);
    setObjectName(QString::fromLatin1(example.windowName));
    setWindowTitle(example.caption);

    // The lines are moved out of example, whose name and caption have already been used.
    auto* picture = new AnnotatedExamplePicture(std::move(example.lines));
    picture->setObjectName(QStringLiteral("Picture1"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(picture);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("Command1"));
    // main is captured by reference; as the window's parent it outlives the window. this->close is
    // spelled out because the local button is named close.
    connect(close, &QPushButton::clicked, this, [this, &main] {
        main.BringToFront();
        this->close();
    });
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, close, &QPushButton::click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    const QSize pictureSize = picture->sizeHint();
    resize(pictureSize.width() + 40, pictureSize.height() + 80);
}

} // namespace tolmara::ui
