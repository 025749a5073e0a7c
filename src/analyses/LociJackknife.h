#pragma once
// The jackknife over loci (traits, bands) of a run: every class value, the
// reference value and the Mantel r recomputed with each selected entry left
// out in turn, exactly as a run with that entry left out would compute them,
// and the standard errors from their pseudovalues. The positions do not
// change, so the class of every position pair is taken from the run. A
// measure that offers a LeaveOneOutPass gives every entry's values from one
// pass over the pairs (its sums then differ from those of a run with the
// entry left out only by rounding); any other runs once per entry. A
// measure that offers a LeaveOneOutPass gives every entry's values from one
// pass over the pairs (their sums then differ from those of a run with the
// entry left out only by rounding); any other runs once per entry.

#include "analyses/PairMeasure.h"
#include "permutation/PositionPairClasses.h"
#include "spatial/DistanceClasses.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <optional>
#include <vector>

namespace tolmara {

// One entry left out: null where the statistic without it is not defined
// (the analysis refuses the remaining entries, or the class has no value).
struct LeaveOneOutValues {
    std::vector<std::optional<double>> classes;
    std::optional<double> reference;
    std::optional<double> mantelR;
    std::optional<double> slopeLog; // b of the kinship summary
};

struct LociJackknifeInput {
    const Workspace& workspace; // data, settings and options of the run
    const Results& observed;    // the run's own values (theta)
    const PositionPairClasses& classes;
    const std::vector<double>& pairCounts; // of the run's observed pass (index 0 = no class)
    const DistanceClassifier* cap;         // null without a distance cap
    int threads = 0;
};

// The statistics with each selected entry left out, in entry order; null
// when cancelled. `measure` is the run's analysis.
std::optional<std::vector<LeaveOneOutValues>>
LeaveOneOutStatistics(const LociJackknifeInput& input, const PairMeasure& measure,
                      const std::atomic<bool>& cancel);
// The same, one analysis per entry left out, whatever the measure offers.
std::optional<std::vector<LeaveOneOutValues>>
LeaveOneOutByAnalyses(const LociJackknifeInput& input, const std::atomic<bool>& cancel);

// The standard errors of the observed values from the leave-one-out values.
JackknifeResults JackknifeFromLeaveOneOut(const Results& observed,
                                          const std::vector<LeaveOneOutValues>& leaveOneOut);

} // namespace tolmara
