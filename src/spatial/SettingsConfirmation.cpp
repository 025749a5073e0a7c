#include "spatial/SettingsConfirmation.h"

#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "workspace/SettingsValidation.h"

namespace tolmara {

SettingsConfirmation ConfirmGeneralSettings(Workspace& workspace, int threads) {
    const std::atomic<bool> never{false};
    return ConfirmGeneralSettings(workspace, threads, never);
}

SettingsConfirmation ConfirmGeneralSettings(Workspace& workspace, int threads,
                                            const std::atomic<bool>& cancel) {
    SettingsConfirmation outcome;
    outcome.error = ValidateGeneralSettings(workspace.Settings);
    if (!outcome.error.empty())
        return outcome;

    ClassLayout layout = ResolveClassLayout(workspace.Data.PosX, workspace.Data.PosY,
                                            workspace.Settings, true, threads, cancel);
    if (!layout.error.empty()) {
        outcome.error = std::move(layout.error);
        return outcome;
    }
    outcome.warnings = std::move(layout.warnings);

    workspace.Flags.SettingsDone = 1;
    workspace.Classes = std::move(layout.limits);
    const PairCountFindings findings = FindThinClasses(workspace.Classes.PairsPerClass);
    if (findings.fewerThanTwenty)
        outcome.warnings.emplace_back(kFewPairsWarning);
    if (findings.empty)
        outcome.warnings.emplace_back(kNoPairsWarning);
    workspace.Flags.MenuSettingsDone = 1;
    workspace.Flags.RunCompleted = 0;
    return outcome;
}

} // namespace tolmara
