#pragma once
// The x-intercept of a correlogram or distogram: the distance at which the
// class values first reach the measure's reference value (the value of no
// spatial structure), linearly interpolated between the two classes that
// bracket the crossing. Similarity-like measures start above the reference
// and cross downward; distance-like measures start below it and cross
// upward.

#include <optional>
#include <string>
#include <vector>

namespace tolmara {

enum class CrossingDirection { Downward, Upward };

struct XIntercept {
    std::optional<double> distance; // null when not defined
    std::string note;               // why not defined; empty when defined
};

// `values` holds the class values in order of increasing distance (null:
// the class is not tested and is passed over); `distances` the classes'
// x-values, one per class.
XIntercept FindXIntercept(const std::vector<std::optional<double>>& values,
                          const std::vector<double>& distances, double reference,
                          CrossingDirection direction);

} // namespace tolmara
