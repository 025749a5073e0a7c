#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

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

QString ChooseSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
    if (ScriptedAnswer())
        return Remember(*std::exchange(ScriptedAnswer(), std::nullopt));
    // A dialog object rather than the static call: only it adds the default
    // suffix before asking whether to replace an existing file.
    QFileDialog dialog(parent, QStringLiteral("Save as"), LastDirectory());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({filter, kAllFilesFilter});
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return Remember(dialog.selectedFiles().constFirst());
}

void SetNextFileName(const QString& fileName) {
    ScriptedAnswer() = fileName;
}

} // namespace tolmara::ui
