/*
 * Computes the fine-scale summary of a kinship run, observed and per permutation. Observed takes
 * the pairs that have a value, lie within the cap, sit at a distance above 0 and fall inside the
 * range, then fits their values on ln distance. It combines that slope with class 1's value from
 * results to get Sp. Permuted takes b from regression_'s permuted sums, using a cross sum passed
 * in or one computed here. It takes F1 from the permutation's class-1 sums through the measure's
 * Statistic. Build fills regression_'s distances, which Distances() exposes.
 */
#include "analyses/FsgsSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolmara {

namespace {

// Marks a b or Sp that has no value in the plain pair Permuted returns, where an optional cannot
// go.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// The least-squares fit of y on x, with centred sums.
struct LogFit {
    // With fewer than 2 points or no spread in x, all three stay empty; when every y is equal,
    // only r2 stays empty.
    std::optional<double> b, a, r2;
    long long pairs = 0;
    long long atZero = 0;
};

// Worked example: x = {0, 1} and y = {2, 4} give means 0.5 and 3, sxx = 0.5, sxy = 1 and syy = 2,
// so b = 2, a = 3 - 2·0.5 = 2 and r2 = 1/(0.5·2) = 1.
LogFit FitOnLogDistance(const std::vector<double>& x, const std::vector<double>& y) {
    LogFit fit;
    fit.pairs = static_cast<long long>(x.size());
    if (x.size() < 2)
        return fit;
    const double n = static_cast<double>(x.size());
    double xMean = 0, yMean = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        xMean += x[k];
        yMean += y[k];
    }
    xMean /= n;
    yMean /= n;
    double sxx = 0, sxy = 0, syy = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        sxx += (x[k] - xMean) * (x[k] - xMean);
        sxy += (x[k] - xMean) * (y[k] - yMean);
        syy += (y[k] - yMean) * (y[k] - yMean);
    }
    // Written as !(sxx > 0) so that a NaN also leaves b, a and r2 empty, like all pairs at one
    // distance does.
    if (!(sxx > 0))
        return fit;
    const auto [low, high] = std::minmax_element(y.begin(), y.end());
    if (*low == *high) { // every pair value equal: no slope, and r2 has no value
        fit.b = 0;
        fit.a = yMean;
        return fit;
    }
    fit.b = sxy / sxx;
    fit.a = yMean - *fit.b * xMean;
    // The squared correlation of x and y, between 0 and 1.
    fit.r2 = sxy * sxy / (sxx * syy);
    return fit;
}

} // namespace

// Worked example: b = -0.01 and F1 = 0.05 give Sp = 0.01 / 0.95 ≈ 0.0105. With F1 at 1 or above,
// the division would be by 0 or by a negative number, so Sp stays empty.
std::optional<double> SpOf(std::optional<double> b, std::optional<double> f1) {
    if (!b || !f1 || !(1 - *f1 > 0))
        return std::nullopt;
    return -*b / (1 - *f1);
}

FsgsTest::FsgsTest(const PairMeasure& measure, const PairValues& values,
                   const PairDistances& distances, const DistanceClassifier* cap,
                   std::optional<std::pair<double, double>> range, std::vector<double> pairCounts)
    : measure_(measure), values_(values), distances_(distances), cap_(cap), range_(range),
      pairCounts_(std::move(pairCounts)),
      regression_(measure, values, distances, true, cap, range) {}

bool FsgsTest::Build(int threads, const std::atomic<bool>& cancel) {
    return regression_.BuildDistances(threads, cancel);
}

FsgsResults FsgsTest::Observed(const KinshipDescription& kinship, const Results& results,
                               const ObservedPass& observed) const {
    FsgsResults fsgs;
    fsgs.Run = true;
    fsgs.Estimator = kinship.estimator;
    fsgs.BiasTerm = kinship.biasTerm;
    fsgs.LociUsed = kinship.lociUsed;
    fsgs.LociMonomorphic = kinship.lociMonomorphic;
    fsgs.Range = range_;
    // Uses the second sums when the measure keeps them, otherwise the plain pair counts; index 0
    // (no class) is dropped, so PairsUsed starts at class 1.
    const std::vector<double>& counted =
        observed.sums.second.empty() ? observed.pairCounts : observed.sums.second;
    fsgs.PairsUsed.assign(counted.begin() + 1, counted.end());

    // The pairs of the fit: with a value, not beyond the cap, at a distance
    // above 0 and within the range.
    std::vector<double> x, y;
    const std::size_t n = distances_.size();
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Follows values_.order so that index walks the storage of values_.first and
        // values_.second: UpperRows visits j > i in each row, the other order visits j < i.
        const std::size_t jBegin = values_.order == PairOrder::UpperRows ? i + 1 : 0;
        const std::size_t jEnd = values_.order == PairOrder::UpperRows ? n : i;
        for (std::size_t j = jBegin; j < jEnd; ++j, ++index) {
            if (values_.HasSecond() && values_.second[index] == 0)
                continue;
            if (cap_ && distances_.ClassOf(*cap_, i, j) == cap_->BeyondCapSlot())
                continue;
            const double d = distances_.Exact(i, j);
            // ln has no value at distance 0, so such pairs are counted in PairsAtZero instead of
            // entering the fit; a NaN distance lands here too.
            if (!(d > 0)) {
                ++fsgs.PairsAtZero;
                continue;
            }
            // Both bounds are inclusive: with a range of (1, 10), pairs at d = 1 and d = 10 are
            // kept.
            if (range_ && !(d >= range_->first && d <= range_->second))
                continue;
            x.push_back(std::log(d));
            y.push_back(values_.first[index]);
        }
    }
    const LogFit fit = FitOnLogDistance(x, y);
    fsgs.B = fit.b;
    fsgs.A = fit.a;
    fsgs.R2 = fit.r2;
    fsgs.RegressionPairs = fit.pairs;
    // results index 0 is class 1 here, unlike pairCounts, whose index 0 is no class.
    if (!results.Observed.empty() && results.NoValue[0] == 0)
        fsgs.F1 = results.Observed[0];
    fsgs.Sp = SpOf(fsgs.B, fsgs.F1);
    // The checks go b, then F1, then Sp, so the note explains only the first value that is
    // missing.
    if (!fsgs.B) {
        fsgs.Note = "b is not defined: fewer than 2 pairs with a value at a distance above 0" +
                    std::string(range_ ? " within the regression range" : "") +
                    ", or all of them at the same distance.";
    } else if (!fsgs.F1) {
        fsgs.Note = "F1 is not defined: class 1 has no pair with a value, so Sp has none.";
    } else if (!fsgs.Sp) {
        fsgs.Note = "Sp is not defined: 1 - F1 is not above 0.";
    }
    return fsgs;
}

std::pair<double, double> FsgsTest::Permuted(std::uint64_t seed, int p, const ClassSums& sums,
                                             std::optional<double> cross) const {
    const double crossSum = cross ? *cross : regression_.PermutedCross(seed, p);
    const std::optional<double> b = MantelSlope(regression_.PermutedSums(seed, p, crossSum));
    std::optional<double> f1;
    // F1 pairs the observed class-1 pair count with the permutation's class-1 sums; without a
    // class 1 (size 1 or less), F1 and therefore Sp stay undefined.
    if (pairCounts_.size() > 1) {
        const double second = sums.second.empty() ? 0 : sums.second[1];
        const ClassStatistic statistic =
            measure_.Statistic(pairCounts_[1], sums.first[1], second, true);
        if (statistic.defined)
            f1 = statistic.value;
    }
    const std::optional<double> sp = SpOf(b, f1);
    return {b ? *b : kUndefined, sp ? *sp : kUndefined};
}

} // namespace tolmara
