/*
 * Draws a ChartModel as one picture in a Qt graphics scene and renders that scene to SVG, PNG or
 * PDF bytes in memory. The scene is a fixed 400 units wide and stacks three parts: a title strip,
 * the statistic panel and a pairs-per-class bar panel. StatisticChart and PairsChart each build a
 * QChart on the same distance-axis rule. BuildChartScene places both charts, forces their layout
 * without an event loop and moves the statistic legend into the gap between the panels.
 * RenderChart builds a fresh scene per call and paints it onto the device of the chosen format;
 * SaveChart writes the result to a file.
 */
#include "plot/ChartRenderer.h"

#include "output/FileOutput.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace tolmara {

namespace {

// The scene in logical units (1/96 inch): about one journal column wide.
constexpr double kWidth = 400;
// The three heights stack to a scene of 56 + 244 + 150 = 450 units.
constexpr double kTitleHeight = 56;
constexpr double kStatisticHeight = 244;
constexpr double kPairsHeight = 150;
// Both plot areas start 58 units from the left, room for the y labels, and end 20 from the right,
// leaving 322 units of plot width.
constexpr double kPlotLeft = 58;
constexpr double kPlotRight = 20;
constexpr int kFontPoints = 7;

QFont ChartFont(int points = kFontPoints, bool bold = false) {
    QFont font("DejaVu Sans");
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QValueAxis* DistanceAxis(const ChartModel& model, bool labelled) {
    auto* axis = new QValueAxis;
    // The axis runs from 0 to the last class's upper limit, or from 0 to 1 when there are no
    // classes.
    const double upper = model.classes.empty() ? 1 : model.classes.back().upper;
    axis->setRange(0, upper);
    // Ticks on class limits, as many as fit side by side: labels of whole
    // numbers once classes are wide enough, so long limits stay readable.
    const int classes = static_cast<int>(model.classes.size());
    const double width = classes > 0 ? upper / classes : upper;
    // Label precision follows the mean class width: 100 units over 10 classes gives width 10 and
    // "%.0f", and a width of 0.5 gives "%.3g".
    const char* format = width >= 10 ? "%.0f" : width >= 1 ? "%.1f" : "%.3g";
    const double labelWidth =
        QFontMetricsF(ChartFont()).horizontalAdvance(QString::asprintf(format, upper));
    // The widest label is taken to be that of the upper end. Each label gets its width plus 10
    // units, so a 20-unit label lets 322 / 30 = 10 labels fit.
    const int fitting =
        std::max(1, static_cast<int>((kWidth - kPlotLeft - kPlotRight) / (labelWidth + 10)));
    // The step is the smallest divisor of the class count whose tick count fits. For 12 classes
    // with 5 fitting, step 2 gives 6 intervals, too many, and step 3 gives 4. A prime count that
    // does not fit ends at step = classes, leaving 2 ticks.
    int step = 1;
    while (step < classes && (classes % step != 0 || classes / step > fitting))
        ++step;
    axis->setTickCount(classes > 0 ? classes / step + 1 : 2);
    axis->setLabelFormat(format);
    axis->setLabelsFont(ChartFont());
    // The statistic panel's axis carries no labels; the pairs panel beneath shows the labels and
    // the title for both.
    axis->setLabelsVisible(labelled);
    axis->setTitleFont(ChartFont());
    if (labelled)
        axis->setTitleText(QString::fromStdString(model.xLabel));
    axis->setGridLinePen(QPen(QColor(220, 220, 220), 0.5));
    return axis;
}

void Attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y) {
    // The series is added before its axes are attached, since attachAxis acts on a series already
    // in the chart; the caller adds the axes to the chart beforehand.
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Runs of neighbouring classes that have a value; lines break at the others.
template <class Predicate>
std::vector<std::vector<const ChartClass*>> Runs(const ChartModel& model, Predicate keep) {
    // Starts with one empty run. A rejected class opens a new run only when the current one has
    // members, so a row of gaps yields no empty runs, and a trailing empty run is dropped. The
    // pattern yes, no, no, yes, yes gives runs {1} and {4, 5}; no classes gives none.
    std::vector<std::vector<const ChartClass*>> runs(1);
    for (const ChartClass& c : model.classes) {
        if (keep(c))
            runs.back().push_back(&c);
        else if (!runs.back().empty())
            runs.emplace_back();
    }
    if (runs.back().empty())
        runs.pop_back();
    return runs;
}

void HideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

QChart* StatisticChart(const ChartModel& model) {
    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(ChartFont());
    // Each entry drawn like its series: band, dashed line, open and filled dot.
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);

    QValueAxis* x = DistanceAxis(model, false);
    auto* y = new QValueAxis;
    y->setTitleText(QString::fromStdString(model.yLabel));
    y->setTitleFont(ChartFont());
    y->setLabelsFont(ChartFont());
    y->setLabelFormat("%.3g");
    y->setGridLinePen(QPen(QColor(220, 220, 220), 0.5));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // The y range starts at the reference value, so the reference line is always visible; widen
    // grows it with every value drawn.
    double low = model.reference, high = model.reference;
    const auto widen = [&](double v) { low = std::min(low, v), high = std::max(high, v); };

    bool firstEnvelope = true;
    for (const auto& run : Runs(model, [](const ChartClass& c) { return c.hasEnvelope; })) {
        // An area series does not own its edges: the chart does.
        auto* upper = new QLineSeries(chart);
        auto* lower = new QLineSeries(chart);
        for (const ChartClass* c : run) {
            upper->append(c->midpoint, c->envelopeUpper);
            lower->append(c->midpoint, c->envelopeLower);
            widen(c->envelopeLower), widen(c->envelopeUpper);
        }
        if (model.dashedEnvelope) {
            // U and L as dashed lines; one legend entry names both.
            for (QLineSeries* edge : {upper, lower}) {
                edge->setPen(QPen(QColor(90, 90, 90), 1.0, Qt::DashLine));
                Attach(chart, edge, x, y);
            }
            upper->setName("Envelope (U, L)");
            HideFromLegend(chart, lower);
            // Each run makes its own series, and only the first run's entry is kept, so the legend
            // names the envelope once.
            if (!firstEnvelope)
                HideFromLegend(chart, upper);
            firstEnvelope = false;
            continue;
        }
        auto* band = new QAreaSeries(upper, lower);
        band->setName("Envelope");
        band->setBrush(QColor(200, 200, 200, 160));
        band->setPen(Qt::NoPen);
        Attach(chart, band, x, y);
        // A plain swatch of the band's shade: drawn "from the series", an
        // area's legend entry loses its fill.
        for (QLegendMarker* marker : chart->legend()->markers(band)) {
            // The marker shape is set per marker after the legend was told to draw every marker
            // from its series.
            marker->setShape(QLegend::MarkerShapeRectangle);
        }
        if (!firstEnvelope)
            HideFromLegend(chart, band);
        firstEnvelope = false;
    }

    bool firstBar = true;
    for (const ChartClass& c : model.classes) {
        if (!c.hasBootstrap)
            continue;
        // One vertical two-point series per bootstrapped class; only the first keeps its legend
        // entry.
        auto* bar = new QLineSeries;
        bar->setPen(QPen(Qt::black, 1.5));
        bar->append(c.midpoint, c.bootLower);
        bar->append(c.midpoint, c.bootUpper);
        widen(c.bootLower), widen(c.bootUpper);
        bar->setName("Bootstrap interval");
        Attach(chart, bar, x, y);
        if (!firstBar)
            HideFromLegend(chart, bar);
        firstBar = false;
    }

    auto* reference = new QLineSeries;
    reference->setName("Reference");
    reference->setPen(QPen(Qt::black, 0.8, Qt::DashLine));
    reference->append(0, model.reference);
    // The reference line spans the same 0..upper range that DistanceAxis sets.
    reference->append(model.classes.empty() ? 1 : model.classes.back().upper, model.reference);
    Attach(chart, reference, x, y);

    // Lines break at classes without a value, so no segment bridges a gap.
    for (const auto& run : Runs(model, [](const ChartClass& c) { return c.hasValue; })) {
        auto* line = new QLineSeries;
        line->setPen(QPen(Qt::black, 1.0));
        for (const ChartClass* c : run)
            line->append(c->midpoint, c->observed), widen(c->observed);
        Attach(chart, line, x, y);
        HideFromLegend(chart, line); // the markers below name the observed values
    }
    auto* significant = new QScatterSeries;
    significant->setName(QString::fromStdString(model.significantLabel));
    significant->setMarkerSize(6);
    significant->setColor(Qt::black);
    significant->setBorderColor(Qt::black);
    auto* inside = new QScatterSeries;
    // Without a permutation test no class is significant, so the open dots are simply the observed
    // values.
    inside->setName(model.permutationTest ? "Not significant" : "Observed");
    inside->setMarkerSize(6);
    inside->setColor(Qt::white);
    inside->setBorderColor(Qt::black);
    for (const ChartClass& c : model.classes) {
        if (!c.hasValue)
            continue;
        (c.significant ? significant : inside)->append(c.midpoint, c.observed);
    }
    Attach(chart, inside, x, y);
    Attach(chart, significant, x, y);
    // The significant entry stays out of the legend when no class is significant.
    if (significant->count() == 0)
        HideFromLegend(chart, significant);

    // The margin is 8% of the span. When every value equals the reference, it is 10% of the
    // value's magnitude, at least 0.1; e.g. all zeros give a range of -0.1..0.1.
    const double margin = high > low ? (high - low) * 0.08 : std::max(std::fabs(high), 1.0) * 0.1;
    y->setRange(low - margin, high + margin);
    y->applyNiceNumbers();
    // Ticks counted from 0 in a step rounded to two digits: counted from the
    // lower end, the tick at 0 read as a rounding remainder ("-2.78e-17").
    const double step = (y->max() - y->min()) / (y->tickCount() - 1);
    // The scale is one power of ten below the step's magnitude, which keeps two significant
    // digits. A step of 0.0234 gives scale 0.001 and an interval of 23 x 0.001 = 0.023.
    const double scale = std::pow(10.0, std::floor(std::log10(step)) - 1);
    y->setTickAnchor(0);
    y->setTickInterval(std::round(step / scale) * scale);
    y->setTickType(QValueAxis::TicksDynamic);
    return chart;
}

QChart* PairsChart(const ChartModel& model) {
    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    QValueAxis* x = DistanceAxis(model, true);
    auto* y = new QValueAxis;
    y->setTitleText("Pairs");
    y->setTitleFont(ChartFont());
    y->setLabelsFont(ChartFont());
    y->setLabelFormat("%d");
    y->setGridLinePen(QPen(QColor(220, 220, 220), 0.5));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    auto* top = new QLineSeries(chart); // edges of the bars, owned by the chart
    auto* bottom = new QLineSeries(chart);
    // Starting at 1 keeps the axis at least 0..1.05 when every class has no pairs.
    double most = 1;
    // Per class, the top edge goes up at the lower limit, across at the pair count and down at the
    // upper limit, while the bottom edge stays on 0. The area between them fills the bars.
    for (const ChartClass& c : model.classes) {
        top->append(c.lower, 0);
        top->append(c.lower, c.pairs);
        top->append(c.upper, c.pairs);
        top->append(c.upper, 0);
        bottom->append(c.lower, 0);
        bottom->append(c.upper, 0);
        most = std::max(most, c.pairs);
    }
    auto* bars = new QAreaSeries(top, bottom);
    bars->setBrush(QColor(150, 150, 150));
    bars->setPen(QPen(Qt::white, 0.5));
    Attach(chart, bars, x, y);
    // 5% headroom above the tallest bar before rounding to nice numbers.
    y->setRange(0, most * 1.05);
    y->applyNiceNumbers();
    return chart;
}

void RenderScene(QGraphicsScene& scene, QPaintDevice& device) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole scene rectangle is scaled into the device's full area, so a PNG of any pixel size
    // holds the complete chart stretched to fit.
    scene.render(&painter, QRectF(0, 0, device.width(), device.height()), scene.sceneRect());
}

// The report title, wrapped if need be, and the data set's name on one line.
void AddTitle(QGraphicsScene& scene, const ChartModel& model) {
    // The title text keeps 8 units clear on each side. The data set's name is elided 8 units
    // narrower still, so it stays on one line.
    const double textWidth = kWidth - 2 * 8;
    const QFont nameFont = ChartFont(kFontPoints);
    const QString name = QFontMetricsF(nameFont).elidedText(QString::fromStdString(model.dataSet),
                                                            Qt::ElideRight, textWidth - 8);
    auto* title = new QGraphicsTextItem;
    title->setDefaultTextColor(QColor(60, 60, 60));
    title->setFont(ChartFont(8, true));
    title->setTextWidth(textWidth);
    // Both texts are HTML-escaped before they go into the markup; an empty title falls back to the
    // y label.
    title->setHtml(
        "<div align='center'><b>" +
        QString::fromStdString(model.title.empty() ? model.yLabel : model.title).toHtmlEscaped() +
        "</b><br><span style='font-weight:normal; font-size:" + QString::number(kFontPoints) +
        "pt'>" + name.toHtmlEscaped() + "</span></div>");
    // The title's bottom sits 4 units above the statistic panel; a title wrapped taller than the
    // strip is clamped to the top.
    title->setPos(8, std::max(0.0, kTitleHeight - 4 - title->boundingRect().height()));
    scene.addItem(title);
}

} // namespace

std::unique_ptr<QGraphicsScene> BuildChartScene(const ChartModel& model) {
    auto scene = std::make_unique<QGraphicsScene>();
    QChart* statistic = StatisticChart(model);
    QChart* pairs = PairsChart(model);
    scene->addItem(statistic);
    scene->addItem(pairs);
    AddTitle(*scene, model);
    statistic->setGeometry(0, kTitleHeight, kWidth, kStatisticHeight);
    // The statistic panel takes scene rows 56..300 and the pairs panel 300..450.
    pairs->setGeometry(0, kTitleHeight + kStatisticHeight, kWidth, kPairsHeight);
    // Both panels share the plot's left and right edges, so classes line up.
    const double titleSpace = 6, legendSpace = 42;
    for (QChart* chart : {statistic, pairs})
        chart->setMargins(QMargins(0, 0, 0, 0));
    // The statistic plot is 244 - 6 - 42 = 196 units tall, leaving 42 below for its axis and the
    // legend. The pairs plot is 150 - 66 = 84 tall, leaving room for the distance labels and
    // title.
    statistic->setPlotArea(QRectF(kPlotLeft, titleSpace, kWidth - kPlotLeft - kPlotRight,
                                  kStatisticHeight - titleSpace - legendSpace));
    pairs->setPlotArea(QRectF(kPlotLeft, 6, kWidth - kPlotLeft - kPlotRight, kPairsHeight - 66));
    scene->setSceneRect(0, 0, kWidth, kTitleHeight + kStatisticHeight + kPairsHeight);
    // Lay the charts out now: the scene is rendered without an event loop.
    for (QChart* chart : {statistic, pairs}) {
        // Invalidating and then activating forces the layout at once. The posted events are then
        // delivered so the plot geometry is applied before the legend is measured.
        chart->layout()->invalidate();
        chart->layout()->activate();
    }
    QCoreApplication::sendPostedEvents();
    // The legend goes in the gap between the two panels.
    QLegend* legend = statistic->legend();
    // Once detached, the chart's layout no longer places the legend, so the geometry set below
    // holds.
    legend->detachFromChart();
    // A detached legend lays its entries out from the left: give it the whole
    // width so that it stays on one line, then centre the entries it drew.
    const QRectF legendArea(0, kStatisticHeight - 30, kWidth, 24); // in the chart's co-ordinates
    legend->setGeometry(legendArea);
    legend->layout()->activate();
    const QRectF entries = legend->mapRectToScene(legend->childrenBoundingRect());
    // The entries' box is shifted to the centre of the width. Entries spanning scene x 5..305 (300
    // wide) move by (400 - 300) / 2 - 5 = 45 and end up at 50..350.
    legend->setGeometry(legendArea.translated((kWidth - entries.width()) / 2 - entries.left(), 0));
    legend->update();
    return scene;
}

std::string RenderChart(const ChartModel& model, ChartFormat format, PixelSize pngSize) {
    std::unique_ptr<QGraphicsScene> scene = BuildChartScene(model);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case ChartFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        // Size and view box equal the scene rectangle at 96 dpi, so one logical unit is one SVG
        // unit.
        svg.setSize(scene->sceneRect().size().toSize());
        svg.setViewBox(scene->sceneRect());
        svg.setResolution(96);
        svg.setTitle(QString::fromStdString(model.title));
        RenderScene(*scene, svg);
        break;
    }
    case ChartFormat::Png: {
        QImage image(pngSize.width, pngSize.height, QImage::Format_ARGB32);
        // The image is filled white first, because a new QImage's pixels are uninitialised and the
        // scene paints no full background.
        image.fill(Qt::white);
        image.setDotsPerMeterX(11811); // 300 dpi
        image.setDotsPerMeterY(11811);
        RenderScene(*scene, image);
        image.save(&buffer, "PNG");
        break;
    }
    case ChartFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        // The page measures the scene in points: 400 x 450 units at 96 per inch become 300 x 337.5
        // points, with no margins, so the scene fills the page exactly.
        pdf.setPageSize(QPageSize(scene->sceneRect().size() * 72.0 / 96.0, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(QString::fromStdString(model.title));
        RenderScene(*scene, pdf);
        break;
    }
    }
    // The string carries the raw file bytes, which are binary for PNG and PDF.
    return bytes.toStdString();
}

void SaveChart(const ChartModel& model, const std::string& path, ChartFormat format,
               PixelSize pngSize) {
    WriteTextFile(path, RenderChart(model, format, pngSize));
}

} // namespace tolmara
