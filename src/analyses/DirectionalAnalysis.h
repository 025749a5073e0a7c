#pragma once
// The directional analysis of a run: the classes split by the bearing of
// their pairs, into sectors or weighted by cos² towards evenly spaced
// directions. It runs after the ordinary analysis on the same pair values
// and the same permutations (same seed, same numbers), so the ordinary
// results stay exactly what a run without directions gives, and every
// (class, direction) cell is tested on the same arrangements.

#include "analyses/PairMeasure.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace tolmara {

// Refuses directions the run cannot take (AnalysisRefusal): bearing weights
// for a measure that is not a ratio of sums over pairs, and any direction
// with a user's distance matrix (no positions), in the pair-block mode or in
// a run split over processes.
void RefuseUnfitDirections(const DataSetFields& data, const DirectionSettings& directions,
                           const PairMeasure& measure, bool pairBlocks, bool splitRun);

struct DirectionalRun {
    const DataSetFields& data;
    const GeneralSettings& settings;
    const PairMeasure& measure;
    const PairValues& values;
    const PositionPairClasses& classes;
    std::uint64_t seed = 0;
    int permutations = 0; // 0: no test
    int threads = 0;
    std::function<void(int done, int total)> progress;
};

// Fills results.Directions (observed values, permutation values, limits and
// shares per direction); false when cancelled. results holds the ordinary
// analysis already (its classes).
bool RunDirectionalAnalysis(const DirectionalRun& run, Results& results,
                            const std::atomic<bool>& cancel);

// What the user should know about the directions of a finished run: pairs
// without a bearing, and tested cells that rest on less than one pair's
// weight.
std::vector<std::string> DirectionalWarnings(const Results& results);

// Memory the directional analysis adds to a run of n samples and K classes.
std::uint64_t DirectionalBytes(const DirectionSettings& directions, std::uint64_t n, int classCount,
                               std::uint64_t permutations);

} // namespace tolmara
