#pragma once
// The one open and save dialog of the program (filter "All files (*)": data
// files on this system need not have an extension). An empty name means the
// user cancelled. Tests script the next answer with SetNextFileName.

#include <QString>

class QWidget;

namespace tolmara::ui {

QString ChooseOpenFileName(QWidget* parent);
QString ChooseSaveFileName(QWidget* parent);

// A save dialog for one kind of file: the filter of that kind (such as
// "SVG files (*.svg)") comes first, "All files (*)" after it, and a name
// typed without an extension gets defaultSuffix (none when it is empty). A proposed name (without
// extension) is offered in the last folder with the extension of the filter's first pattern.
QString ChooseSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                           const QString& proposedName = {});

// The extension of a filter's first pattern: "CSV files (*.csv)" gives csv.
QString FilterExtension(const QString& filter);

// The next Choose* call returns this name without showing a dialog; an empty
// name stands for a cancelled dialog.
void SetNextFileName(const QString& fileName);

// The file name the last save dialog offered (folder and name), scripted
// or not: tests check what a user would have been offered.
QString LastProposedFileName();

// The folder the next dialog starts in: the folder of the last chosen file.
QString LastFolder();
void SetLastFolder(const QString& folder);

} // namespace tolmara::ui
