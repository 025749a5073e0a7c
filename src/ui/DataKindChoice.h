#pragma once
// Which kind of data a file of this program's own format holds: the four
// formats cannot be told apart from the content, so the user says it, as
// the four File > Load entries do. Tests script the answer.

#include "workspace/Workspace.h"

#include <QString>

#include <optional>

class QWidget;

namespace tolmara::ui {

// The kind chosen for `fileName`; nothing when the user cancelled.
std::optional<SampleDataKind> ChooseDataKind(QWidget* parent, const QString& fileName);

// The next ChooseDataKind returns this without asking; nothing stands for a
// cancelled choice.
void SetNextDataKind(std::optional<SampleDataKind> kind);

// The caption of a kind, as the File > Load entries name it.
QString DataKindCaption(SampleDataKind kind);

} // namespace tolmara::ui
