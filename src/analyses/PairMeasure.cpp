/*
 * Supplies the shared helpers behind every pair measure: defaults for the optional virtuals,
 * totals over all pairs or over the pairs within a distance cap, counts of left-out pairs, means
 * from pair values or from totals, class statistics from class sums, and the indexes of selected
 * entries. ReferencesWithinCap ties these together. When a cap leaves some pairs out, it builds
 * their totals with TotalsWithinCap, hands them to the measure and asks for references from those
 * totals. Otherwise it asks for references from the full pair values.
 */
#include "analyses/PairMeasure.h"

#include "analyses/AnalysisRefusal.h"
#include "analyses/LeaveOneOutPass.h"

#include <limits>

namespace tolmara {

std::unique_ptr<LeaveOneOutPass> PairMeasure::MakeLeaveOneOutPass() const {
    return nullptr;
}

double PairMeasure::ReferenceOfTotals(const PairTotals&) const {
    return std::numeric_limits<double>::quiet_NaN();
}

// Without second values, counted and countedFirstSum stay 0, so these totals alone do not say
// whether a pair was left out.
PairTotals TotalsOfPairs(const PairValues& values) {
    PairTotals totals;
    totals.pairs = static_cast<double>(values.first.size());
    for (std::size_t p = 0; p < values.first.size(); ++p) {
        totals.firstSum += values.first[p];
        if (values.HasSecond() && values.second[p] != 0) {
            totals.counted += 1;
            totals.countedFirstSum += values.first[p];
        }
    }
    return totals;
}

RunReferences ReferencesWithinCap(PairMeasure& measure, const PairValues& values,
                                  const PositionPairClasses& classes,
                                  const PairDistances& distances, const DistanceClassifier* cap) {
    // A pair already in a class is within the cap. Only a pair in the no-class slot 0 is
    // classified again, and it is excluded when it falls in the cap's beyond slot.
    if (cap != nullptr && cap->HasCap()) {
        bool someBeyond = false;
        const PairTotals within = TotalsWithinCap(
            values, distances.size(), 0, distances.size(), [&](std::size_t i, std::size_t j) {
                const bool beyond = classes.ClassOf(i, j) == 0 &&
                                    distances.ClassOf(*cap, i, j) == cap->BeyondCapSlot();
                someBeyond = someBeyond || beyond;
                return beyond;
            });
        // With no pair beyond the cap, the totals cover every pair, and the references come from
        // the full values below.
        if (someBeyond) {
            // Without second values every pair has a value: nothing to count.
            if (values.HasSecond())
                measure.TakePairTotals(within);
            return {measure.ReferenceOfTotals(within), measure.CrossingReferenceOfTotals(within)};
        }
    }
    return {measure.ReferenceValue(values), measure.CrossingReference(values)};
}

void AddPairTotals(PairTotals& total, const PairTotals& part) {
    total.pairs += part.pairs;
    total.firstSum += part.firstSum;
    total.counted += part.counted;
    total.countedFirstSum += part.countedFirstSum;
}

long long LeftOutOfTotals(const PairTotals& totals, const char* noPairMessage) {
    // Example: 10 pairs with 7 counted leave 3 out; the count is taken before the refusal check.
    const auto leftOut = static_cast<long long>(totals.pairs - totals.counted);
    if (totals.pairs > 0 && totals.counted == 0)
        throw AnalysisRefusal(noPairMessage);
    return leftOut;
}

// With nothing left out every pair divides: firstSum 4 over 10 pairs gives 0.4. Otherwise only the
// counted pairs divide: countedFirstSum 3.5 over 7 gives 0.5.
double MeanOfCountedTotals(const PairTotals& totals, long long leftOut) {
    if (leftOut == 0)
        return totals.firstSum / totals.pairs;
    return totals.countedFirstSum / totals.counted;
}

std::string EntryPlural(std::string_view what) {
    return what == "locus" ? "loci" : std::string(what) + "s";
}

void ClassStatistics(const PairMeasure& measure, const std::vector<double>& pairCounts,
                     const ClassSums& sums, bool permuted, double* values, std::uint8_t* noValue) {
    // Slot 0 of pairCounts and sums is the no-class slot, so class k reads slot k + 1; a
    // pairCounts of size K + 1 yields K values. Empty second sums pass 0 as every class's second
    // sum.
    const std::size_t classes = pairCounts.size() - 1;
    for (std::size_t k = 0; k < classes; ++k) {
        const double second = sums.second.empty() ? 0 : sums.second[k + 1];
        const ClassStatistic statistic =
            measure.Statistic(pairCounts[k + 1], sums.first[k + 1], second, permuted);
        values[k] = statistic.value;
        if (noValue)
            noValue[k] = statistic.defined ? 0 : 1;
    }
}

ClassStatistic ClassMean(double pairCount, double sum) {
    if (pairCount > 0)
        return {sum / pairCount, true};
    return {0, false};
}

double MeanOfAllPairs(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values)
        sum += value;
    // An empty vector divides 0 by 0.
    return sum / static_cast<double>(values.size());
}

// The left-out pairs are counted first. If there are none, the second values are freed so that
// later means divide by the pair count. With no pairs at all, 0 left out equals a size of 0 and
// the run is refused.
long long CountLeftOutPairs(PairValues& values, const char* noPairMessage) {
    long long leftOut = 0;
    for (double counted : values.second)
        leftOut += counted == 0 ? 1 : 0;
    if (leftOut == 0)
        values.second = {};
    if (leftOut == static_cast<long long>(values.first.size()))
        throw AnalysisRefusal(noPairMessage);
    return leftOut;
}

double MeanOfCountedPairs(const PairValues& values) {
    if (values.second.empty())
        return MeanOfAllPairs(values.first);
    double sum = 0;
    double counted = 0;
    for (std::size_t p = 0; p < values.first.size(); ++p) {
        if (values.second[p] == 0)
            continue;
        sum += values.first[p];
        counted += 1;
    }
    return sum / counted;
}

// Only an entry marked exactly 1 is selected. An empty data set is checked before an empty
// selection, so the two get different messages.
std::vector<std::size_t> SelectedIndexes(const std::vector<int>& selected, const char* what) {
    std::vector<std::size_t> indexes;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        if (selected[k] == 1)
            indexes.push_back(k);
    }
    if (selected.empty())
        throw AnalysisRefusal("The data set has no " + EntryPlural(what) + ".");
    if (indexes.empty())
        throw AnalysisRefusal(std::string("No ") + what + " is selected", WayOut::SelectEntry);
    return indexes;
}

} // namespace tolmara
