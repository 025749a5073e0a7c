#pragma once
// A window that documents one input file format by an annotated example and
// a "Close" button that returns to the main window.

#include "ui/AnnotatedExamplePicture.h"

#include <QWidget>

namespace tolmara::ui {

class frmStart;

class FormatHelpWindow : public QWidget {
    Q_OBJECT

  protected:
    FormatHelpWindow(frmStart& main, const char* name, const QString& caption,
                     QList<ExampleLine> example);
};

} // namespace tolmara::ui
