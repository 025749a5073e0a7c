/*
 * Computes the jackknife over the selected loci (traits, bands) of a run. For each selected entry
 * it finds the class values, reference value, Mantel r and kinship-summary slope without that
 * entry, then turns them into standard errors. LeaveOneOutStatistics picks the route. A measure
 * offering a LeaveOneOutPass has every entry summed in one parallel pass over the pairs. Any other
 * measure is rerun once per entry on a copy of the data with that entry deselected. Both routes
 * leave null wherever the statistic without the entry is undefined, and JackknifeFromLeaveOneOut
 * needs only the run's Results and these values in entry order.
 */
#include "analyses/LociJackknife.h"

#include "analyses/Analyses.h"
#include "analyses/FsgsSummary.h"
#include "analyses/LeaveOneOutPass.h"
#include "analyses/MantelTest.h"
#include "base/WorkerPool.h"
#include "inference/Jackknife.h"
#include "inference/MantelStatistic.h"
#include "permutation/PermutationEngine.h"
#include "spatial/SpatialDistance.h"

#include <algorithm>
#include <cmath>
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
    // The data set is copied whole and one selection flag is cleared, so the workspace stays as it
    // was and one entry's run cannot affect the next.
    DataSetFields data = workspace.Data;
    data.LocusSelected[entry] = 0;
    try {
        // These steps repeat the run's observed pass in order: prepare, compute every pair value,
        // let the measure inspect them, sum by class, then take the statistics. An AnalysisRefusal
        // from any of them lands in the catch below.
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
        // Class membership depends only on positions, not on the entry left out, so the run's own
        // pair classes serve here unchanged.
        const ObservedPass pass = RunObservedPass(input.classes, values);
        std::vector<double> classValues(classCount, 0.0);
        std::vector<std::uint8_t> noValue(classCount, 0);
        // A class flagged in noValue keeps its null in out.classes rather than taking the 0 left
        // in classValues.
        ClassStatistics(*measure, pass.pairCounts, pass.sums, false, classValues.data(),
                        noValue.data());
        for (std::size_t k = 0; k < classCount; ++k) {
            if (noValue[k] == 0)
                out.classes[k] = classValues[k];
        }
        // Distances come from the copy, whose positions equal the run's, so the reference classes
        // match those of the run.
        const PairDistances distances = PairDistances::Of(data, settings.CoordKind);
        out.reference =
            ReferencesWithinCap(*measure, values, input.classes, distances, input.cap).reference;
        // Mantel r and the slope are recomputed only when the run computed them, so a
        // leave-one-out value never exists without an observed one.
        if (input.observed.Mantel.Run) {
            const MantelTest mantel(*measure, values, distances, input.observed.Mantel.LogDistance,
                                    input.cap);
            out.mantelR = mantel.Observed().R;
        }
        if (input.observed.Fsgs.Run) {
            const PairDistances distances = PairDistances::Of(data, settings.CoordKind);
            // The slope on ln distance within the regression range is the b of the kinship
            // summary; only SlopeLog of this test is kept.
            const MantelTest slope(*measure, values, distances, true, input.cap,
                                   settings.Inference.RegressionRange);
            out.slopeLog = slope.Observed().SlopeLog;
        }
    } catch (const AnalysisRefusal&) {
        // The remaining entries give no statistic (e.g. none selected, or
        // nothing varies without this one): this entry does not count.
        out = LeaveOneOutValues{};
        // Resetting drops any values set before the throw. A null reference is what
        // JackknifeFromLeaveOneOut reads as an entry that does not count, and returning true keeps
        // a refusal apart from a cancel.
        out.classes.assign(classCount, std::nullopt);
    }
    return true;
}

// The sums of a block of rows of pairs hold, per class slot and entry, the
// first values, then the second values, then per entry the six Mantel sums.
// The class slots are those of the run's observed pass and one more for the
// pairs beyond the cap, which count in nothing.
constexpr std::size_t kMantelSums = 6;
// A block owns rows [8b, 8b+8) and its own partial sums; for example n = 20 gives blocks of rows
// 0-7, 8-15 and 16-19.
constexpr std::size_t kRowsPerBlock = 8;

// Reads six consecutive doubles in the order addSums writes them: count, value, value squares,
// distance, distance squares, cross.
MantelSums MantelSumsAt(const double* at) {
    MantelSums sums;
    sums.count = at[0];
    sums.value = at[1];
    sums.valueSquares = at[2];
    sums.distance = at[3];
    sums.distanceSquares = at[4];
    sums.cross = at[5];
    return sums;
}

// Every entry's leave-one-out values from one pass over the pairs.
std::optional<std::vector<LeaveOneOutValues>>
LeaveOneOutInOnePass(const LociJackknifeInput& input, const LeaveOneOutPass& pass, PairOrder order,
                     int threads, const std::atomic<bool>& cancel) {
    const Workspace& workspace = input.workspace;
    const DataSetFields& data = workspace.Data;
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    const std::size_t entries = pass.Entries();
    // pairCounts already holds slot 0 for pairs in no class, so slots counts it. With a cap, one
    // more slot past the end takes the pairs beyond it.
    const std::size_t slots = input.pairCounts.size();
    const std::size_t beyondCapSlot = slots;
    const std::size_t sumSlots = slots + (input.cap ? 1 : 0);
    const bool second = pass.HasSecondValue();
    const MantelResults& observedMantel = input.observed.Mantel;
    const bool mantel = observedMantel.Run && observedMantel.R.has_value();
    const bool logDistance = observedMantel.LogDistance;
    const double coordKind = workspace.Settings.CoordKind;
    const PairDistances distances = PairDistances::Of(data, workspace.Settings.CoordKind);
    // Each entry's factor scales its first pair values before they enter the Mantel or slope sums.
    // It is fetched only when one of those is wanted and stays 0 otherwise.
    std::vector<double> factors(entries, 0.0);
    for (std::size_t e = 0; e < entries && (mantel || input.observed.Fsgs.Run); ++e)
        factors[e] = pass.MantelFactor(e);

    // The kinship summary's slope on ln distance within its range.
    const bool fsgs = input.observed.Fsgs.Run;
    const std::optional<std::pair<double, double>> range =
        workspace.Settings.Inference.RegressionRange;

    // Layout of one block's stride. For example, with 3 entries, 5 slots, a cap, second values,
    // Mantel and slope, there are 6 sum slots: first sums at 0 (18 of them), second sums at 18,
    // Mantel sums at 36 and slope sums at 54, giving a stride of 72. Value sums are indexed slot *
    // entries + e.
    const std::size_t classSums = entries * sumSlots;
    const std::size_t mantelAt = classSums * (second ? 2 : 1);
    const std::size_t fsgsAt = mantelAt + (mantel ? entries * kMantelSums : 0);
    const std::size_t stride = fsgsAt + (fsgs ? entries * kMantelSums : 0);
    // Each block of rows adds into sums of its own; the blocks are added up
    // in order afterwards, so the result does not depend on the threads.
    const std::size_t blocks = (n + kRowsPerBlock - 1) / kRowsPerBlock;
    std::vector<double> blockSums(blocks * stride, 0.0);
    // Each block writes only its own stride of blockSums, so the blocks can run on different
    // threads without sharing any sum.
    const bool done = ForEachIndex(blocks, threads, cancel, [&](std::size_t block) {
        // Per-block buffers that take every entry's pair values for one pair at a time.
        std::vector<double> first(entries), secondValues(entries);
        double* firstSums = blockSums.data() + block * stride;
        double* secondSums = firstSums + classSums;
        double* mantelSums = firstSums + mantelAt;
        for (std::size_t i = block * kRowsPerBlock; i < std::min(n, (block + 1) * kRowsPerBlock);
             ++i) {
            // Pairs are visited in the measure's own order, upper rows (j > i) or lower rows (j <
            // i), so each unordered pair is seen once.
            const std::size_t jBegin = order == PairOrder::UpperRows ? i + 1 : 0;
            const std::size_t jEnd = order == PairOrder::UpperRows ? n : i;
            for (std::size_t j = jBegin; j < jEnd; ++j) {
                // A pair beyond the cap still adds to the extra value slot, which no statistic
                // below reads. It is kept out of the Mantel and slope sums.
                const bool beyondCap =
                    input.cap && distances.ClassOf(*input.cap, i, j) == input.cap->BeyondCapSlot();
                const std::size_t slot =
                    beyondCap ? beyondCapSlot
                              : static_cast<std::size_t>(input.classes.ClassOf(i, j));
                pass.PairValues(i, j, first.data(), secondValues.data());
                double* firstAt = firstSums + slot * entries;
                for (std::size_t e = 0; e < entries; ++e)
                    firstAt[e] += first[e];
                if (second) {
                    double* secondAt = secondSums + slot * entries;
                    for (std::size_t e = 0; e < entries; ++e)
                        secondAt[e] += secondValues[e];
                }
                if (!mantel && !fsgs)
                    continue;
                if (beyondCap)
                    continue;
                const double d = SpatialDistance(coordKind, {data.PosX[i], data.PosY[i]},
                                                 {data.PosX[j], data.PosY[j]});
                const auto addSums = [&](double* at, double x) {
                    for (std::size_t e = 0; e < entries; ++e) {
                        // A second value of 0 marks a pair with no value without entry e, as
                        // MantelTest treats it; the pair drops out of that entry's sums only.
                        if (second && secondValues[e] == 0)
                            continue; // no value without this entry
                        const double v = factors[e] * first[e];
                        double* sums = at + e * kMantelSums;
                        sums[0] += 1;
                        sums[1] += v;
                        sums[2] += v * v;
                        sums[3] += x;
                        sums[4] += x * x;
                        sums[5] += v * x;
                    }
                };
                // The slope sums take pairs at positive distance inside the inclusive regression
                // range, with x = ln d. An unset range takes every positive distance.
                if (fsgs && d > 0 && (!range || (d >= range->first && d <= range->second)))
                    addSums(firstSums + fsgsAt, std::log(d));
                // Under the logarithm a pair at distance 0 is left out of the Mantel sums;
                // otherwise the raw distance is the x.
                if (!mantel || (logDistance && !(d > 0)))
                    continue;
                addSums(mantelSums, logDistance ? std::log(d) : d);
            }
        }
    });
    if (!done)
        return std::nullopt;

    // The block partials are added serially, block 0 first, so the totals are the same for any
    // thread count.
    std::vector<double> total(stride, 0.0);
    for (std::size_t block = 0; block < blocks; ++block) {
        const double* row = blockSums.data() + block * stride;
        for (std::size_t c = 0; c < stride; ++c)
            total[c] += row[c];
    }
    // The reference counts every pair within the cap: all n(n-1)/2 pairs less those the run found
    // beyond it.
    const double allPairs =
        static_cast<double>(PairCountOf(n)) - static_cast<double>(input.observed.PairsBeyondCap);
    std::vector<LeaveOneOutValues> result(entries);
    // Slot 0 holds the pairs in no class, so result class k reads slot k + 1.
    const std::size_t classCount = slots - 1;
    for (std::size_t e = 0; e < entries; ++e) {
        LeaveOneOutValues& values = result[e];
        values.classes.assign(classCount, std::nullopt);
        const auto firstSum = [&](std::size_t slot) { return total[slot * entries + e]; };
        const auto secondSum = [&](std::size_t slot) {
            return second ? total[classSums + slot * entries + e] : 0.0;
        };
        double firstAll = 0, secondAll = 0;
        // Over slots 0 to slots-1, which includes the no-class pairs but not the beyond-cap slot
        // at index slots.
        for (std::size_t slot = 0; slot < slots; ++slot) {
            firstAll += firstSum(slot);
            secondAll += secondSum(slot);
        }
        // A null reference means the analysis without e would refuse. Its class and Mantel values
        // then stay null, as in WithoutEntry's refusal case.
        values.reference = pass.ReferenceValue(e, allPairs, firstAll, secondAll);
        if (!values.reference)
            continue; // the analysis without this entry would refuse
        for (std::size_t k = 0; k < classCount; ++k) {
            // The pair count passed is the run's, since only positions decide which class a pair
            // falls in.
            const ClassStatistic statistic =
                pass.Statistic(e, input.pairCounts[k + 1], firstSum(k + 1), secondSum(k + 1));
            if (statistic.defined)
                values.classes[k] = statistic.value;
        }
        // The Mantel and slope values come from the raw six sums of this entry, not from centred
        // sums as in MantelTest::Observed.
        if (mantel)
            values.mantelR =
                MantelCorrelation(MantelSumsAt(total.data() + mantelAt + e * kMantelSums));
        if (fsgs)
            values.slopeLog = MantelSlope(MantelSumsAt(total.data() + fsgsAt + e * kMantelSums));
    }
    return result;
}

// A statistic the run has no value for gets no standard error, whatever the leave-one-out values
// hold.
std::optional<double> StandardError(std::optional<double> estimate,
                                    const std::vector<std::optional<double>>& leaveOneOut) {
    if (!estimate)
        return std::nullopt;
    return JackknifeOverLoci(*estimate, leaveOneOut).standardError;
}

} // namespace

std::optional<std::vector<LeaveOneOutValues>>
LeaveOneOutByAnalyses(const LociJackknifeInput& input, const std::atomic<bool>& cancel) {
    std::vector<LeaveOneOutValues> result;
    // Entries are the loci flagged exactly 1, taken in data-set order, so result[e] belongs to the
    // e-th selected entry.
    const std::vector<int>& selected = input.workspace.Data.LocusSelected;
    for (std::size_t entry = 0; entry < selected.size(); ++entry) {
        if (selected[entry] != 1)
            continue;
        LeaveOneOutValues values;
        // Cancellation is also checked between entries, so a cancel that comes after an analysis
        // has finished stops the loop at once.
        if (!WithoutEntry(input, entry, cancel, values) || cancel.load())
            return std::nullopt;
        result.push_back(std::move(values));
    }
    return result;
}

std::optional<std::vector<LeaveOneOutValues>>
LeaveOneOutStatistics(const LociJackknifeInput& input, const PairMeasure& measure,
                      const std::atomic<bool>& cancel) {
    // A measure that returns no pass falls back to one analysis per entry.
    const std::unique_ptr<LeaveOneOutPass> pass = measure.MakeLeaveOneOutPass();
    if (!pass)
        return LeaveOneOutByAnalyses(input, cancel);
    return LeaveOneOutInOnePass(input, *pass, measure.Order(), input.threads, cancel);
}

JackknifeResults JackknifeFromLeaveOneOut(const Results& observed,
                                          const std::vector<LeaveOneOutValues>& leaveOneOut) {
    JackknifeResults result;
    result.Run = true;
    // Only entries with a reference value count as loci; entries the analysis refused are left out
    // of the count.
    for (const LeaveOneOutValues& values : leaveOneOut)
        result.Loci += values.reference ? 1 : 0;
    // Below the minimum, the note is the one JackknifeOverLoci gives for no values. The standard
    // errors below are still computed.
    if (result.Loci < kJackknifeMinLoci)
        result.Note = JackknifeOverLoci(0, {}).note;

    const std::size_t classCount = observed.Observed.size();
    result.ClassSE.assign(classCount, std::nullopt);
    std::vector<std::optional<double>> column(leaveOneOut.size());
    for (std::size_t k = 0; k < classCount; ++k) {
        for (std::size_t e = 0; e < leaveOneOut.size(); ++e)
            column[e] = leaveOneOut[e].classes[k];
        // NoValue may be shorter than Observed, and a class past its end counts as having a value.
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
    if (observed.Fsgs.Run) {
        const FsgsResults& fsgs = observed.Fsgs;
        std::vector<std::optional<double>> f1(leaveOneOut.size()), sp(leaveOneOut.size());
        for (std::size_t e = 0; e < leaveOneOut.size(); ++e) {
            // F1 is the leave-one-out value of the first class. Sp is derived for each entry from
            // that entry's own slope and F1, so its pseudovalues follow the whole derivation.
            f1[e] = classCount > 0 ? leaveOneOut[e].classes[0] : std::nullopt;
            column[e] = leaveOneOut[e].slopeLog;
            sp[e] = SpOf(column[e], f1[e]);
        }
        result.F1SE = StandardError(fsgs.F1, f1);
        result.BSE = StandardError(fsgs.B, column);
        result.SpSE = StandardError(fsgs.Sp, sp);
    }
    return result;
}

} // namespace tolmara
