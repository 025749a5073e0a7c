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

// A name typed without an extension gets the kind's own: "results" is saved
// as "results.txt". The dialog adds it too; a scripted answer is treated
// the same.
QString WithDefaultSuffix(const QString& fileName, const QString& suffix) {
    if (fileName.isEmpty() || suffix.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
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

QString FilterExtension(const QString& filter) {
    const QRegularExpressionMatch pattern =
        QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9]+)")).match(filter);
    return pattern.hasMatch() ? pattern.captured(1) : QString();
}

QString ChooseSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                           const QString& proposedName) {
    const QString extension = FilterExtension(filter);
    QString proposal;
    if (!proposedName.isEmpty()) {
        proposal = proposedName + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
        if (!LastDirectory().isEmpty())
            proposal = QDir(LastDirectory()).filePath(proposal);
    }
    LastProposal() = proposal;
    if (ScriptedAnswer())
        return Remember(
            WithDefaultSuffix(*std::exchange(ScriptedAnswer(), std::nullopt), defaultSuffix));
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
    return Remember(WithDefaultSuffix(dialog.selectedFiles().constFirst(), defaultSuffix));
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
