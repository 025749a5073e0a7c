/*
 * Paints the program's About card itself (title, short name, year and version, a warranty line, a
 * description and a citation) in a custom widget, and places it above a right-aligned Close button
 * in a window of its own. The picture lays its paragraphs out from the top down, each placed below
 * the height the one before it took, so the text reflows with the widget's width. Escape and the
 * Close button both end in the button's click, which closes the window.
 */
#include "ui/AboutWindow.h"

#include "ui/ProgramInfo.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tolmara::ui {

namespace {

// Holds no state: everything it shows is drawn anew on each paint from the program info constants.
class AboutPicture : public QWidget {
  public:
    explicit AboutPicture(QWidget* parent = nullptr) : QWidget(parent) {}

    QSize sizeHint() const override { return {520, 400}; }
    QSize minimumSizeHint() const override { return {440, 380}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(250, 250, 246));
        painter.setPen(QPen(QColor(25, 55, 100), 2));
        // A 2-pixel frame set a few pixels in from each edge, in the same blue as the headings.
        painter.drawRect(rect().adjusted(6, 6, -7, -7));

        const double margin = 24;
        const double width = this->width() - 2 * margin;
        double y = margin;
        // Draws one paragraph at the running y and moves y below it. The box is 1000 pixels tall
        // so wrapped text is not cut short, and boundingRect measures the height the text really
        // took. The gap after it is half a line of that paragraph's font, so a body paragraph that
        // wraps to three lines moves y down by about three and a half of its lines.
        auto paragraph = [&](const QString& text, const QFont& font, const QColor& color,
                             int flags) {
            painter.setFont(font);
            painter.setPen(color);
            const QRectF box(margin, y, width, 1000);
            const QRectF used = painter.boundingRect(box, flags | Qt::TextWordWrap, text);
            painter.drawText(box, flags | Qt::TextWordWrap, text);
            y += used.height() + QFontMetricsF(font).lineSpacing() * 0.5;
        };

        // Sizes are set in pixels, like the margins and size hints the layout is built on.
        QFont title = font();
        title.setPixelSize(40);
        title.setBold(true);
        QFont subtitle = font();
        subtitle.setPixelSize(20);
        QFont body = font();
        body.setPixelSize(13);
        QFont heading = body;
        heading.setBold(true);
        const QColor ink(40, 40, 40);
        const QColor blue(25, 55, 100);

        paragraph(QString::fromLatin1(kProgramName), title, blue, Qt::AlignHCenter);
        paragraph(QString::fromLatin1(kShortName), subtitle, blue, Qt::AlignHCenter);
        paragraph(QStringLiteral("%1\nVersion %2")
                      .arg(QString::fromLatin1(kProgramYear), QString::fromLatin1(kProgramVersion)),
                  body, ink, Qt::AlignHCenter);
        paragraph(
            QStringLiteral("This program is provided as it is, without warranty of any kind."),
            body, ink, Qt::AlignHCenter);
        paragraph(
            QStringLiteral("Tolmara relates the genetic or phenotypic difference of samples to the "
                           "spatial distance between them. It computes distograms and correlograms "
                           "over distance classes of equal width from multilocus genotypes, allele "
                           "frequencies, quantitative traits or RAPD/AFLP bands, and tests every "
                           "class by permuting the positions of the samples."),
            body, ink, Qt::AlignLeft);
        paragraph(QStringLiteral("Please cite as:"), heading, ink, Qt::AlignLeft);
        paragraph(QStringLiteral("Tolmara (TOL): %1. Version %2, %3.")
                      .arg(QString::fromLatin1(kProgramPurpose),
                           QString::fromLatin1(kProgramVersion), QString::fromLatin1(kProgramYear)),
                  body, ink, Qt::AlignLeft);
    }
};

} // namespace

// Qt::Window makes the widget a window of its own although it has a parent, which still owns it.
AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("About: Tolmara (TOL)"));

    auto* picture = new AboutPicture;
    picture->setObjectName(QStringLiteral("Picture1"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("Command1"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The shortcut clicks the Close button rather than closing the window directly, so Escape and
    // the button take one path.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, close, &QPushButton::click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the picture all spare height, while the button row keeps its natural
    // height.
    layout->addWidget(picture, 1);
    layout->addLayout(buttons);
    resize(560, 470);
}

} // namespace tolmara::ui
