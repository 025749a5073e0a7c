#pragma once
// Reducing the permutation values of each class: confidence limits at the
// ranks the confidence interval gives, and the share of permutation values
// below the observed value.

#include "workspace/Workspace.h"

#include <vector>

namespace tolmara {

// Sorts every class column of permStats ([permutation][class]) ascending and
// takes the limits: for ranks p = 1..P with pct = p * 100 / P, the last rank
// with pct <= alphaPct / 2 gives the lower limit and the last rank with
// pct <= 100 - alphaPct / 2 the upper one; 0 where no rank passes.
void ComputeConfidenceLimits(Table<double>& permStats, double alphaPct,
                             std::vector<double>& ciLower, std::vector<double>& ciUpper);

// pAboveUpper[k] = share of permutation values strictly below observed[k];
// pBelowLower[k] = 1 - pAboveUpper[k].
void ComputeSignificance(const Table<double>& permStats, const std::vector<double>& observed,
                         std::vector<double>& pAboveUpper, std::vector<double>& pBelowLower);

} // namespace tolmara
