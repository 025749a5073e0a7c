#include "spatial/SettingsConfirmation.h"

#include "spatial/DistanceClasses.h"
#include "workspace/SettingsValidation.h"

namespace tolmara {

SettingsConfirmation ConfirmGeneralSettings(Workspace& workspace) {
    SettingsConfirmation outcome;
    outcome.error = ValidateGeneralSettings(workspace.Settings);
    if (!outcome.error.empty())
        return outcome;

    const GeneralSettings& settings = workspace.Settings;
    ClassLimits limits =
        BuildClassLimits(static_cast<int>(settings.ClassCount), settings.ClassSize);
    const DistanceClassifier classifier(settings.CoordKind, limits.ClassLower, limits.ClassUpper);
    limits.PairsPerClass = CountPairsPerClass(workspace.Data.PosX, workspace.Data.PosY, classifier);

    workspace.Flags.SettingsDone = 1;
    workspace.Classes = std::move(limits);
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
