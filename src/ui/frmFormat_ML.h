#pragma once
// Help window: the multilocus genotype file explained by an annotated example.

#include "ui/FormatHelpWindow.h"

namespace tolmara::ui {

class frmFormat_ML : public FormatHelpWindow {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmFormat_ML";

    explicit frmFormat_ML(frmStart& main);
};

} // namespace tolmara::ui
