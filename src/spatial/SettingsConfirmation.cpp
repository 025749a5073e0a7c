/*
 * Confirms the general settings in two steps. PrepareGeneralSettings validates the settings and
 * resolves the class limits and pair counts from the distances alone, without touching the
 * Workspace. ApplyGeneralSettings checks the data set, then moves the prepared limits into the
 * Workspace, sets its flags and adds thin-class warnings with detail texts. ConfirmGeneralSettings
 * chains the two steps on the workspace's own data.
 */
#include "spatial/SettingsConfirmation.h"

#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "workspace/SettingsValidation.h"

namespace tolmara {

PreparedSettings PrepareGeneralSettings(const PairDistances& distances,
                                        const GeneralSettings& settings, int threads,
                                        const std::atomic<bool>& cancel) {
    PreparedSettings prepared;
    prepared.error = ValidateGeneralSettings(settings);
    // An invalid setting returns before any pair pass runs, so the costly layout step is skipped.
    if (!prepared.error.empty())
        return prepared;
    ClassLayout layout = ResolveClassLayout(distances, settings, true, threads, cancel);
    prepared.error = std::move(layout.error);
    prepared.warnings = std::move(layout.warnings);
    prepared.classes = std::move(layout.limits);
    return prepared;
}

SettingsConfirmation ApplyGeneralSettings(Workspace& workspace, PreparedSettings&& prepared) {
    SettingsConfirmation outcome;
    // The data set's own fault comes first: without a pair the proposed
    // class size is 0 as well, which is not what the user must fix.
    outcome.error = CheckDataSetForRun(workspace.Data);
    // A prepared error is reported only when the data set itself passes.
    if (outcome.error.empty())
        outcome.error = std::move(prepared.error);
    // Every refusal returns before any Workspace field is written.
    if (!outcome.error.empty()) {
        return outcome;
    }
    outcome.warnings = std::move(prepared.warnings);
    workspace.Flags.SettingsDone = 1;
    workspace.Classes = std::move(prepared.classes);
    const std::vector<double>& pairs = workspace.Classes.PairsPerClass;
    const PairCountFindings findings = FindThinClasses(pairs);
    const auto detail = [](const std::vector<int>& classes, const char* what) {
        return ClassNumbersText(classes) + (classes.size() > 1 ? " have " : " has ") + what + ".";
    };
    // Earlier warnings get empty details so each detail keeps its warning's index; each thin-class
    // warning then adds one detail of its own.
    outcome.details.assign(outcome.warnings.size(), std::string());
    // With pairs {30, 12, 0}, both findings are set, giving "Classes 2 and 3 have fewer than 20
    // pairs." and "Class 3 has 0 pairs.".
    if (findings.fewerThanTwenty) {
        outcome.warnings.emplace_back(kFewPairsWarning);
        outcome.details.push_back(detail(ClassesWithFewerPairs(pairs, 20), "fewer than 20 pairs"));
    }
    if (findings.empty) {
        outcome.warnings.emplace_back(kNoPairsWarning);
        outcome.details.push_back(detail(ClassesWithFewerPairs(pairs, 1), "0 pairs"));
    }
    workspace.Flags.MenuSettingsDone = 1;
    // New limits make any earlier run's results stale.
    workspace.Flags.RunCompleted = 0;
    return outcome;
}

SettingsConfirmation ConfirmGeneralSettings(Workspace& workspace, int threads) {
    // A flag that is never raised, so this overload cannot be cancelled.
    const std::atomic<bool> never{false};
    return ConfirmGeneralSettings(workspace, threads, never);
}

SettingsConfirmation ConfirmGeneralSettings(Workspace& workspace, int threads,
                                            const std::atomic<bool>& cancel) {
    return ApplyGeneralSettings(
        workspace,
        PrepareGeneralSettings(PairDistances::Of(workspace.Data, workspace.Settings.CoordKind),
                               workspace.Settings, threads, cancel));
}

} // namespace tolmara
