#pragma once
// The jackknife over loci (traits, bands): a statistic recomputed with each
// locus left out in turn gives pseudovalues phi_l = m' theta - (m' - 1)
// theta(-l), and their spread an approximate standard error of theta. Only
// loci whose leave-one-out statistic is defined count (m'); at least three
// are needed for an error worth reporting.

#include <optional>
#include <string>
#include <vector>

namespace tolmara {

struct JackknifeEstimate {
    std::optional<double> standardError; // null when not defined; see note
    int loci = 0;                        // m'
    std::string note;                    // why there is no standard error
};

inline constexpr int kJackknifeMinLoci = 3;

JackknifeEstimate JackknifeOverLoci(double estimate,
                                    const std::vector<std::optional<double>>& leaveOneOut);

} // namespace tolmara
