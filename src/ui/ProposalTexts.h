#pragma once
// The words the desktop program uses for the settings proposed for a newly
// loaded data set: the status line's note on how the co-ordinates were read
// and which classes were proposed, and a short description of a set of
// classes for the offer of the previous file's classes.

#include "analyses/ProposedSettings.h"
#include "workspace/Workspace.h"

#include <QString>

namespace tolmara::ui {

// "Co-ordinates read as longitude/latitude: every x within ±180 and every y
// within ±90. Proposed: 10 distance classes of 3.33." With `previousOffered`
// it adds where the previous file's classes can be chosen.
QString ProposalNote(const SettingsProposal& proposal, const DataSetFields& data,
                     bool previousOffered);

// "X/Y, 10 classes of 3.33", "longitude/latitude, 8 classes of equal
// count, up to 500", "X/Y, classes up to 50, 100, 200".
QString ClassesDescription(const GeneralSettings& settings);

} // namespace tolmara::ui
