/*
 * Walks the tested classes in order, remembering the signed side and distance of the last one. The
 * first tested class must lie strictly on the structure side. The first later class that reaches
 * or passes the reference ends the walk with an interpolated distance. Classes past the shorter of
 * the two vectors are ignored.
 */
#include "inference/XIntercept.h"

#include <cstddef>

namespace tolmara {

XIntercept FindXIntercept(const std::vector<std::optional<double>>& values,
                          const std::vector<double>& distances, double reference,
                          CrossingDirection direction) {
    // s > 0 while the class is on the side of structure, s <= 0 once crossed.
    const auto side = [&](double value) {
        return direction == CrossingDirection::Downward ? value - reference : reference - value;
    };
    bool first = true;
    double previousSide = 0;
    double previousDistance = 0;
    for (std::size_t k = 0; k < values.size() && k < distances.size(); ++k) {
        if (!values[k])
            continue;
        const double s = side(*values[k]);
        if (first) {
            if (s <= 0) {
                return {std::nullopt, direction == CrossingDirection::Downward
                                          ? "not defined (first class not above reference)"
                                          : "not defined (first class not below reference)"};
            }
            first = false;
        } else if (s <= 0) {
            // Interpolated between the previous tested class and this one;
            // s = 0 gives this class's distance exactly.
            const double x = previousDistance +
                             (distances[k] - previousDistance) * previousSide / (previousSide - s);
            return {x, ""};
        }
        previousSide = s;
        previousDistance = distances[k];
    }
    if (first)
        return {std::nullopt, "not defined (no class has a value)"};
    return {std::nullopt, "not defined (no crossing up to the last class)"};
}

} // namespace tolmara
