/*
 * Copies a freshly loaded data set into the Workspace. The common fields are moved for every kind;
 * the per-kind fields are moved only for the kind that was loaded, so fields of other kinds keep
 * whatever an earlier load left there. The menu flags are reset before anything is copied, and
 * DataLoaded is set last.
 */
#include "workspace/DataSetInstall.h"

#include <utility>

namespace tolmara {

void InstallDataSet(Workspace& workspace, DataSetFields&& loaded) {
    StateFlags& flags = workspace.Flags;
    flags.MenuDataKind = MenuKindOf(loaded.DataKind);
    flags.MenuSettingsDone = 0;
    flags.RunCompleted = 0;

    DataSetFields& data = workspace.Data;
    data.DataKind = loaded.DataKind;
    data.DataSetName = std::move(loaded.DataSetName);
    data.SampleCount = loaded.SampleCount;
    data.PosX = std::move(loaded.PosX);
    data.PosY = std::move(loaded.PosY);
    data.LocusSelected = std::move(loaded.LocusSelected);
    data.LoadWarnings = std::move(loaded.LoadWarnings);
    data.Origin = std::move(loaded.Origin);
    // Snps is dropped for every kind, so a load of another kind leaves no SNP matrix from an
    // earlier VCF. The multilocus case then moves in the new one, which may be null.
    data.Snps.reset();
    data.UserDistances = std::move(loaded.UserDistances);
    data.Source = std::move(loaded.Source);

    switch (loaded.DataKind) {
    case SampleDataKind::Multilocus:
        data.LocusCount = loaded.LocusCount;
        data.LocusNames = std::move(loaded.LocusNames);
        data.Allele1 = std::move(loaded.Allele1);
        data.Allele2 = std::move(loaded.Allele2);
        data.Snps = std::move(loaded.Snps);
        break;
    case SampleDataKind::Allel:
        data.LocusCount = loaded.LocusCount;
        data.LocusNames = std::move(loaded.LocusNames);
        data.AlleleCount = std::move(loaded.AlleleCount);
        data.AlleleFreq = std::move(loaded.AlleleFreq);
        break;
    case SampleDataKind::Kontinuierlich:
    case SampleDataKind::RAPD:
        data.TraitCount = loaded.TraitCount;
        data.TraitNames = std::move(loaded.TraitNames);
        data.TraitValues = std::move(loaded.TraitValues);
        break;
    case SampleDataKind::None:
        break;
    }
    // DataLoaded becomes 1 only after every field is in place.
    flags.DataLoaded = 1;
}

} // namespace tolmara
