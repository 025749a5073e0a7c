#pragma once
// The main window's title picture: the program's name and short name, what
// it is for, the version and the year, drawn by the program.

#include <QWidget>

namespace tolmara::ui {

class TitlePicture : public QWidget {
    Q_OBJECT

  public:
    explicit TitlePicture(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {560, 300}; }
    QSize minimumSizeHint() const override { return {360, 220}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tolmara::ui
