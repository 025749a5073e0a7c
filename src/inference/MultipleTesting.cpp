/*
 * Each correction first collects the indices of classes that have a raw value; m is their count,
 * and results are written back at those indices, so untested classes stay null. HolmAmong ranks a
 * given subset by raw p. ProgressiveAdjusted calls it once per prefix of the tested classes and
 * keeps only the newest class's value from each call.
 */
#include "inference/MultipleTesting.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace tolmara {

namespace {

std::vector<std::size_t> TestedClasses(const ClassPValues& raw) {
    std::vector<std::size_t> tested;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        if (raw[k])
            tested.push_back(k);
    }
    return tested;
}

// Holm-adjusted values of the classes `tested`, written into `adjusted`
// at their class index.
void HolmAmong(const ClassPValues& raw, std::vector<std::size_t> tested, ClassPValues& adjusted) {
    // A stable sort keeps equal p-values in class order, so ties get consecutive ranks the same
    // way on every run.
    std::stable_sort(tested.begin(), tested.end(),
                     [&](std::size_t a, std::size_t b) { return *raw[a] < *raw[b]; });
    const std::size_t m = tested.size();
    double runningMax = 0;
    for (std::size_t rank = 0; rank < m; ++rank) {
        const std::size_t k = tested[rank];
        // E.g. raw 0.01, 0.04, 0.03 (m = 3), sorted 0.01, 0.03, 0.04: 3 * 0.01 = 0.03, then 2 *
        // 0.03 = 0.06, then 0.04 is raised to the running 0.06.
        runningMax = std::max(runningMax, static_cast<double>(m - rank) * *raw[k]);
        adjusted[k] = std::min(1.0, runningMax);
    }
}

} // namespace

ClassPValues BonferroniAdjusted(const ClassPValues& raw) {
    const double m = static_cast<double>(TestedClasses(raw).size());
    ClassPValues adjusted(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        if (raw[k])
            adjusted[k] = std::min(1.0, m * *raw[k]);
    }
    return adjusted;
}

ClassPValues HolmAdjusted(const ClassPValues& raw) {
    ClassPValues adjusted(raw.size());
    HolmAmong(raw, TestedClasses(raw), adjusted);
    return adjusted;
}

ClassPValues ProgressiveAdjusted(const ClassPValues& raw) {
    const std::vector<std::size_t> tested = TestedClasses(raw);
    ClassPValues adjusted(raw.size());
    // step is reused across prefixes. HolmAmong overwrites only the current prefix's classes, and
    // only tested[count - 1] is copied out, so leftovers from shorter prefixes never reach the
    // result.
    ClassPValues step(raw.size());
    for (std::size_t count = 1; count <= tested.size(); ++count) {
        const std::vector<std::size_t> first(tested.begin(),
                                             tested.begin() + static_cast<std::ptrdiff_t>(count));
        HolmAmong(raw, first, step);
        const std::size_t k = tested[count - 1];
        adjusted[k] = step[k];
    }
    return adjusted;
}

ClassPValues Adjusted(const ClassPValues& raw, Correction correction) {
    switch (correction) {
    case Correction::Bonferroni:
        return BonferroniAdjusted(raw);
    case Correction::Holm:
        return HolmAdjusted(raw);
    case Correction::Progressive:
        return ProgressiveAdjusted(raw);
    case Correction::None:
        break;
    }
    // None breaks out of the switch and returns a copy of raw.
    return raw;
}

std::optional<double> OdenPValue(const ClassPValues& raw) {
    std::optional<double> smallest;
    double m = 0;
    for (const std::optional<double>& p : raw) {
        if (!p)
            continue;
        m += 1;
        // m counts only tested classes; e.g. 0.02 and 0.3 with one null class give min(1, 2 *
        // 0.02) = 0.04.
        smallest = smallest ? std::min(*smallest, *p) : *p;
    }
    if (!smallest)
        return std::nullopt;
    return std::min(1.0, m * *smallest);
}

} // namespace tolmara
