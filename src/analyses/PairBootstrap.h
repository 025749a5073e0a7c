#pragma once
// The bootstrap interval of a class statistic that is a ratio of two class
// sums of fixed pair values (Smouse & Peakall's r, Peakall et al. 2003):
// per class, B resamples of the class's pairs drawn with replacement, the
// statistic taken from the drawn pairs' sums with the pair values fixed
// (the covariance matrix is not recomputed). Resample b draws from its own
// random stream, derived from the run's seed and b alone, so the interval
// is the same whatever the number of threads and whichever thread draws it. A resample
// whose statistic has no value (a zero denominator) is dropped; B' counts
// the others. The limits are taken at the ranks of the permutation
// envelope's rule for the run's confidence.
//
// The resampling unit treats pairs as independent; pairs that share an
// individual are not, so the interval is narrower than it should be.

#include "analyses/PairMeasure.h"
#include "permutation/PermutationEngine.h"
#include "permutation/PositionPairClasses.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <cstdint>

namespace tolmara {

struct PairBootstrapSettings {
    std::uint64_t runSeed = 0;
    int resamples = 0;
    double alphaPct = 5;
    int threads = 0;
};

// Fills the bootstrap fields of `out` for the classes of `classes` (the
// observed positions); false when cancelled.
bool BootstrapClassRatios(const PairMeasure& measure, const PositionPairClasses& classes,
                          const PairValues& values, int classCount,
                          const PairBootstrapSettings& settings, const std::atomic<bool>& cancel,
                          AutocorrelationResults& out);

// The number of distinct resamples of m pairs, C(2m - 1, m); +infinity
// beyond 2^53, where it no longer limits any B.
double DistinctResamples(double pairs);

} // namespace tolmara
