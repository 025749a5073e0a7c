#pragma once
// The outputs of a directional run: each direction seen as the results of
// the run's classes with that direction's values, so the class rows of the
// JSON, the summary and the table are written as the ordinary ones are, and
// the inference with the corrections across every tested (class,
// direction) cell, since all of them are tested at once.

#include "output/RunInference.h"
#include "workspace/Workspace.h"

#include <string>
#include <vector>

namespace tolmara {

struct DirectionView {
    const DirectionResults* direction = nullptr;
    Results results;        // the run's classes with this direction's values
    RunInference inference; // corrections across every tested cell of the run
    double centre = 0;      // in the convention shown (compass or not)
    double from = 0;
    double to = 0;
};

// Empty when the run has no directional analysis.
std::vector<DirectionView> DirectionViews(const Results& results, Correction correction);

// The angle convention of the outputs: the bearings' or the compass's.
const char* DirectionConvention(const DirectionalResults& directions);
const char* DirectionModeName(DirectionMode mode); // "sectors", "weights"

// The direction section that ends the summary; empty without directions.
std::string FormatDirectionsSummary(const Results& results, Correction correction);

// The angle as the outputs write it: the shortest text, then "°".
std::string DegreesText(double degrees);

} // namespace tolmara
