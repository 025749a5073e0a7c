/*
 * Finds a command that starts a text editor without a file. It first tries the desktop's default
 * text/plain application, started by gtk-launch with its desktop id or else from the Exec line of
 * its desktop entry. After that it tries the first editor of a fixed list found on PATH. Each step
 * returns nothing when it finds nothing, and the next step is tried.
 */
#include "ui/EditorLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace tolmara::ui {

namespace {

// These are tried in this order when there is no default application. The first one found on PATH
// is started with no arguments.
const QStringList kCommonEditors = {
    QStringLiteral("gedit"),  QStringLiteral("gnome-text-editor"), QStringLiteral("kate"),
    QStringLiteral("kwrite"), QStringLiteral("mousepad"),          QStringLiteral("pluma"),
    QStringLiteral("xed"),    QStringLiteral("featherpad"),        QStringLiteral("leafpad"),
};

// The desktop file id of the default application for text/plain, e.g.
// "org.gnome.gedit.desktop"; empty when xdg-mime is missing or names none.
QString DefaultTextApplication() {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime,
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // Waits at most three seconds. A query that times out, crashes or exits non-zero is killed and
    // counts as no default.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit ||
        query.exitCode() != 0) {
        query.kill();
        return {};
    }
    const QString id = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    // Output that does not end in ".desktop" is not taken as an id.
    return id.endsWith(QStringLiteral(".desktop")) ? id : QString();
}

// The Exec line of the desktop entry with that id in the applications
// folders of the XDG data directories.
QString DesktopEntryExec(const QString& desktopId) {
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Group headers switch the flag, so only an Exec line in the [Desktop Entry] group counts,
        // not one in an action group. The first such line wins, and mid(5) drops "Exec=".
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
        } else if (inMainGroup && line.startsWith(QStringLiteral("Exec="))) {
            return line.mid(5);
        }
    }
    return {};
}

std::optional<EditorCommand> DefaultEditorCommand() {
    const QString desktopId = DefaultTextApplication();
    if (desktopId.isEmpty())
        return std::nullopt;
    const QString gtkLaunch = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
    if (!gtkLaunch.isEmpty())
        return EditorCommand{gtkLaunch, {desktopId}};
    return CommandFromDesktopExec(DesktopEntryExec(desktopId));
}

} // namespace

std::optional<EditorCommand> CommandFromDesktopExec(const QString& exec) {
    QStringList words = QProcess::splitCommand(exec);
    QStringList kept;
    for (QString& word : words) {
        // A word that is only a field code stands for the files to open.
        if (word.size() == 2 && word.startsWith(u'%'))
            continue;
        // Only whole-word field codes are dropped, and %% in the kept words becomes %. So "gedit
        // %U" gives program gedit with no arguments.
        word.replace(QStringLiteral("%%"), QStringLiteral("%"));
        kept.append(word);
    }
    if (kept.isEmpty())
        return std::nullopt;
    const QString named = kept.takeFirst();
    // An absolute name must itself be executable, and a bare name is looked up on PATH. Either
    // failing gives nothing.
    const QString program = QDir::isAbsolutePath(named)
                                ? (QFileInfo(named).isExecutable() ? named : QString())
                                : QStandardPaths::findExecutable(named);
    if (program.isEmpty())
        return std::nullopt;
    return EditorCommand{program, kept};
}

std::optional<EditorCommand> FindTextEditor() {
    if (auto command = DefaultEditorCommand())
        return command;
    for (const QString& name : kCommonEditors) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return EditorCommand{program, {}};
    }
    return std::nullopt;
}

} // namespace tolmara::ui
