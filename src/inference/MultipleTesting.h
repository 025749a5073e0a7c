#pragma once
// Corrections of per-class p-values for testing many distance classes at
// once. The input holds one entry per class in order of increasing distance;
// a class without a value is not tested (null), does not count among the m
// tests and keeps a null result, so corrected values always stay with their
// own class.

#include "base/Correction.h"

#include <optional>
#include <vector>

namespace tolmara {

using ClassPValues = std::vector<std::optional<double>>;

// min(1, m p).
ClassPValues BonferroniAdjusted(const ClassPValues& raw);
// Holm's step-down over all m tested classes, with the running maximum that
// keeps the adjusted values in the order of the raw ones.
ClassPValues HolmAdjusted(const ClassPValues& raw);
// The progressive correction of correlograms: the k-th tested class is
// Holm-adjusted among the raw p-values of the tested classes 1..k only, so
// the nearest class is not corrected and class k is corrected for k tests.
ClassPValues ProgressiveAdjusted(const ClassPValues& raw);
// The chosen correction; None returns the raw values.
ClassPValues Adjusted(const ClassPValues& raw, Correction correction);

// Oden's criterion for the whole correlogram: min(1, m min p); null when no
// class is tested. The correlogram is significant at alpha when this is at
// most alpha.
std::optional<double> OdenPValue(const ClassPValues& raw);

} // namespace tolmara
