#pragma once
// What the desktop program remembers from one session to the next: the main
// window's place and size, the folder of the last file, the recently used
// data files and the analysis options the user last chose (measure,
// ploidy, permutations, confidence, correction, Mantel test, jackknife, the
// regression range of kinship runs).
// The distance classes are not among them: they belong to a data set.
//
// The store is handed in: the program passes its own QSettings, tests a
// file of their own, and without one nothing is read or written.

#include "workspace/Workspace.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QSettings;

namespace tolmara::ui {

// A data file as it was opened: the kind it was loaded as (the batch tool's
// --kind names), or "import" for a file of another program.
struct RecentFile {
    QString path;
    QString kind;
    bool operator==(const RecentFile&) const = default;
};

inline constexpr const char* kImportedKind = "import";
inline constexpr int kMaxRecentFiles = 8;

// The list with `file` in front: an earlier entry of the same path goes, and
// the oldest beyond kMaxRecentFiles.
std::vector<RecentFile> WithRecentFile(std::vector<RecentFile> list, const RecentFile& file);

class RememberedSettings {
  public:
    explicit RememberedSettings(QSettings* store = nullptr) : store_(store) {}

    QByteArray WindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);

    QString LastFolder() const;
    void SetLastFolder(const QString& folder);

    std::vector<RecentFile> RecentFiles() const;
    void SetRecentFiles(const std::vector<RecentFile>& files);

    // The measure last chosen for a kind of data, kept by its name (the
    // batch tool's --measure) so that a later version with other numbers
    // still finds it; nothing when none was chosen or the name is unknown.
    std::optional<double> LastMeasure(SampleDataKind kind) const;
    void SetLastMeasure(SampleDataKind kind, double analysisOption);

    // The options into the Workspace, those remembered only; then the
    // dialogs open with them.
    void RestoreChoices(Workspace& workspace) const;
    void RememberChoices(const Workspace& workspace);

  private:
    QSettings* store_;
};

} // namespace tolmara::ui
