#pragma once
// Finding the desktop's text editor for "Start Editor": the default
// application for plain text (as xdg-mime names it), else the first installed
// of the common graphical editors. The editor is started without a file and
// without a shell, so nothing the user typed can change what runs.

#include <QString>
#include <QStringList>

#include <optional>

namespace tolmara::ui {

struct EditorCommand {
    QString program;
    QStringList arguments;
};

std::optional<EditorCommand> FindTextEditor();

// The command of a desktop entry's Exec line with its field codes (%f, %U,
// ...) removed, so the program starts without a file. Nothing when the
// line names no program.
std::optional<EditorCommand> CommandFromDesktopExec(const QString& exec);

} // namespace tolmara::ui
