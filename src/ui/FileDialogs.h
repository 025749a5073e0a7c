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
// typed without an extension gets defaultSuffix in the dialog.
QString ChooseSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix);

// The next Choose* call returns this name without showing a dialog; an empty
// name stands for a cancelled dialog.
void SetNextFileName(const QString& fileName);

} // namespace tolmara::ui
