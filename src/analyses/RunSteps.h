#pragma once
// The steps that the whole run and the pair-block run share: the classes of
// a run, its observed results, the conclusion of its permutation test and
// the outcomes it ends with.

#include "analyses/ClassDiagnostics.h"
#include "analyses/PairMeasure.h"
#include "analyses/RunDriver.h"
#include "permutation/PermutationEngine.h"
#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"

#include <atomic>
#include <string>

namespace tolmara {

// Confidence limits and shares from the permuted statistics of every class.
void ConcludePermutationTest(const GeneralSettings& settings, int permutations, Results& results);

// The classes of a run: those of the settings step while the settings they
// were resolved from are unchanged (the step already paid for them, and
// limits the user set there are the ones to use), else resolved anew.
// Pair counts are left to the observed pass.
ClassLayout RunClassLayout(const Workspace& workspace, const PairDistances& distances, int threads,
                           const std::atomic<bool>& cancel);

// A run that ended before its results: refused, failed or cancelled.
RunOutcome Stopped(RunStatus status, std::string message = {});
RunOutcome Stopped(RunStatus status, const AnalysisRefusal& refusal);

// A finished run: what the user should know, and the status.
RunOutcome Finished(RunOutcome&& outcome, const PairMeasure& measure);

// The results of the observed pass, before any permutation.
void FillObservedResults(const Workspace& workspace, const RunRequest& request,
                         const ClassLimits& limits, const ObservedPass& observed,
                         const ClassDiagnostics& diagnostics, const PairMeasure& measure,
                         double reference, double crossingReference, Results& results);

} // namespace tolmara
