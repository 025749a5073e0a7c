#pragma once
// Everything the outputs say about a finished run beyond its class values
// and confidence limits: per-class permutation p-values, their corrections
// across the tested classes, Oden's criterion, the shares from their counts,
// the x-intercept and the Mantel test's p-values. Computed from a Results
// alone, so every output of one run tells the same story.

#include "inference/MultipleTesting.h"
#include "inference/PermutationPValues.h"
#include "inference/XIntercept.h"
#include "workspace/Workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace tolmara {

inline constexpr Correction kDefaultCorrection = Correction::Holm;

struct ClassInference {
    // Null when the class is not tested (no value, or no permutations).
    std::optional<PermutationPValues> p;
    std::optional<double> bonferroni;
    std::optional<double> holm;
    std::optional<double> progressive;
    // The report's shares, written from their count: #(permuted < observed)
    // / P and (P - that count) / P; null with the test off.
    std::optional<double> shareAbove;
    std::optional<double> shareBelow;
    // Smouse & Peakall's r: the one-tailed p in the direction of r - E
    // (p_upper when r >= E, else p_lower) and that tail, "upper" or
    // "lower"; null and empty for other measures and untested classes.
    std::optional<double> pOne;
    std::string tail;
};

struct RunInference {
    Correction correction = kDefaultCorrection;
    double alpha = 0.05; // significance level: 1 - the confidence of the limits
    std::vector<ClassInference> classes;
    std::optional<double> oden;
    std::vector<double> classDistances; // the x-values of the x-intercept
    XIntercept xIntercept;
    std::optional<PermutationPValues> mantel;
    // The kinship summary's b and Sp, over the permutations where they have
    // a value (their number in fsgsReplicates).
    std::optional<PermutationPValues> fsgsB;
    std::optional<PermutationPValues> fsgsSp;
    std::size_t fsgsBReplicates = 0;
    std::size_t fsgsSpReplicates = 0;
};

RunInference InferFromResults(const Results& results, Correction correction);

// The p-value of the chosen correction (the raw two-sided one for None).
std::optional<double> CorrectedPValue(const ClassInference& inference, Correction correction);
// Significant after the chosen correction at the run's alpha.
bool IsSignificant(const RunInference& inference, std::size_t k);

} // namespace tolmara
