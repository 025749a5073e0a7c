/*
 * Reads and writes the program's remembered state in a QSettings store that is handed in. Every
 * method does nothing, or returns an empty value, when the store is null. The state is the window
 * geometry, the last folder, an array of recent files, one measure name per kind of data, and an
 * "options" group of analysis choices. RestoreChoices overwrites workspace fields only with values
 * that pass range checks. RememberChoices writes the same keys back and syncs, so the two form a
 * round trip.
 */
#include "ui/RememberedSettings.h"

#include "analyses/MeasureCatalog.h"
#include "inference/MultipleTesting.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace tolmara::ui {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kLastFolderKey = QStringLiteral("files/lastFolder");
const QString kRecentFilesKey = QStringLiteral("recentFiles");
const QString kOptionsGroup = QStringLiteral("options");

// A remembered number, kept only when it is one the dialogs could have
// accepted: a damaged settings file must not reach a run.
void RestoreNumber(const QSettings& store, const QString& key, double minimum, double maximum,
                   double& into) {
    bool ok = false;
    // ok is false when the key is absent or does not convert to a number. NaN fails both
    // comparisons, so it is never kept. Example: a stored ploidy of 3 leaves the workspace value
    // untouched.
    const double value = store.value(key).toDouble(&ok);
    if (ok && value >= minimum && value <= maximum)
        into = value;
}

// One key per kind of data: "measures/multilocus" = "moran".
QString MeasureKey(SampleDataKind kind) {
    // A kind the catalog does not know gives an empty key, which LastMeasure and SetLastMeasure
    // treat as nothing to read or write.
    const KindInfo* info = FindKindOf(kind);
    return info ? QStringLiteral("measures/") + QString::fromLatin1(info->name) : QString();
}

} // namespace

std::vector<RecentFile> WithRecentFile(std::vector<RecentFile> list, const RecentFile& file) {
    // Entries are compared by path only, so a file reopened as another kind replaces its old
    // entry. Example: a full list of 8 plus a new path grows to 9, and the last entry is cut off.
    std::erase_if(list, [&](const RecentFile& entry) { return entry.path == file.path; });
    list.insert(list.begin(), file);
    if (list.size() > static_cast<std::size_t>(kMaxRecentFiles))
        list.resize(kMaxRecentFiles);
    return list;
}

QByteArray RememberedSettings::WindowGeometry() const {
    // An empty QByteArray when there is no store or no geometry saved.
    return store_ ? store_->value(kGeometryKey).toByteArray() : QByteArray();
}

void RememberedSettings::SetWindowGeometry(const QByteArray& geometry) {
    if (store_)
        store_->setValue(kGeometryKey, geometry);
}

QString RememberedSettings::LastFolder() const {
    return store_ ? store_->value(kLastFolderKey).toString() : QString();
}

void RememberedSettings::SetLastFolder(const QString& folder) {
    // An empty folder is ignored, so the previously stored folder stays.
    if (store_ && !folder.isEmpty())
        store_->setValue(kLastFolderKey, folder);
}

std::vector<RecentFile> RememberedSettings::RecentFiles() const {
    std::vector<RecentFile> files;
    if (!store_)
        return files;
    const int count = store_->beginReadArray(kRecentFilesKey);
    // At most kMaxRecentFiles entries are read even when the store holds more. Entries lacking a
    // path or a kind are skipped, so the list can come out shorter than count.
    for (int i = 0; i < count && i < kMaxRecentFiles; ++i) {
        store_->setArrayIndex(i);
        RecentFile file{store_->value(QStringLiteral("path")).toString(),
                        store_->value(QStringLiteral("kind")).toString()};
        if (!file.path.isEmpty() && !file.kind.isEmpty())
            files.push_back(file);
    }
    store_->endArray();
    return files;
}

void RememberedSettings::SetRecentFiles(const std::vector<RecentFile>& files) {
    if (!store_)
        return;
    // The old array is removed first. Otherwise the entries of a longer earlier list would stay in
    // the store past the new size.
    store_->remove(kRecentFilesKey);
    store_->beginWriteArray(kRecentFilesKey, static_cast<int>(files.size()));
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        store_->setArrayIndex(i);
        store_->setValue(QStringLiteral("path"), files[i].path);
        store_->setValue(QStringLiteral("kind"), files[i].kind);
    }
    store_->endArray();
    // Written through at once rather than at some later point.
    store_->sync();
}

std::optional<double> RememberedSettings::LastMeasure(SampleDataKind kind) const {
    const QString key = MeasureKey(kind);
    if (!store_ || key.isEmpty())
        return std::nullopt;
    const std::string name = store_->value(key).toString().toStdString();
    const KindInfo* info = FindKindOf(kind);
    // Dereferencing info relies on the key being non-empty. MeasureKey makes the same FindKindOf
    // call and gives an empty key only when that call found nothing.
    const MeasureInfo* measure = FindMeasureByName(*info, name);
    if (!measure)
        return std::nullopt;
    return measure->analysisOption;
}

void RememberedSettings::SetLastMeasure(SampleDataKind kind, double analysisOption) {
    const QString key = MeasureKey(kind);
    const MeasureInfo* measure = FindMeasureOf(kind, analysisOption);
    // Without a store, with an unknown kind, or with an option that has no catalog measure,
    // nothing is written and any earlier name stays.
    if (!store_ || key.isEmpty() || !measure)
        return;
    store_->setValue(key, QString::fromLatin1(measure->name));
}

void RememberedSettings::RestoreChoices(Workspace& workspace) const {
    // Without the group, the workspace keeps all its values. The boolean reads below would
    // otherwise set every flag to false on a fresh store.
    if (!store_ || !store_->childGroups().contains(kOptionsGroup))
        return;
    store_->beginGroup(kOptionsGroup);
    AnalysisOptions& options = workspace.Options;
    RestoreNumber(*store_, QStringLiteral("ploidy"), 1, 2, options.Ploidy);
    RestoreNumber(*store_, QStringLiteral("minAlleleFrequency"), 0, 1, options.MinAlleleFreq);
    RestoreNumber(*store_, QStringLiteral("maxAllelesPerLocus"), 1, 1e6,
                  options.MaxAllelesPerLocus);
    // A missing key reads as false, so within the group these flags are always overwritten, even
    // when they were never stored.
    options.SkipUntypedLoci = store_->value(QStringLiteral("skipUntypedLoci")).toBool();
    options.FillMissingWithMean = store_->value(QStringLiteral("fillMissingWithMean")).toBool();

    GeneralSettings& settings = workspace.Settings;
    RestoreNumber(*store_, QStringLiteral("permutations"), 1, 1e9, settings.PermutationCount);
    // When the test is switched off, the permutation count is forced to 0, whatever count was
    // stored.
    settings.NoPermutation = store_->value(QStringLiteral("permutationTestOff")).toBool() ? 1 : 0;
    if (settings.NoPermutation == 1)
        settings.PermutationCount = 0;
    double confidence = 0;
    // Stored as a confidence percent and turned into alpha. Example: 95 gives an AlphaPct of 5. A
    // value outside 1 to 99.999 leaves confidence at 0, and AlphaPct is kept.
    RestoreNumber(*store_, QStringLiteral("confidencePercent"), 1, 99.999, confidence);
    if (confidence > 0)
        settings.AlphaPct = 100 - confidence;
    InferenceSettings& inference = settings.Inference;
    if (const std::optional<Correction> correction =
            CorrectionByName(store_->value(QStringLiteral("correction")).toString().toStdString()))
        inference.MarkedCorrection = *correction;
    inference.MantelTest = store_->value(QStringLiteral("mantelTest")).toBool();
    inference.MantelLogDistance = store_->value(QStringLiteral("mantelLogDistance")).toBool();
    inference.JackknifeOverLoci = store_->value(QStringLiteral("jackknifeOverLoci")).toBool();
    // The regression range of kinship runs: both ends or none.
    bool lowOk = false, highOk = false;
    const double low = store_->value(QStringLiteral("regressionRangeLow")).toDouble(&lowOk);
    const double high = store_->value(QStringLiteral("regressionRangeHigh")).toDouble(&highOk);
    // The same rule that RegressionRangeFields::Read enforces. When the stored ends fail it, the
    // workspace's current range is left as it is rather than cleared.
    if (lowOk && highOk && low >= 0 && low < high && std::isfinite(high))
        inference.RegressionRange = std::pair{low, high};
    store_->endGroup();
}

void RememberedSettings::RememberChoices(const Workspace& workspace) {
    if (!store_)
        return;
    store_->beginGroup(kOptionsGroup);
    const AnalysisOptions& options = workspace.Options;
    // Zero values are not written, so whatever value was stored earlier stays in the store.
    if (options.Ploidy != 0)
        store_->setValue(QStringLiteral("ploidy"), options.Ploidy);
    if (options.MinAlleleFreq != 0)
        store_->setValue(QStringLiteral("minAlleleFrequency"), options.MinAlleleFreq);
    if (options.MaxAllelesPerLocus != 0)
        store_->setValue(QStringLiteral("maxAllelesPerLocus"), options.MaxAllelesPerLocus);
    store_->setValue(QStringLiteral("skipUntypedLoci"), options.SkipUntypedLoci);
    store_->setValue(QStringLiteral("fillMissingWithMean"), options.FillMissingWithMean);

    const GeneralSettings& settings = workspace.Settings;
    if (settings.PermutationCount > 0)
        store_->setValue(QStringLiteral("permutations"), settings.PermutationCount);
    store_->setValue(QStringLiteral("permutationTestOff"), settings.NoPermutation == 1);
    // The inverse of the restore step: an AlphaPct of 5 is stored as confidencePercent 95.
    if (settings.AlphaPct > 0)
        store_->setValue(QStringLiteral("confidencePercent"), 100 - settings.AlphaPct);
    const InferenceSettings& inference = settings.Inference;
    store_->setValue(QStringLiteral("correction"),
                     QString::fromLatin1(CorrectionName(inference.MarkedCorrection)));
    store_->setValue(QStringLiteral("mantelTest"), inference.MantelTest);
    store_->setValue(QStringLiteral("mantelLogDistance"), inference.MantelLogDistance);
    store_->setValue(QStringLiteral("jackknifeOverLoci"), inference.JackknifeOverLoci);
    if (inference.RegressionRange) {
        store_->setValue(QStringLiteral("regressionRangeLow"), inference.RegressionRange->first);
        store_->setValue(QStringLiteral("regressionRangeHigh"), inference.RegressionRange->second);
    } else {
        // Both ends are removed, so a range the user turned off does not come back on the next
        // restore.
        store_->remove(QStringLiteral("regressionRangeLow"));
        store_->remove(QStringLiteral("regressionRangeHigh"));
    }
    store_->endGroup();
    store_->sync();
}

} // namespace tolmara::ui
