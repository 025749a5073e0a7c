#pragma once
// Help window: the allele frequency file explained by an annotated example.

#include "ui/FormatHelpWindow.h"

namespace tolmara::ui {

class frmFormat_AF : public FormatHelpWindow {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmFormat_AF";

    explicit frmFormat_AF(frmStart& main);
};

} // namespace tolmara::ui
