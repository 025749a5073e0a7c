/*
 * Derives, from a finished run's Results alone, the per-class permutation p-values, their
 * Bonferroni, Holm and progressive adjustments, Oden's criterion, the shares, the x-intercept and
 * the Mantel and kinship tests. InferFromResults fills a RunInference in that order.
 * CorrectedPValue and IsSignificant then read one class of it under the run's chosen correction.
 */
#include "output/RunInference.h"

#include <algorithm>
#include <cmath>

namespace tolmara {

namespace {

// An index past the end of NoValue counts as having a value.
bool HasValue(const Results& results, std::size_t k) {
    return !(k < results.NoValue.size() && results.NoValue[k] != 0);
}

// The distance that stands for a class on the x axis: the mean distance of
// its pairs where the run recorded it, else the middle of its limits.
std::vector<double> ClassDistances(const Results& results, std::size_t classes) {
    std::vector<double> distances(classes, 0.0);
    for (std::size_t k = 0; k < classes; ++k) {
        if (k < results.MeanDistance.size() && std::isfinite(results.MeanDistance[k])) {
            distances[k] = results.MeanDistance[k];
            continue;
        }
        // A missing lower limit counts as 0 and a missing upper limit as the lower one, so limits
        // 2 and 4 give 3.
        const double lower = k < results.ClassLower.size() ? results.ClassLower[k] : 0;
        const double upper = k < results.ClassUpper.size() ? results.ClassUpper[k] : lower;
        distances[k] = (lower + upper) / 2;
    }
    return distances;
}

} // namespace

// None falls through to the raw two-sided p. The adjusted values are returned as stored, and are
// empty where they were not computed.
std::optional<double> CorrectedPValue(const ClassInference& inference, Correction correction) {
    switch (correction) {
    case Correction::Bonferroni:
        return inference.bonferroni;
    case Correction::Holm:
        return inference.holm;
    case Correction::Progressive:
        return inference.progressive;
    case Correction::None:
        break;
    }
    if (!inference.p)
        return std::nullopt;
    return inference.p->two;
}

bool IsSignificant(const RunInference& inference, std::size_t k) {
    if (k >= inference.classes.size())
        return false;
    const std::optional<double> p = CorrectedPValue(inference.classes[k], inference.correction);
    // The test is inclusive: with alpha 0.05, a p of exactly 0.05 is significant.
    return p && *p <= inference.alpha;
}

RunInference InferFromResults(const Results& results, Correction correction) {
    RunInference inference;
    inference.correction = correction;
    inference.alpha = results.AlphaPct / 100;
    // A negative ClassCount counts as zero, and rows never outrun the observed values, so
    // ClassCount 10 with 8 values gives 8 classes.
    const std::size_t classes = std::min(static_cast<std::size_t>(std::max(results.ClassCount, 0)),
                                         results.Observed.size());
    inference.classes.resize(classes);

    const bool tested = results.NoPermutation == 0 && results.PermutationsDone > 0;
    const std::size_t permutations = static_cast<std::size_t>(results.PermutationsDone);
    // P-values need one table row per completed permutation and a column for every class. Without
    // that, every class stays untested, though the shares are still written.
    const bool tableComplete =
        tested && results.PermStats.rows == permutations && results.PermStats.cols >= classes;
    ClassPValues twoSided(classes);
    for (std::size_t k = 0; k < classes; ++k) {
        ClassInference& row = inference.classes[k];
        if (tested && k < results.PAboveUpper.size()) {
            // The share was computed as a count over P: recover the count, so
            // both shares are written as exact quotients.
            const double p = static_cast<double>(permutations);
            // With 999 permutations and a stored share of 0.2503, the product 250.05 rounds to
            // 250, giving 250/999 and 749/999.
            const double below = std::round(results.PAboveUpper[k] * p);
            row.shareAbove = below / p;
            row.shareBelow = (p - below) / p;
        }
        if (!tableComplete || !HasValue(results, k))
            continue;
        // Column k is read row by row, stepping by the table's column count. Untested classes
        // leave their twoSided entry empty.
        row.p = PValuesOf(CountTails(&results.PermStats(0, k), permutations, results.PermStats.cols,
                                     results.Observed[k]));
        twoSided[k] = row.p->two;
        if (results.Autocorrelation.Run) {
            // The reference is E, or 0 for the corrected r: the same sign.
            const bool upper = results.Observed[k] - results.ReferenceValue >= 0;
            row.pOne = upper ? row.p->upper : row.p->lower;
            row.tail = upper ? "upper" : "lower";
        }
    }
    const ClassPValues bonferroni = BonferroniAdjusted(twoSided);
    const ClassPValues holm = HolmAdjusted(twoSided);
    const ClassPValues progressive = ProgressiveAdjusted(twoSided);
    for (std::size_t k = 0; k < classes; ++k) {
        inference.classes[k].bonferroni = bonferroni[k];
        inference.classes[k].holm = holm[k];
        inference.classes[k].progressive = progressive[k];
    }
    inference.oden = OdenPValue(twoSided);

    inference.classDistances = ClassDistances(results, classes);
    std::vector<std::optional<double>> values(classes);
    for (std::size_t k = 0; k < classes; ++k) {
        if (HasValue(results, k))
            values[k] = results.Observed[k];
    }
    // For a similarity-like measure the crossing of the reference is sought downward; for others
    // it is sought upward.
    inference.xIntercept = FindXIntercept(
        values, inference.classDistances, results.CrossingReference,
        results.SimilarityLike ? CrossingDirection::Downward : CrossingDirection::Upward);

    const MantelResults& mantel = results.Mantel;
    if (mantel.Run && mantel.R && !mantel.PermutedR.empty()) {
        inference.mantel =
            PValuesOf(CountTails(mantel.PermutedR.data(), mantel.PermutedR.size(), 1, *mantel.R));
    }
    const FsgsResults& fsgs = results.Fsgs;
    // NaN permutations are dropped before counting, so the kinship p-values and replicate counts
    // rest only on defined values.
    const auto definedTails = [](const std::vector<double>& permuted, double observed) {
        std::vector<double> defined;
        for (double value : permuted) {
            if (!std::isnan(value))
                defined.push_back(value);
        }
        return CountTails(defined.data(), defined.size(), 1, observed);
    };
    if (fsgs.Run && fsgs.B && !fsgs.PermutedB.empty()) {
        const TailCounts counts = definedTails(fsgs.PermutedB, *fsgs.B);
        inference.fsgsB = PValuesOf(counts);
        inference.fsgsBReplicates = counts.Total();
    }
    if (fsgs.Run && fsgs.Sp && !fsgs.PermutedSp.empty()) {
        const TailCounts counts = definedTails(fsgs.PermutedSp, *fsgs.Sp);
        inference.fsgsSp = PValuesOf(counts);
        inference.fsgsSpReplicates = counts.Total();
    }
    return inference;
}

} // namespace tolmara
