#pragma once
// A one-line label for text that may be longer than the room it gets (the
// status line's data set name): what does not fit ends in "...", and the
// whole text shows as the tooltip.

#include <QLabel>

namespace tolmara::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return fullText_; }

    // Any width will do: the text is shortened to fit.
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Elide();

    QString fullText_;
};

} // namespace tolmara::ui
