#pragma once
// Help window: the RAPD/AFLP band file explained by an annotated example.

#include "ui/FormatHelpWindow.h"

namespace tolmara::ui {

class frmFormat_RAPD : public FormatHelpWindow {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmFormat_RAPD";

    explicit frmFormat_RAPD(frmStart& main);
};

} // namespace tolmara::ui
