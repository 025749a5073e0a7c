#pragma once
// A picture that explains a file format by an example: the first lines of an
// example file in a fixed-width font on the left, notes ("<= x-position") on
// the right, and the values a note points at underlined in red. A line with
// several notes gets them on rows of their own below it, each joined to its
// value by a red line.

#include <QList>
#include <QString>
#include <QWidget>

namespace tolmara::ui {

struct ExampleNote {
    int token = -1; // the blank-separated value pointed at (0 = first); -1 = the line as a whole
    QString text;
};

struct ExampleLine {
    QString text;
    QList<ExampleNote> notes;
};

class AnnotatedExamplePicture : public QWidget {
    Q_OBJECT

  public:
    explicit AnnotatedExamplePicture(QList<ExampleLine> lines, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int RowCount() const;

    QList<ExampleLine> lines_;
    QFont font_;
};

} // namespace tolmara::ui
