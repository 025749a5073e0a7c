#include "plot/ChartModel.h"

#include <gtest/gtest.h>

namespace tolmara {
namespace {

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
    r.CILower = {-0.1, 0, -0.1};
    r.CIUpper = {0.1, 0, 0.1};
    return r;
}

TEST(ChartModel, PointsEnvelopeSignificanceAndGaps) {
    const ChartModel model = BuildChartModel(ThreeClasses());
    EXPECT_EQ(model.title, "Correlogram using Moran's Index");
    EXPECT_EQ(model.yLabel, "Moran's I");
    EXPECT_EQ(model.xLabel, "Distance (km)");
    ASSERT_EQ(model.classes.size(), 3u);
    EXPECT_EQ(model.classes[0].midpoint, 5);
    EXPECT_TRUE(model.classes[0].significant);
    EXPECT_FALSE(model.classes[1].hasValue);
    EXPECT_FALSE(model.classes[1].hasEnvelope);
    EXPECT_TRUE(model.classes[2].hasEnvelope);
    EXPECT_FALSE(model.classes[2].significant);
}

TEST(ChartModel, NoEnvelopeWithoutTestAndNoRowsPastShortArrays) {
    Results r = ThreeClasses();
    r.PermutationsDone = 0;
    r.ClassCount = 5; // more classes than the arrays hold
    const ChartModel model = BuildChartModel(r);
    EXPECT_FALSE(model.permutationTest);
    EXPECT_EQ(model.classes.size(), 3u);
    for (const ChartClass& c : model.classes)
        EXPECT_FALSE(c.hasEnvelope || c.significant);
    EXPECT_EQ(StatisticLabel(SampleDataKind::RAPD, 2), "Mean Tanimoto distance");
    EXPECT_EQ(StatisticLabel(SampleDataKind::Allel, 3), "Fst");
}

} // namespace
} // namespace tolmara
