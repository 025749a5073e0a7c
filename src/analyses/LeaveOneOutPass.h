#pragma once
// The analyses without each selected entry (locus, trait, band), all from
// one pass over the pairs. A measure whose pair values are built from
// per-entry parts offers one, so that the jackknife over entries costs one
// pass over the pairs instead of one analysis per entry left out. Entry e
// is the e-th selected entry; each answer is what the analysis with that
// entry left out would give.

#include "analyses/PairMeasure.h"

#include <cstddef>
#include <optional>

namespace tolmara {

class LeaveOneOutPass {
  public:
    virtual ~LeaveOneOutPass() = default;

    virtual std::size_t Entries() const = 0;
    virtual bool HasSecondValue() const { return false; }
    // The pair values of samples i and j without each entry: first[e] and,
    // with a second value, second[e]. Called from several threads at once.
    virtual void PairValues(std::size_t i, std::size_t j, double* first, double* second) const = 0;
    // The statistic of a class without entry e from its pair count and sums.
    virtual ClassStatistic Statistic(std::size_t e, double pairCount, double firstSum,
                                     double secondSum) const = 0;
    // The reference value without entry e from the sums over all pairs; null
    // when the analysis without e would refuse to run.
    virtual std::optional<double> ReferenceValue(std::size_t e, double pairCount, double firstSum,
                                                 double secondSum) const = 0;
    // PairMeasure::MantelFactor of the analysis without entry e.
    virtual double MantelFactor(std::size_t e) const = 0;
};

} // namespace tolmara
