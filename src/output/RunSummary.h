#pragma once
// The outputs of a run's inference for people and for scripts: a readable
// summary (the settings, one row per class with limits, values, p-values raw
// and corrected and a significance mark, then the Mantel test, Oden's
// criterion and the x-intercept) and a tidy table (one CSV header row, one
// row per class, full precision, '.' decimal point, empty fields for no
// value). Both read a Results and change nothing.

#include "inference/MultipleTesting.h"
#include "workspace/Workspace.h"

#include <string>
#include <utility>
#include <vector>

namespace tolmara {

struct SummaryOptions {
    Correction correction = Correction::Holm;
    // Settings the Results does not record (e.g. ploidy, loci left out), as
    // name and value, listed after those it does.
    std::vector<std::pair<std::string, std::string>> extraSettings;
};

std::string FormatSummary(const Results& results, const SummaryOptions& options);

// Parts of the summary that the desktop program's results view shows as
// they are: the line with the reference value, and the results of the run
// as a whole (the jackknife, the Mantel test, Oden's criterion and the
// x-intercept), lines ended by '\n'.
std::string SummaryReferenceLine(const Results& results);
// The line on the pairs within the cap that no class holds, with its
// newline; empty when there are none.
std::string SummaryPairsInNoClassLine(const Results& results);
std::string FormatInferenceSummary(const Results& results, Correction correction);

std::string FormatTidyTable(const Results& results, Correction correction);

} // namespace tolmara
