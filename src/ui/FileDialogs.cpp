#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <utility>

namespace tolmara::ui {

namespace {

const QString kAllFilesFilter = QStringLiteral("All files (*)");

std::optional<QString>& ScriptedAnswer() {
    static std::optional<QString> answer;
    return answer;
}

// Both dialogs start where the last file was chosen, as one shared dialog would.
QString& LastDirectory() {
    static QString directory;
    return directory;
}

QString& LastProposal() {
    static QString proposal;
    return proposal;
}

QString Remember(const QString& fileName) {
    if (!fileName.isEmpty())
        LastDirectory() = QFileInfo(fileName).absolutePath();
    return fileName;
}

} // namespace

QString ChooseOpenFileName(QWidget* parent) {
    if (ScriptedAnswer())
        return Remember(*std::exchange(ScriptedAnswer(), std::nullopt));
    return Remember(QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), LastDirectory(),
                                                 kAllFilesFilter));
}

QString ChooseSaveFileName(QWidget* parent) {
    if (ScriptedAnswer())
        return Remember(*std::exchange(ScriptedAnswer(), std::nullopt));
    return Remember(QFileDialog::getSaveFileName(parent, QStringLiteral("Save as"), LastDirectory(),
                                                 kAllFilesFilter));
}

QString ChooseSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                           const QString& proposedName) {
    // The filter's first pattern gives the extension: "(*.csv)" gives csv.
    const QRegularExpressionMatch pattern =
        QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9]+)")).match(filter);
    QString proposal;
    if (!proposedName.isEmpty()) {
        proposal = proposedName +
                   (pattern.hasMatch() ? QLatin1Char('.') + pattern.captured(1) : QString());
        if (!LastDirectory().isEmpty())
            proposal = QDir(LastDirectory()).filePath(proposal);
    }
    LastProposal() = proposal;
    if (ScriptedAnswer())
        return Remember(*std::exchange(ScriptedAnswer(), std::nullopt));
    // A dialog object rather than the static call: only it adds the default
    // suffix before asking whether to replace an existing file.
    QFileDialog dialog(parent, QStringLiteral("Save as"), LastDirectory());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({filter, kAllFilesFilter});
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (!proposal.isEmpty())
        dialog.selectFile(proposal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return Remember(dialog.selectedFiles().constFirst());
}

void SetNextFileName(const QString& fileName) {
    ScriptedAnswer() = fileName;
}

QString LastProposedFileName() {
    return LastProposal();
}

QString LastFolder() {
    return LastDirectory();
}

void SetLastFolder(const QString& folder) {
    LastDirectory() = folder;
}

} // namespace tolmara::ui
