#pragma once
// The run in the pair-block mode: no process holds every pair value or the
// class index; the class sums are kept per block and added in block order,
// so that the shards of a run join into the results of one whole run.

#include "analyses/PairMeasure.h"
#include "analyses/RunDriver.h"

namespace tolmara {

// The pair-block mode cannot do what needs every pair's value or distance
// at once. Throws AnalysisRefusal.
void RefuseWithoutPairBlocks(const DataSetFields& data, const GeneralSettings& settings,
                             const PairMeasure& measure);

RunOutcome RunPairBlockAnalysis(const Workspace& workspace, const RunRequest& request,
                                RunControl& control, PairMeasure& measure, int permutations);

} // namespace tolmara
