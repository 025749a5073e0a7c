#pragma once
// Help window: the quantitative trait file explained by an annotated example.

#include "ui/FormatHelpWindow.h"

namespace tolmara::ui {

class frmFormat_QT : public FormatHelpWindow {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmFormat_QT";

    explicit frmFormat_QT(frmStart& main);
};

} // namespace tolmara::ui
