#include "analyses/LociJackknife.h"

#include "analyses/Analyses.h"
#include "analyses/MantelTest.h"
#include "inference/Jackknife.h"
#include "permutation/PermutationEngine.h"

#include <memory>

namespace tolmara {

namespace {

// The statistics of the run with entry `entry` left out: the same steps as
// the run's observed pass, on a copy of the data set without that entry.
// False when cancelled.
bool WithoutEntry(const LociJackknifeInput& input, std::size_t entry,
                  const std::atomic<bool>& cancel, LeaveOneOutValues& out) {
    const Workspace& workspace = input.workspace;
    const GeneralSettings& settings = workspace.Settings;
    const std::size_t classCount = input.observed.Observed.size();
    out.classes.assign(classCount, std::nullopt);
    DataSetFields data = workspace.Data;
    data.LocusSelected[entry] = 0;
    try {
        std::unique_ptr<PairMeasure> measure = MakeAnalysis(data, workspace.Options);
        if (!measure->PreparePairValues(input.threads, cancel))
            return false;
        PairValues values;
        values.order = measure->Order();
        const std::size_t n = static_cast<std::size_t>(data.SampleCount);
        if (!ComputePairValues(values, n, measure->HasSecondValue(), input.threads, cancel,
                               [&](std::size_t i, std::size_t j, double& first, double& second) {
                                   measure->PairValue(i, j, first, second);
                               })) {
            return false;
        }
        measure->InspectPairValues(values);
        const ObservedPass pass = RunObservedPass(input.classes, values);
        std::vector<double> classValues(classCount, 0.0);
        std::vector<std::uint8_t> noValue(classCount, 0);
        ClassStatistics(*measure, pass.pairCounts, pass.sums, false, classValues.data(),
                        noValue.data());
        for (std::size_t k = 0; k < classCount; ++k) {
            if (noValue[k] == 0)
                out.classes[k] = classValues[k];
        }
        out.reference = measure->ReferenceValue(values);
        if (input.observed.Mantel.Run) {
            const MantelTest mantel(*measure, values, data, settings.CoordKind,
                                    input.observed.Mantel.LogDistance, input.cap);
            out.mantelR = mantel.Observed().R;
        }
    } catch (const AnalysisRefusal&) {
        // The remaining entries give no statistic (e.g. none selected, or
        // nothing varies without this one): this entry does not count.
        out = LeaveOneOutValues{};
        out.classes.assign(classCount, std::nullopt);
    }
    return true;
}

std::optional<double> StandardError(std::optional<double> estimate,
                                    const std::vector<std::optional<double>>& leaveOneOut) {
    if (!estimate)
        return std::nullopt;
    return JackknifeOverLoci(*estimate, leaveOneOut).standardError;
}

} // namespace

std::optional<std::vector<LeaveOneOutValues>>
LeaveOneOutStatistics(const LociJackknifeInput& input, const std::atomic<bool>& cancel) {
    std::vector<LeaveOneOutValues> result;
    const std::vector<int>& selected = input.workspace.Data.LocusSelected;
    for (std::size_t entry = 0; entry < selected.size(); ++entry) {
        if (selected[entry] != 1)
            continue;
        LeaveOneOutValues values;
        if (!WithoutEntry(input, entry, cancel, values) || cancel.load())
            return std::nullopt;
        result.push_back(std::move(values));
    }
    return result;
}

JackknifeResults JackknifeFromLeaveOneOut(const Results& observed,
                                          const std::vector<LeaveOneOutValues>& leaveOneOut) {
    JackknifeResults result;
    result.Run = true;
    for (const LeaveOneOutValues& values : leaveOneOut)
        result.Loci += values.reference ? 1 : 0;
    if (result.Loci < kJackknifeMinLoci)
        result.Note = JackknifeOverLoci(0, {}).note;

    const std::size_t classCount = observed.Observed.size();
    result.ClassSE.assign(classCount, std::nullopt);
    std::vector<std::optional<double>> column(leaveOneOut.size());
    for (std::size_t k = 0; k < classCount; ++k) {
        for (std::size_t e = 0; e < leaveOneOut.size(); ++e)
            column[e] = leaveOneOut[e].classes[k];
        const bool hasValue = !(k < observed.NoValue.size() && observed.NoValue[k] != 0);
        result.ClassSE[k] = StandardError(
            hasValue ? std::optional<double>(observed.Observed[k]) : std::nullopt, column);
    }
    for (std::size_t e = 0; e < leaveOneOut.size(); ++e)
        column[e] = leaveOneOut[e].reference;
    result.ReferenceSE = StandardError(observed.ReferenceValue, column);
    for (std::size_t e = 0; e < leaveOneOut.size(); ++e)
        column[e] = leaveOneOut[e].mantelR;
    result.MantelRSE = StandardError(observed.Mantel.R, column);
    return result;
}

} // namespace tolmara
