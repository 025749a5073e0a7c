#pragma once
// Confirming the general settings (the settings dialog's OK, and the batch
// tool before a run): validate, build the class limits of the class scheme,
// count the pairs per class and report thin classes.

#include "workspace/Workspace.h"

#include <atomic>
#include <string>
#include <vector>

namespace tolmara {

class PairDistances;

struct SettingsConfirmation {
    std::string error;                 // non-empty: refused, the Workspace is unchanged
    std::vector<std::string> warnings; // the pair-count warnings, in the order to show them
    // For each warning (same index), the classes it concerns: "Classes 9
    // and 10 have fewer than 20 pairs."; empty for a warning that names its
    // classes itself. The warnings keep their fixed texts; a front end shows
    // the detail after them where there is room.
    std::vector<std::string> details;
};

// The pair passes of the step, reading only positions and settings: safe to
// run on another thread while the Workspace stays with its owner.
struct PreparedSettings {
    std::string error;
    std::vector<std::string> warnings;
    ClassLimits classes; // limits and pair counts
};
PreparedSettings PrepareGeneralSettings(const PairDistances& distances,
                                        const GeneralSettings& settings, int threads,
                                        const std::atomic<bool>& cancel);
// Puts a prepared step into the Workspace as ConfirmGeneralSettings does.
SettingsConfirmation ApplyGeneralSettings(Workspace& workspace, PreparedSettings&& prepared);

// On success: SettingsDone = 1, new ClassLimits with pair counts,
// MenuSettingsDone = 1 and RunCompleted = 0. The caller shows the warnings
// and refreshes its menus.
// The pair passes run on all cores (threads 0) or the given number; the
// result does not depend on it. A cancelled step changes nothing and says
// "cancelled".
SettingsConfirmation ConfirmGeneralSettings(Workspace& workspace, int threads = 0);
SettingsConfirmation ConfirmGeneralSettings(Workspace& workspace, int threads,
                                            const std::atomic<bool>& cancel);

} // namespace tolmara
