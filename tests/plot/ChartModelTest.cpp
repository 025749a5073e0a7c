/*
 * Checks BuildChartModel, which turns a Results record into what a correlogram draws: title and
 * axis labels and one ChartClass per class. Each ChartClass holds its place on the distance axis,
 * whether it has a value, an envelope or bootstrap bars, and whether it is significant after the
 * chosen correction. ThreeClasses builds the shared input, and each test alters a few fields
 * before building. StatisticLabel, the axis name for a data kind and option, is checked alongside.
 */
#include "plot/ChartModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tolmara {
namespace {

// Class 2 has no pairs and is flagged without a value; CoordKind 2 gives the axis label in km.
Results ThreeClasses() {
    Results r;
    r.DataKind = SampleDataKind::Multilocus;
    r.AnalysisOption = 2;
    r.DataSetName = "beech";
    r.CoordKind = 2;
    r.ClassCount = 3;
    r.ClassLower = {0, 10, 20};
    r.ClassUpper = {10, 20, 30};
    r.PairsPerClass = {40, 0, 25};
    r.Observed = {0.3, 0, -0.01};
    r.NoValue = {0, 1, 0};
    r.ReferenceValue = -0.02;
    r.PermutationsDone = 99;
    r.AlphaPct = 5;
    r.CILower = {-0.1, 0, -0.1};
    r.CIUpper = {0.1, 0, 0.1};
    // Permuted values spread evenly over -0.1 .. 0.1: class 1 lies above all
    // of them (two-sided p 0.02, 0.04 after Holm over two tested classes),
    // class 3 in the middle.
    r.PermStats = Table<double>(99, 3, 0.0);
    // p / 98 runs from 0 to 1 over the 99 rows; column 1, the class without a value, stays zero.
    for (std::size_t p = 0; p < 99; ++p) {
        r.PermStats(p, 0) = r.PermStats(p, 2) = -0.1 + 0.2 * static_cast<double>(p) / 98;
    }
    return r;
}

TEST(ChartModel, PointsEnvelopeSignificanceAndGaps) {
    const ChartModel model = BuildChartModel(ThreeClasses());
    EXPECT_EQ(model.title, "Correlogram using Moran's Index");
    EXPECT_EQ(model.yLabel, "Moran's I");
    EXPECT_EQ(model.xLabel, "Distance (km)");
    ASSERT_EQ(model.classes.size(), 3u);
    // With equal-width classes a point stands at the class middle: (0 + 10) / 2 = 5.
    EXPECT_EQ(model.classes[0].midpoint, 5);
    EXPECT_TRUE(model.classes[0].significant);
    EXPECT_FALSE(model.classes[1].hasValue);
    EXPECT_FALSE(model.classes[1].hasEnvelope);
    // Class 3's observed -0.01 lies inside the permuted range, so it has an envelope but is not
    // significant.
    EXPECT_TRUE(model.classes[2].hasEnvelope);
    EXPECT_FALSE(model.classes[2].significant);
    // Built without naming a correction, the model reports Holm.
    EXPECT_EQ(model.significantLabel, "Significant (Holm)");
}

TEST(ChartModel, SignificanceFollowsTheChosenCorrection) {
    Results r = ThreeClasses();
    r.AlphaPct = 3; // 0.02 passes uncorrected, 0.04 after a correction does not
    EXPECT_TRUE(BuildChartModel(r, Correction::None).classes[0].significant);
    EXPECT_EQ(BuildChartModel(r, Correction::None).significantLabel, "Significant (uncorrected)");
    EXPECT_FALSE(BuildChartModel(r, Correction::Bonferroni).classes[0].significant);
    // The progressive correction leaves the nearest class as it is.
    EXPECT_TRUE(BuildChartModel(r, Correction::Progressive).classes[0].significant);
}

TEST(ChartModel, PointsStandAtTheMeanDistanceForEqualCountClasses) {
    Results r = ThreeClasses();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN marks the class without pairs, which has no mean distance.
    r.MeanDistance = {7.5, nan, 21};
    const auto places = [](const ChartModel& model) {
        std::vector<double> x;
        for (const ChartClass& c : model.classes)
            x.push_back(c.midpoint);
        return x;
    };
    EXPECT_EQ(places(BuildChartModel(r)), (std::vector<double>{5, 15, 25}));
    EXPECT_EQ(places(BuildChartModel(r, Correction::Holm, ChartPointPlace::MeanDistance)),
              (std::vector<double>{7.5, 15, 21})); // a class without pairs keeps its middle
    // Under the equal-count scheme the default place becomes the mean distance; an explicit
    // ClassMiddle still puts the points at the middles.
    r.Scheme = ClassSchemeKind::Count;
    EXPECT_EQ(places(BuildChartModel(r)), (std::vector<double>{7.5, 15, 21}));
    EXPECT_EQ(places(BuildChartModel(r, Correction::Holm, ChartPointPlace::ClassMiddle)),
              (std::vector<double>{5, 15, 25}));
}

TEST(ChartModel, NoEnvelopeWithoutTestAndNoRowsPastShortArrays) {
    Results r = ThreeClasses();
    r.PermutationsDone = 0;
    // ClassCount 5, while each array holds three entries.
    r.ClassCount = 5; // more classes than the arrays hold
    const ChartModel model = BuildChartModel(r);
    EXPECT_FALSE(model.permutationTest);
    EXPECT_EQ(model.classes.size(), 3u);
    for (const ChartClass& c : model.classes)
        EXPECT_FALSE(c.hasEnvelope || c.significant);
    EXPECT_EQ(StatisticLabel(SampleDataKind::RAPD, 2), "Mean Tanimoto distance");
    EXPECT_EQ(StatisticLabel(SampleDataKind::Allel, 3), "Fst");
}

// Smouse & Peakall's r: a dashed envelope, the bootstrap bars of the
// classes with a value, and the corrected form named on the axis; other
// measures keep their band.
TEST(ChartModel, AutocorrelationEnvelopeBarsAndCorrectedName) {
    EXPECT_FALSE(BuildChartModel(ThreeClasses()).dashedEnvelope);
    Results r = ThreeClasses();
    r.AnalysisOption = 10;
    r.Autocorrelation.Run = true;
    r.Autocorrelation.Corrected = true;
    r.Autocorrelation.Bootstraps = 99;
    // std::nullopt for the class without a value, so no bar is drawn there.
    r.Autocorrelation.BootLower = {0.2, std::nullopt, -0.05};
    r.Autocorrelation.BootUpper = {0.4, std::nullopt, 0.03};
    const ChartModel model = BuildChartModel(r);
    EXPECT_TRUE(model.dashedEnvelope);
    EXPECT_EQ(model.title, "Autocorrelation coefficient r (Smouse & Peakall 1999), corrected: "
                           "r_corr = r + 1/(n - 1)");
    EXPECT_EQ(model.yLabel, "Autocorrelation coefficient r (r_corr = r + 1/(n - 1))");
    EXPECT_TRUE(model.classes[0].hasBootstrap);
    EXPECT_EQ(model.classes[0].bootLower, 0.2);
    EXPECT_EQ(model.classes[0].bootUpper, 0.4);
    EXPECT_FALSE(model.classes[1].hasBootstrap);
    EXPECT_TRUE(model.classes[2].hasBootstrap);
}

} // namespace
} // namespace tolmara
