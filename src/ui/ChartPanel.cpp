/*
 * Shows a run's chart in a non-interactive graphics view fitted to the panel, or a wrapped text
 * note, switching between the two on a stacked layout. The panel owns the scene and the view only
 * points at it, so each change detaches the view before the old scene is destroyed.
 */
#include "ui/ChartPanel.h"

#include "plot/ChartRenderer.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QStackedLayout>

namespace tolmara::ui {

// A picture: the legend and series take no clicks, and the scene is fitted
// to the view at every size.
class FittedView : public QGraphicsView {
  public:
    explicit FittedView(QWidget* parent) : QGraphicsView(parent) {
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setBackgroundBrush(Qt::white);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        // No clicks reach the scene.
        setInteractive(false);
    }

    QSize sizeHint() const override { return {520, 585}; }
    QSize minimumSizeHint() const override { return {240, 270}; }

    void Fit() {
        if (scene() != nullptr)
            fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
    }

  protected:
    // Refits on resize and on show, since the viewport only has its final size at those points.
    void resizeEvent(QResizeEvent* event) override {
        QGraphicsView::resizeEvent(event);
        Fit();
    }
    void showEvent(QShowEvent* event) override {
        QGraphicsView::showEvent(event);
        Fit();
    }
};

ChartPanel::ChartPanel(QWidget* parent) : QWidget(parent) {
    view_ = new FittedView(this);
    view_->setObjectName(QStringLiteral("Picture1"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("ChartNote"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    pages_ = new QStackedLayout(this);
    pages_->addWidget(view_);
    pages_->addWidget(note_);
}

// The view lets go of the scene before the scene goes.
ChartPanel::~ChartPanel() {
    view_->setScene(nullptr);
}

void ChartPanel::ShowChart(const ChartModel& model) {
    std::unique_ptr<QGraphicsScene> scene = BuildChartScene(model);
    // The view takes the new scene before scene_ is replaced, so the old scene is destroyed only
    // after the view has left it.
    view_->setScene(scene.get());
    scene_ = std::move(scene);
    pages_->setCurrentWidget(view_);
    view_->Fit();
}

void ChartPanel::ShowNote(const QString& note) {
    view_->setScene(nullptr);
    scene_.reset();
    note_->setText(note);
    pages_->setCurrentWidget(note_);
}

QString ChartPanel::Note() const {
    // Empty while a chart is shown.
    return pages_->currentWidget() == note_ ? note_->text() : QString();
}

} // namespace tolmara::ui
