#pragma once
// Installing a freshly read data set into the Workspace. A loader reads a
// whole file into a DataSetFields of its own; only when that succeeded is it
// installed here, so a failed load leaves the Workspace as it was.

#include "workspace/Workspace.h"

namespace tolmara {

// Overwrites the common data set fields and those of the loaded kind; the
// fields of another kind loaded earlier, the settings, the class limits and
// the results stay. Sets MenuDataKind, MenuSettingsDone = 0, RunCompleted = 0
// and finally DataLoaded = 1.
void InstallDataSet(Workspace& workspace, DataSetFields&& loaded);

} // namespace tolmara
