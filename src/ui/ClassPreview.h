#pragma once
// The classes the general settings would form, shown before OK: each
// class's limits and its number of pairs, the pairs beyond the cap and the
// core's warnings (classes merged by tied distances), or why no classes can
// be formed from what the fields hold.

#include <QGroupBox>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tolmara {
struct ClassLayout;
} // namespace tolmara

namespace tolmara::ui {

class ClassPreview : public QGroupBox {
    Q_OBJECT

  public:
    explicit ClassPreview(QWidget* parent = nullptr);

    void ShowLayout(const ClassLayout& layout);
    // No classes, and a note: a problem of the fields, or what to press.
    void ShowNote(const QString& note);

    QPushButton* showButton() const { return show_; }

  private:
    QTableWidget* table_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* show_ = nullptr;
};

} // namespace tolmara::ui
