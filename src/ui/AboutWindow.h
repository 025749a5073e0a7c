#pragma once
// The About window: name, version and year of the program, what it does and
// how to cite it, drawn by the program.

#include <QWidget>

namespace tolmara::ui {

class AboutWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmAbout2";

    explicit AboutWindow(QWidget* parent);
};

} // namespace tolmara::ui
