/*
 * Paints the title picture in code, scaled to the widget's current size. It draws a vertical
 * gradient, the program's name in bold with its short name beside it, three text lines, and a
 * small bar-chart emblem at the lower right. Every size and position is a fraction of the widget's
 * rectangle, so the picture follows resizing. The emblem sits below the last text line and is left
 * out when too little room remains.
 */
#include "ui/TitlePicture.h"

#include "ui/ProgramInfo.h"

#include <QLinearGradient>
#include <QPainter>

namespace tolmara::ui {

namespace {

// A small distogram as an emblem: class values rising with distance, with
// the band of the permutation test behind them.
void DrawEmblem(QPainter& painter, const QRectF& area) {
    // Fixed heights as fractions of the emblem's height, not read from any data. Only their rising
    // shape matters.
    constexpr double kValues[] = {0.22, 0.31, 0.42, 0.50, 0.57, 0.61, 0.64, 0.66};
    constexpr int kCount = sizeof kValues / sizeof kValues[0];
    // Each bar gets an equal slot: an emblem 160 pixels wide gives 8 slots of 20.
    const double step = area.width() / kCount;

    // The band spans 45% to 62% of the height above the bottom. It is filled first so the bars
    // paint over it.
    QPolygonF band;
    band << QPointF(area.left(), area.bottom() - 0.45 * area.height())
         << QPointF(area.right(), area.bottom() - 0.45 * area.height())
         << QPointF(area.right(), area.bottom() - 0.62 * area.height())
         << QPointF(area.left(), area.bottom() - 0.62 * area.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 215, 235));
    painter.drawPolygon(band);

    painter.setBrush(QColor(40, 90, 150));
    for (int k = 0; k < kCount; ++k) {
        const double height = kValues[k] * area.height();
        // Each bar is 60% of its slot wide, with a 20% gap on each side: in a 20-pixel slot it
        // starts 4 pixels in and is 12 wide.
        painter.drawRect(QRectF(area.left() + k * step + step * 0.2, area.bottom() - height,
                                step * 0.6, height));
    }
    // The axes come last so they lie on top of the band and the bars.
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());
}

} // namespace

TitlePicture::TitlePicture(QWidget* parent) : QWidget(parent) {}

void TitlePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();

    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(245, 248, 252));
    sky.setColorAt(1, QColor(220, 230, 242));
    painter.fillRect(area, sky);

    // At the hinted height of 300 pixels, the margin is 24 pixels and the name is 60 pixels high
    // in a 78-pixel box.
    const double margin = area.height() * 0.08;
    QFont nameFont = font();
    nameFont.setPixelSize(static_cast<int>(area.height() * 0.2));
    nameFont.setBold(true);
    painter.setFont(nameFont);
    painter.setPen(QColor(25, 55, 100));
    const QRectF nameBox(margin, margin, area.width() - 2 * margin, area.height() * 0.26);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kProgramName));
    // The name's measured width places the short name right after it, half a margin apart.
    const double nameWidth =
        QFontMetricsF(nameFont).horizontalAdvance(QString::fromLatin1(kProgramName));

    QFont shortFont = nameFont;
    shortFont.setPixelSize(static_cast<int>(area.height() * 0.09));
    shortFont.setBold(false);
    painter.setFont(shortFont);
    painter.drawText(
        QRectF(margin + nameWidth + margin / 2, nameBox.top(), area.width(), nameBox.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kShortName));

    QFont textFont = font();
    // Never below 11 pixels: at the minimum height of 220, 0.055 gives 12, and at 200 or less the
    // floor of 11 takes over.
    textFont.setPixelSize(std::max(11, static_cast<int>(area.height() * 0.055)));
    painter.setFont(textFont);
    painter.setPen(QColor(40, 40, 40));
    const double lineHeight = QFontMetricsF(textFont).lineSpacing();
    double y = nameBox.bottom() + lineHeight * 0.5;
    const QString lines[] = {
        QString::fromLatin1(kProgramPurpose),
        QStringLiteral("Distograms and correlograms with a permutation test"),
        QStringLiteral("Version %1, %2")
            .arg(QString::fromLatin1(kProgramVersion), QString::fromLatin1(kProgramYear)),
    };
    for (const QString& line : lines) {
        // drawText at a point puts the baseline there, so adding the ascent puts the top of each
        // line at y.
        painter.drawText(QPointF(margin, y + QFontMetricsF(textFont).ascent()), line);
        y += lineHeight * 1.2;
    }

    // The emblem takes 30% of the width against the right margin. It reaches from half a line
    // above the final y down to the bottom margin.
    const double emblemWidth = area.width() * 0.3;
    const QRectF emblem(area.width() - margin - emblemWidth, y - lineHeight * 0.5, emblemWidth,
                        area.bottom() - margin - (y - lineHeight * 0.5));
    // On a short widget the text can leave 30 pixels or less, or even a negative height. Then no
    // emblem is drawn.
    if (emblem.height() > 30)
        DrawEmblem(painter, emblem);
}

} // namespace tolmara::ui
