#pragma once
// The memory a run needs, checked before it takes any: a run that cannot
// fit is refused with the figures, not started and killed.

#include "analyses/PairMeasure.h"
#include "analyses/RunDriver.h"
#include "permutation/PairBlockEngine.h"

#include <cstdint>
#include <vector>

namespace tolmara {

// Memory for the blocks a process holds, their kept sums (a shard) or the
// totals of every permutation (one whole run), and the shuffled positions.
void CheckBlockMemory(const std::vector<PairBlock>& blocks, const PermutationRange& range,
                      const PairBlockParts& parts, bool shard, std::uint64_t n, int threads);

// The most classes the scheme can form; the count scheme may form fewer.
int MostClasses(const GeneralSettings& settings);
int PermutationsOf(const GeneralSettings& settings);

// The memory of an ordinary run: the pair values, the class index, the
// statistics of every permutation, the Mantel distances and the jackknife's
// second set of pair values. Throws AnalysisRefusal.
void CheckOrdinaryMemory(const DataSetFields& data, const GeneralSettings& settings,
                         const PairMeasure& measure);

// The memory of the blocks a pair-block run holds, with the most classes
// the scheme can form. A merge holds none.
void CheckPairBlockMemory(const DataSetFields& data, const GeneralSettings& settings,
                          const PairMeasure& measure, const RunRequest& request);

} // namespace tolmara
