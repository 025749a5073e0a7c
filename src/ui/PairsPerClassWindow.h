#pragma once
// The pairs-per-class window: the distance classes with their limits and
// the number of sample pairs in each, as they stood when the window opened.

#include <QMainWindow>

namespace tolmara {
struct Workspace;
}

namespace tolmara::ui {

class PairsPerClassWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr const char* kName = "frmDia2";

    PairsPerClassWindow(const Workspace& workspace, QWidget* parent);
};

} // namespace tolmara::ui
