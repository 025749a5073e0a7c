#pragma once
// Turning the class scheme of the general settings into class limits on the
// loaded positions: equal width (the classic layout, or limits k x S under
// the upper rule), equal pair counts (limits at order statistics of the
// analysed distances), or the user's limits; the cap applied to each. The
// settings step and the run both call it, and get the same limits.

#include "workspace/Workspace.h"

#include <atomic>
#include <string>
#include <vector>

namespace tolmara {

struct ClassLayout {
    std::string error;                 // non-empty: the classes cannot be formed
    std::vector<std::string> warnings; // e.g. classes merged by ties
    ClassLimits limits;                // PairsPerClass filled only when counted
};

class PairDistances;

// The settings a layout depends on, besides the positions.
ClassLayoutInputs LayoutInputsOf(const GeneralSettings& settings);

// Resolves settings.Scheme on the pair distances. With countPairs the pair
// counts, the pairs beyond the cap and the pairs at 0 are filled too.
// threads 0 = all cores; the result does not depend on it.
ClassLayout ResolveClassLayout(const PairDistances& distances, const GeneralSettings& settings,
                               bool countPairs, int threads, const std::atomic<bool>& cancel);

// The same on positions, without cancelling.
ClassLayout ResolveClassLayout(const std::vector<double>& posX, const std::vector<double>& posY,
                               const GeneralSettings& settings, bool countPairs, int threads = 0);

// The resolved cap for the largest distance of all pairs: absolute, or the
// share of that distance; 0 without a cap.
double ResolvedCap(const ClassScheme& scheme, double largestDistance);

// Limits k x S (one multiplication each) for the upper rule.
std::vector<double> MultipliedLimits(int classCount, double classSize);

// Upper limits at the order statistics d(ceil(j N / K)) of the sorted
// distances, the last at d(N); limits that coincide with the one before are
// dropped. Selection through a histogram, not a sort.
std::vector<double> EqualCountLimits(const std::vector<double>& distances, int classCount);

// "Only 3 distance classes could be formed instead of 5: tied distances ..."
std::string MergedClassesWarning(std::size_t formed, int asked);

} // namespace tolmara
