/*
 * Renders one chart model in each of three formats with RenderChart and checks the bytes. The SVG
 * must parse as XML with an svg root and carry the title, the PNG must decode at the requested
 * size, and the PDF must have its header and end marker. ChartFormatOfPath picks the format from
 * the extension regardless of case, and SaveChart reports an unwritable path as OutputError. main
 * sets up an offscreen QApplication before the tests run.
 */
#include "output/FileOutput.h"
#include "plot/ChartRenderer.h"

#include <QApplication>
#include <QImage>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace tolmara {
namespace {

ChartModel Model() {
    Results r;
    r.DataKind = SampleDataKind::Kontinuierlich;
    r.AnalysisOption = 1;
    r.DataSetName = "Diversity Beech";
    r.CoordKind = 1;
    r.ClassCount = 4;
    r.ClassLower = {0, 5, 10, 15};
    r.ClassUpper = {5, 10, 15, 20};
    r.PairsPerClass = {30, 45, 0, 12};
    r.Observed = {0.6, 0.9, 0, 1.2};
    r.NoValue = {0, 0, 1, 0};
    r.ReferenceValue = 0.95;
    r.PermutationsDone = 100;
    r.CILower = {0.8, 0.8, 0, 0.7};
    r.CIUpper = {1.1, 1.1, 0, 1.3};
    return BuildChartModel(r);
}

TEST(ChartRender, SvgParsesAsXml) {
    const std::string svg = RenderChart(Model(), ChartFormat::Svg);
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    QString root;
    // Reads to the end so an error anywhere in the document is seen; root keeps the first start
    // element's name.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && root.isEmpty())
            root = xml.name().toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, "svg");
    EXPECT_NE(svg.find("Distogram using Block Distance"), std::string::npos);
}

TEST(ChartRender, PngHasTheRequestedSize) {
    const std::string png = RenderChart(Model(), ChartFormat::Png, {800, 1000});
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png), "PNG"));
    EXPECT_EQ(image.width(), 800);
    EXPECT_EQ(image.height(), 1000);
}

TEST(ChartRender, PdfIsAPdfDocument) {
    const std::string pdf = RenderChart(Model(), ChartFormat::Pdf);
    ASSERT_GT(pdf.size(), 1000u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

TEST(ChartRender, FormatFollowsTheExtension) {
    EXPECT_EQ(ChartFormatOfPath("out/plot.SVG"), ChartFormat::Svg);
    EXPECT_EQ(ChartFormatOfPath("plot.png"), ChartFormat::Png);
    EXPECT_EQ(ChartFormatOfPath("plot.pdf"), ChartFormat::Pdf);
    EXPECT_EQ(ChartFormatOfPath("plot.jpg"), std::nullopt);
    // A dot in a folder name is not taken as an extension.
    EXPECT_EQ(ChartFormatOfPath("plots.d/chart"), std::nullopt);
    EXPECT_THROW(SaveChart(Model(), "/nonexistent-folder/plot.svg", ChartFormat::Svg), OutputError);
}

} // namespace
} // namespace tolmara

int main(int argc, char** argv) {
    // Set before QApplication is constructed, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
