/*
 * Runs the class analysis split by direction, in one of two modes. In sector mode, each pair's
 * class and sector become one cell index, and the ordinary observed and permutation passes run
 * over those cells. In bearing-weight mode, weighted passes over pair bearings give sums per class
 * and direction. SumsOfDirection repacks either cell layout into the per-class slots that
 * ClassStatistics reads, once for the observed data and once per permutation inside the reduce
 * step. RefuseUnfitDirections rejects unsuited settings with an AnalysisRefusal.
 * DirectionalWarnings and DirectionalBytes report on a run and estimate its memory.
 */
#include "analyses/DirectionalAnalysis.h"

#include "permutation/ConfidenceLimits.h"
#include "permutation/DirectionalPasses.h"

#include <cstdio>

namespace tolmara {

namespace {

// The sums and pair counts (or weight sums) of direction d of `directions`,
// in the layout ClassStatistics reads: slot 0 for the pairs of no class,
// then the classes; cell (k, d) of the source is at cellOf(k, d).
template <class CellOf>
void SumsOfDirection(const std::vector<double>& counts, const std::vector<double>& first,
                     const std::vector<double>& second, int classCount, const CellOf& cellOf,
                     std::vector<double>& countsOut, ClassSums& sumsOut) {
    // Slot 0 stays zero: pairs of no class take no part in a direction's statistics.
    const std::size_t slots = static_cast<std::size_t>(classCount) + 1;
    countsOut.assign(slots, 0.0);
    sumsOut.first.assign(slots, 0.0);
    // When the measure has no second values, sumsOut.second is left empty rather than zero-filled.
    sumsOut.second.assign(second.empty() ? 0 : slots, 0.0);
    for (int k = 1; k <= classCount; ++k) {
        const std::size_t cell = cellOf(k);
        const std::size_t slot = static_cast<std::size_t>(k);
        // The sector reduce step passes no counts and reuses the observed pair counts of that
        // sector.
        if (!counts.empty())
            countsOut[slot] = counts[cell];
        sumsOut.first[slot] = first[cell];
        if (!second.empty())
            sumsOut.second[slot] = second[cell];
    }
}

// Sectors get a half width of 90 / count, so count sectors cover 180°. For example, 4 sectors are
// each 45° wide, reaching 22.5° either side of the centre. In weight mode, From and To equal the
// centre.
DirectionResults EmptyDirection(int s, int count, DirectionMode mode, int classCount,
                                int permutations) {
    DirectionResults direction;
    direction.Centre = DirectionCentre(s, count);
    const double halfWidth = mode == DirectionMode::Sectors ? 90.0 / count : 0;
    direction.From = direction.Centre - halfWidth;
    direction.To = direction.Centre + halfWidth;
    const std::size_t classes = static_cast<std::size_t>(classCount);
    direction.Observed.assign(classes, 0.0);
    direction.NoValue.assign(classes, 0);
    // PermStats has one row per permutation and one column per class; ComputeConfidenceLimits and
    // ComputeSignificance read it later.
    if (permutations > 0)
        direction.PermStats = Table<double>(static_cast<std::size_t>(permutations), classes, 0.0);
    return direction;
}

bool RunSectors(const DirectionalRun& run, const BearingPositions& positions, int sectors,
                DirectionalResults& out, const std::atomic<bool>& cancel) {
    const int classCount = run.classes.ClassCount();
    PositionPairClasses cells;
    long long withoutBearing = 0;
    if (!BuildSectorCells(run.classes, positions, sectors, run.threads, cancel, cells,
                          withoutBearing)) {
        // A false return here means cancelled; out.List then keeps its empty directions.
        return false;
    }
    // One sector is the ordinary analysis: every pair takes part.
    out.PairsNoBearing = sectors == 1 ? 0 : withoutBearing;
    // The observed pass runs over the sector cells as if they were classes.
    const ObservedPass observed = RunObservedPass(cells, run.values);
    std::vector<std::vector<double>> counts(static_cast<std::size_t>(sectors));
    for (int s = 0; s < sectors; ++s) {
        DirectionResults& direction = out.List[static_cast<std::size_t>(s)];
        ClassSums sums;
        SumsOfDirection(
            observed.pairCounts, observed.sums.first, observed.sums.second, classCount,
            [&](int k) { return static_cast<std::size_t>((k - 1) * sectors + s + 1); },
            counts[static_cast<std::size_t>(s)], sums);
        const std::vector<double>& pairs = counts[static_cast<std::size_t>(s)];
        // Drops slot 0 so that PairsPerClass is indexed by class - 1.
        direction.PairsPerClass.assign(pairs.begin() + 1, pairs.end());
        ClassStatistics(run.measure, pairs, sums, false, direction.Observed.data(),
                        direction.NoValue.data());
    }
    if (run.permutations == 0)
        return true;
    PermutationRun permutationRun;
    permutationRun.seed = run.seed;
    permutationRun.permutations = run.permutations;
    permutationRun.threads = run.threads;
    permutationRun.progress = run.progress;
    // Called once per permutation p. It writes row p of each direction's PermStats, with no
    // no-value flags.
    permutationRun.reduce = [&](int p, const ClassSums& cellSums) {
        std::vector<double> unused;
        ClassSums sums;
        for (int s = 0; s < sectors; ++s) {
            SumsOfDirection(
                {}, cellSums.first, cellSums.second, classCount,
                [&](int k) { return static_cast<std::size_t>((k - 1) * sectors + s + 1); }, unused,
                sums);
            DirectionResults& direction = out.List[static_cast<std::size_t>(s)];
            ClassStatistics(run.measure, counts[static_cast<std::size_t>(s)], sums, true,
                            &direction.PermStats(static_cast<std::size_t>(p), 0), nullptr);
        }
    };
    return RunPermutations(cells, run.values, permutationRun, cancel);
}

bool RunWeights(const DirectionalRun& run, const BearingPositions& positions, int count,
                DirectionalResults& out, const std::atomic<bool>& cancel) {
    const int classCount = run.classes.ClassCount();
    PositionPairBearings bearings;
    if (!bearings.Build(run.classes, positions, run.threads, cancel))
        return false;
    // Pairs without a bearing are counted by the bearing index and take part in no direction.
    out.PairsNoBearing = bearings.PairsWithoutBearing();
    std::vector<DoubledAngle> directions;
    // Each direction is given as the doubled angle of its centre.
    for (int d = 0; d < count; ++d)
        directions.push_back(DoubledAngleOf(DirectionCentre(d, count)));
    // cellOf(d) maps class k to cell k * count + d, so cells 0 to count - 1 belong to pairs of no
    // class. For example, with 3 directions, class 2 in direction 1 is cell 7.
    const auto cellOf = [&](int d) {
        return [d, count](int k) { return static_cast<std::size_t>(k * count + d); };
    };
    std::vector<double> pairs;
    // pairs receives the plain pair count per class, the same for every direction; the weight sums
    // per direction are what ClassStatistics uses as counts.
    const WeightedSums observed = RunWeightedObservedPass(bearings, directions, run.values, pairs);
    for (int d = 0; d < count; ++d) {
        DirectionResults& direction = out.List[static_cast<std::size_t>(d)];
        std::vector<double> weights;
        ClassSums sums;
        SumsOfDirection(observed.weight, observed.first, observed.second, classCount, cellOf(d),
                        weights, sums);
        direction.PairsPerClass.assign(pairs.begin() + 1, pairs.end());
        direction.WeightSum.assign(weights.begin() + 1, weights.end());
        // With weights in place of pair counts, each class value becomes a weighted ratio of sums
        // for this direction.
        ClassStatistics(run.measure, weights, sums, false, direction.Observed.data(),
                        direction.NoValue.data());
    }
    if (run.permutations == 0)
        return true;
    WeightedPermutationRun permutationRun;
    permutationRun.seed = run.seed;
    permutationRun.permutations = run.permutations;
    permutationRun.threads = run.threads;
    permutationRun.progress = run.progress;
    // Unlike the sector case, the weights come with each permuted result and are repacked per
    // direction.
    permutationRun.reduce = [&](int p, const WeightedSums& permuted) {
        std::vector<double> weights;
        ClassSums sums;
        for (int d = 0; d < count; ++d) {
            SumsOfDirection(permuted.weight, permuted.first, permuted.second, classCount, cellOf(d),
                            weights, sums);
            DirectionResults& direction = out.List[static_cast<std::size_t>(d)];
            ClassStatistics(run.measure, weights, sums, true,
                            &direction.PermStats(static_cast<std::size_t>(p), 0), nullptr);
        }
    };
    return RunWeightedPermutations(bearings, directions, run.values, permutationRun, cancel);
}

std::string AngleText(double degrees) {
    char text[32];
    // %g keeps whole angles without decimals, so 45 prints as 45°.
    std::snprintf(text, sizeof text, "%g°", degrees);
    return text;
}

} // namespace

void RefuseUnfitDirections(const DataSetFields& data, const DirectionSettings& directions,
                           const PairMeasure& measure, bool pairBlocks, bool splitRun) {
    if (directions.Mode == DirectionMode::None)
        return;
    const bool sectors = directions.Mode == DirectionMode::Sectors;
    // Sectors may be a single one, the ordinary analysis; bearing weights need at least two
    // directions.
    const int fewest = sectors ? 1 : 2;
    if (directions.Count < fewest || directions.Count > kMostDirections) {
        throw AnalysisRefusal(std::string(sectors ? "The number of direction sectors"
                                                  : "The number of bearing directions") +
                              " must be a whole number from " + std::to_string(fewest) + " to " +
                              std::to_string(kMostDirections) + ".");
    }
    if (data.UserDistances != nullptr) {
        throw AnalysisRefusal("Directional analyses need the samples' positions: the distances "
                              "of a distance matrix give no bearing of a pair.");
    }
    if (pairBlocks)
        throw AnalysisRefusal("Directional analyses are not offered in the pair-block mode.");
    if (splitRun) {
        throw AnalysisRefusal(
            "Directional analyses are not offered for a run split over processes.");
    }
    // Bearing weights need a measure whose class value is a ratio of sums over pairs, as
    // TakesPairWeights reports. Sector mode has no such limit.
    if (!sectors && !measure.TakesPairWeights()) {
        throw AnalysisRefusal("Bearing weights need a class value that is a ratio of sums over "
                              "the pairs of a class; Fst is a ratio over all pairs of a class "
                              "at once. Direction sectors can split it.");
    }
}

bool RunDirectionalAnalysis(const DirectionalRun& run, Results& results,
                            const std::atomic<bool>& cancel) {
    const DirectionSettings& settings = run.settings.Inference.Directions;
    DirectionalResults& out = results.Directions;
    // Results are reset first, so mode None leaves an empty DirectionalResults.
    out = DirectionalResults{};
    if (settings.Mode == DirectionMode::None)
        return true;
    out.Mode = settings.Mode;
    out.Compass = settings.Compass;
    const int classCount = run.classes.ClassCount();
    // The list is filled before the passes, because RunSectors and RunWeights write into it by
    // direction index.
    for (int s = 0; s < settings.Count; ++s) {
        out.List.push_back(
            EmptyDirection(s, settings.Count, settings.Mode, classCount, run.permutations));
    }
    const BearingPositions positions{run.data.PosX, run.data.PosY, run.settings.CoordKind};
    const bool completed = settings.Mode == DirectionMode::Sectors
                               ? RunSectors(run, positions, settings.Count, out, cancel)
                               : RunWeights(run, positions, settings.Count, out, cancel);
    if (!completed)
        return false;
    // Confidence limits and significance come from each direction's permutation table and observed
    // class values.
    if (run.permutations > 0) {
        for (DirectionResults& direction : out.List) {
            ComputeConfidenceLimits(direction.PermStats, run.settings.AlphaPct, direction.CILower,
                                    direction.CIUpper);
            ComputeSignificance(direction.PermStats, direction.Observed, direction.PAboveUpper,
                                direction.PBelowLower);
        }
    }
    return true;
}

std::vector<std::string> DirectionalWarnings(const Results& results) {
    std::vector<std::string> warnings;
    const DirectionalResults& directions = results.Directions;
    if (directions.Mode == DirectionMode::None)
        return warnings;
    // The extra causes named in the text apply only to great-circle coordinates.
    if (directions.PairsNoBearing > 0) {
        warnings.push_back(std::to_string(directions.PairsNoBearing) +
                           " pairs have no bearing (coincident positions" +
                           (IsPlanar(results.CoordKind)
                                ? std::string()
                                : ", antipodal points or a midpoint within 0.1° of a pole") +
                           ") and take part in no direction.");
    }
    int thin = 0;
    std::string first;
    for (const DirectionResults& direction : directions.List) {
        for (std::size_t k = 0; k < direction.WeightSum.size(); ++k) {
            // Only cells with a value and a weight sum below 1 count as thin. Sector mode leaves
            // WeightSum empty, so it never reports thin cells.
            if (direction.NoValue[k] == 0 && direction.WeightSum[k] < 1) {
                // Only the first thin cell is named, as a compass bearing when Compass is set.
                if (thin++ == 0) {
                    first = "class " + std::to_string(k + 1) + " at " +
                            AngleText(directions.Compass ? CompassBearing(direction.Centre)
                                                         : direction.Centre);
                }
            }
        }
    }
    if (thin > 0) {
        warnings.push_back(
            std::to_string(thin) + (thin == 1 ? " direction cell rests" : " direction cells rest") +
            " on less than one pair's weight (sum of weights below 1), first " + first + ".");
    }
    return warnings;
}

std::uint64_t DirectionalBytes(const DirectionSettings& directions, std::uint64_t n, int classCount,
                               std::uint64_t permutations) {
    if (directions.Mode == DirectionMode::None)
        return 0;
    const std::uint64_t cells =
        static_cast<std::uint64_t>(classCount) * static_cast<std::uint64_t>(directions.Count);
    // Sector mode indexes classCount times Count cells per pair; weight mode indexes the bearings
    // per class.
    const std::uint64_t index = directions.Mode == DirectionMode::Sectors
                                    ? PositionPairClasses::BytesNeeded(n, static_cast<int>(cells))
                                    : PositionPairBearings::BytesNeeded(n, classCount);
    // Adds one double per cell for each permutation, the PermStats tables. For example, 10
    // classes, 4 directions and 999 permutations add 40 × 999 × 8 = 319,680 bytes.
    return index + permutations * cells * sizeof(double);
}

} // namespace tolmara
