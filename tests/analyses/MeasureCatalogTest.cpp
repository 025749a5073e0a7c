// The measure table: every row complete and found again by each of its keys,
// every unit built by its row's factory, and a run's settings round trip.

#include "TestData.h"

#include "analyses/Analyses.h"
#include "analyses/MeasureCatalog.h"
#include "analyses/RunSettings.h"

#include <gtest/gtest.h>

#include <atomic>

#include <set>
#include <string>
#include <typeinfo>
#include <utility>

namespace tolmara::testing {
namespace {

// Across all rows, both the qualified name and the (kind, option) pair must be unique. Each row
// must be found again through its kind's name, its own name within that kind, FindMeasureOf and
// MeasureToRun. dialogCaption must be null exactly when dialogPlace is None.
TEST(MeasureCatalog, EveryRowIsCompleteAndFoundByItsKeys) {
    std::set<std::string> qualifiedNames;
    std::set<std::pair<SampleDataKind, double>> options;
    for (const MeasureInfo* measure : AllMeasures()) {
        const std::string name = QualifiedMeasureName(*measure);
        SCOPED_TRACE(name);
        EXPECT_TRUE(qualifiedNames.insert(name).second) << "name twice";
        EXPECT_TRUE(options.insert({measure->dataKind, measure->analysisOption}).second)
            << "option twice";
        EXPECT_NE(std::string(measure->reportTitle), "");
        EXPECT_NE(std::string(measure->axisLabel), "");
        EXPECT_NE(measure->makeUnit, nullptr);
        EXPECT_EQ(measure->dialogCaption == nullptr, measure->dialogPlace == DialogPlace::None);

        const KindInfo* kind = FindKindOf(measure->dataKind);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(FindKindByName(kind->name), kind);
        EXPECT_EQ(FindMeasureByName(*kind, measure->name), measure);
        EXPECT_EQ(FindMeasureOf(measure->dataKind, measure->analysisOption), measure);
        EXPECT_EQ(MeasureToRun(measure->dataKind, measure->analysisOption), measure);
    }
}

// runs and named can differ. For example, Allel option 5 runs the "fst" row while FindMeasureOf
// finds no row, whereas Kontinuierlich option 2 gives "block" from both. A null in either column
// is compared as an empty string.
TEST(MeasureCatalog, AnOptionOutsideTheTableRunsTheKindsStandInOrIsRefused) {
    using K = SampleDataKind;
    const struct {
        K kind;
        double option;
        const char* runs;  // nullptr: refused
        const char* named; // nullptr: outputs name no measure
    } cases[] = {
        {K::Multilocus, 4, nullptr, nullptr}, {K::Allel, 5, "fst", nullptr},
        {K::Allel, 0, "fst", nullptr},        {K::Kontinuierlich, 2, "block", "block"},
        {K::RAPD, 3, nullptr, nullptr},       {K::None, 1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(DataKindText(c.kind)) + " " + std::to_string(c.option));
        const MeasureInfo* runs = MeasureToRun(c.kind, c.option);
        const MeasureInfo* named = FindMeasureOf(c.kind, c.option);
        EXPECT_EQ(runs ? std::string(runs->name) : "", c.runs ? c.runs : "");
        EXPECT_EQ(named ? std::string(named->name) : "", c.named ? c.named : "");
    }
}

TEST(MeasureCatalog, EachRowsFactoryBuildsTheUnitTheDispatchRuns) {
    for (const MeasureInfo* measure : AllMeasures()) {
        SCOPED_TRACE(QualifiedMeasureName(*measure));
        // Six samples are made, which is enough to provide the pair (0, 1) used below.
        Workspace ws = MakeWorkspace({measure->dataKind, 6, false, 1});
        ws.Options.AnalysisOption = measure->analysisOption;
        const auto direct = measure->makeUnit(ws.Data, ws.Options);
        const auto dispatched = MakeAnalysis(ws.Data, ws.Options);
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(dispatched, nullptr);
        const PairMeasure& directUnit = *direct;
        const PairMeasure& dispatchedUnit = *dispatched;
        // The two units are bound to references first, so typeid reports the dynamic type of each
        // unit and not the type of the pointer.
        EXPECT_EQ(typeid(directUnit), typeid(dispatchedUnit));
        // The work a unit does before its pair values, as a run does it.
        const std::atomic<bool> cancel{false};
        // Both units are prepared the same way, with first argument 1 and a cancel flag that stays
        // false, before any PairValue call. The two values are then compared for exact equality.
        ASSERT_TRUE(direct->PreparePairValues(1, cancel));
        ASSERT_TRUE(dispatched->PreparePairValues(1, cancel));
        double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        direct->PairValue(0, 1, a1, a2);
        dispatched->PairValue(0, 1, b1, b2);
        EXPECT_EQ(a1, b1);
        EXPECT_EQ(a2, b2);
    }
}

TEST(RunSettings, DefaultsAsPrinted) {
    RunSettings settings;
    settings.kind = FindKindByName("multilocus");
    settings.measure = FindMeasureByName(*settings.kind, "moran");
    // The text is compared character for character, so any change to a default or to its wording
    // must be made here too.
    EXPECT_EQ(DescribeRunSettings(settings), "kind: multilocus\n"
                                             "measure: moran\n"
                                             "coordinates: planar\n"
                                             "classes: 10\n"
                                             "class size: largest pair distance / 15\n"
                                             "class scheme: width, strict\n"
                                             "permutations: 1000\n"
                                             "confidence: 95 %\n"
                                             "ploidy: 2\n"
                                             "min allele freq: 0.05\n"
                                             "max alleles: 20\n"
                                             "missing alleles: compare\n"
                                             "correction: holm\n"
                                             "mantel: off\n"
                                             "jackknife: off\n"
                                             "seed: drawn\n"
                                             "threads: all cores\n");
}

TEST(RunSettings, TheWorkspaceGivesBackWhatWasAppliedToIt) {
    Workspace ws = MakeWorkspace({SampleDataKind::Multilocus, 8, false, 2});
    RunSettings settings;
    settings.kind = FindKindByName("multilocus");
    settings.measure = FindMeasureByName(*settings.kind, "geary");
    settings.coordKind = 2;
    settings.classCount = 7;
    settings.classSize = 12.5;
    settings.permutations = 99;
    settings.confidencePct = 99;
    settings.ploidy = 1;
    settings.minAlleleFreq = 0.1;
    settings.maxAlleles = 30;
    settings.correction = Correction::Progressive;
    settings.mantelLog = true;
    settings.jackknife = true;
    ApplyRunSettings(settings, ws);
    EXPECT_TRUE(ws.Settings.Inference.MantelTest);
    // The name "geary" becomes option 3, and a confidence of 99 % becomes AlphaPct 1. mantelLog
    // alone switches MantelTest on. Describing RunSettingsOf(ws) must then give the same text as
    // describing the settings that were applied.
    EXPECT_EQ(ws.Options.AnalysisOption, 3);
    EXPECT_EQ(ws.Settings.AlphaPct, 1);
    EXPECT_EQ(DescribeRunSettings(RunSettingsOf(ws)), DescribeRunSettings(settings));

    // noPermutation sets PermutationCount to 0 and NoPermutation to 1. With no class size given,
    // the workspace still ends up with a positive class size.
    settings.noPermutation = true;
    settings.classSize.reset();
    ApplyRunSettings(settings, ws);
    EXPECT_EQ(ws.Settings.PermutationCount, 0);
    EXPECT_EQ(ws.Settings.NoPermutation, 1);
    EXPECT_GT(ws.Settings.ClassSize, 0);
}

} // namespace
} // namespace tolmara::testing
