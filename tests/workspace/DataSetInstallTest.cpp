/*
 * Checks that installing a data set into a workspace replaces the fields of the new kind but
 * leaves those of an earlier kind, the settings and some flags in place. It also checks that data
 * kinds map to texts in both the data-set and the menu vocabulary. The first test installs the two
 * sets built below, one after the other, on the same workspace.
 */
#include "workspace/DataSetInstall.h"

#include <gtest/gtest.h>

namespace tolmara {
namespace {

// A set with two samples and one locus; the test later reads Allele1 at (1, 0) back as 3 to see
// that it survived.
DataSetFields MultilocusSet() {
    DataSetFields data;
    data.DataKind = SampleDataKind::Multilocus;
    data.DataSetName = "beech";
    data.SampleCount = 2;
    data.LocusCount = 1;
    data.LocusNames = {"PGI-B"};
    data.LocusSelected = {1};
    data.PosX = {0, 1};
    data.PosY = {0, 1};
    data.Allele1 = Table<double>(2, 1, 3);
    data.Allele2 = Table<double>(2, 1, 4);
    return data;
}

// LocusSelected gets one entry per trait, so its size of 2 after the install shows that the trait
// set replaced it.
DataSetFields TraitSet() {
    DataSetFields data;
    data.DataKind = SampleDataKind::Kontinuierlich;
    data.DataSetName = "traits";
    data.SampleCount = 3;
    data.TraitCount = 2;
    data.TraitNames = {"Diversity", "Eveness"};
    data.LocusSelected = {1, 1};
    data.PosX = {0, 1, 2};
    data.PosY = {0, 1, 2};
    data.TraitValues = Table<double>(3, 2, 0.5);
    return data;
}

TEST(DataSetInstall, LoadOfAnotherKindKeepsEarlierKindAndSettings) {
    Workspace workspace;
    workspace.Settings.ClassSize = 12.5;
    workspace.Flags.SettingsDone = 1;
    workspace.Flags.ResultsReady = 1;
    workspace.Flags.RunCompleted = 1;
    workspace.Flags.MenuSettingsDone = 1;
    InstallDataSet(workspace, MultilocusSet());
    // Installed second, the trait set must change the kind, menu kind and counts without erasing
    // the locus fields the first install wrote.
    InstallDataSet(workspace, TraitSet());

    EXPECT_EQ(workspace.Data.DataKind, SampleDataKind::Kontinuierlich);
    EXPECT_EQ(workspace.Flags.MenuDataKind, MenuKind::Quantitative);
    EXPECT_EQ(workspace.Data.SampleCount, 3);
    EXPECT_EQ(workspace.Data.LocusSelected.size(), 2u);
    // The multilocus fields stay in place.
    EXPECT_EQ(workspace.Data.LocusCount, 1);
    EXPECT_EQ(workspace.Data.LocusNames.at(0), "PGI-B");
    EXPECT_EQ(workspace.Data.Allele1(1, 0), 3);
    // Settings and the flags no loader clears stay.
    EXPECT_EQ(workspace.Settings.ClassSize, 12.5);
    EXPECT_EQ(workspace.Flags.SettingsDone, 1);
    EXPECT_EQ(workspace.Flags.ResultsReady, 1);
    // Loading clears these two of the flags set before the installs and sets DataLoaded.
    EXPECT_EQ(workspace.Flags.MenuSettingsDone, 0);
    EXPECT_EQ(workspace.Flags.RunCompleted, 0);
    EXPECT_EQ(workspace.Flags.DataLoaded, 1);
}

TEST(DataSetInstall, KindTextsOfBothVocabularies) {
    // DataKindText keeps the data-set spelling, while MenuKindOf followed by MenuKindText gives
    // the menu's, so one kind reads Kontinuierlich in one and Quantitative in the other.
    EXPECT_STREQ(DataKindText(SampleDataKind::Kontinuierlich), "Kontinuierlich");
    EXPECT_STREQ(MenuKindText(MenuKindOf(SampleDataKind::Kontinuierlich)), "Quantitative");
    EXPECT_STREQ(MenuKindText(MenuKindOf(SampleDataKind::RAPD)), "Rapd");
    EXPECT_STREQ(DataKindText(SampleDataKind::None), "");
}

} // namespace
} // namespace tolmara
