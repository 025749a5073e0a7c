#pragma once
// Permutation p-values of one statistic: how many permuted values lie above,
// below and level with the observed one, and the three p-values that count
// the observed arrangement as one of the P + 1 equally likely ones. Values
// within a relative 1e-9 of the observed one are ties: they arise from the
// same sum taken in another order and belong to both tails.

#include <cstddef>
#include <optional>

namespace tolmara {

struct TailCounts {
    std::size_t above = 0; // permuted values beyond the observed one by more than the tolerance
    std::size_t below = 0;
    std::size_t tied = 0;
    std::size_t Total() const { return above + below + tied; }
};

struct PermutationPValues {
    double upper = 0; // (above + tied + 1) / (P + 1)
    double lower = 0; // (below + tied + 1) / (P + 1)
    double two = 0;   // min(1, 2 min(upper, lower))
};

// The tolerance within which a permuted value ties with `observed`.
double TieTolerance(double observed);

// Counts over `count` permuted values read with a stride (a column of a
// row-major table).
TailCounts CountTails(const double* permuted, std::size_t count, std::size_t stride,
                      double observed);

// Null without permutations.
std::optional<PermutationPValues> PValuesOf(const TailCounts& counts);

} // namespace tolmara
