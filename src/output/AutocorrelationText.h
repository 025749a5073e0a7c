#pragma once
// What the outputs say about Smouse & Peakall's r beyond the columns every
// measure has: per class the one-tailed p in the direction of r - E with
// its tail and the bootstrap interval; for the run the distance rule, what
// it interpolated, E, and whether r is given corrected. Every other
// measure's outputs are left as they are.

#include "output/RunInference.h"
#include "workspace/Workspace.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace tolmara {

// "r", or "r_corr" for r + 1/(n - 1).
const char* AutocorrelationValueName(const Results& results);

// The per-class fields of the JSON: p_one, tail, boot_lower, boot_upper
// (null without the bootstrap), boot_used, distinct_resamples and
// few_distinct_resamples.
void AddAutocorrelationClassJson(nlohmann::ordered_json& row, const Results& results,
                                 const ClassInference* inference, std::size_t k);
// The run's "autocorrelation" object.
nlohmann::ordered_json AutocorrelationJson(const Results& results);

// The summary's block: the rule, E, and per class r, its bootstrap
// interval and P_one with its tail.
std::string AutocorrelationSummaryText(const Results& results, const RunInference& inference);

// The extra columns of the tidy table: the heading (with a leading comma)
// and one class's fields.
std::string AutocorrelationTidyHeading();
std::string AutocorrelationTidyFields(const Results& results, const ClassInference& inference,
                                      std::size_t k);

} // namespace tolmara
