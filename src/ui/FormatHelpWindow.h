#pragma once
// A window that documents one input file format by an annotated example and
// a "Close" button that returns to the main window.

#include "ui/FormatExamples.h"

#include <QWidget>

namespace tolmara::ui {

class MainWindow;

class FormatHelpWindow : public QWidget {
    Q_OBJECT

  public:
    FormatHelpWindow(MainWindow& main, NativeFormat format);
};

} // namespace tolmara::ui
