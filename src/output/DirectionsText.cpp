/*
 * Turns each direction of a directional run into a DirectionView: a Results copy carrying that
 * direction's per-class values, the inference drawn from it, and its centre and bounds in the
 * run's angle convention. Views are sorted by centre, and then the p-value corrections are
 * recomputed over all (class, direction) cells together, replacing the per-direction ones.
 * FormatDirectionsSummary prints one fixed-width row per cell from these views. Widths count UTF-8
 * code points, so the degree sign and "²" pad as one column each.
 */
#include "output/DirectionsText.h"

#include "output/NumberText.h"
#include "spatial/PairBearing.h"

#include <algorithm>
#include <charconv>

namespace tolmara {

namespace {

// A class missing from NoValue counts as having a value.
bool HasValue(const DirectionResults& direction, std::size_t k) {
    return !(k < direction.NoValue.size() && direction.NoValue[k] != 0);
}

// The run's classes with the values of one direction; the diagnostics of the
// classes (mean distance, participation) are the whole class's and are left
// out.
Results DirectionAsResults(const Results& run, const DirectionResults& direction) {
    // Fields are copied one by one; any Results field not listed keeps its default in the view.
    Results view;
    view.DataKind = run.DataKind;
    view.AnalysisOption = run.AnalysisOption;
    view.SampleCount = run.SampleCount;
    view.PermutationCount = run.PermutationCount;
    view.NoPermutation = run.NoPermutation;
    view.AlphaPct = run.AlphaPct;
    view.CoordKind = run.CoordKind;
    view.Seed = run.Seed;
    view.ClassCount = run.ClassCount;
    view.ClassLower = run.ClassLower;
    view.ClassUpper = run.ClassUpper;
    view.PairsPerClass = direction.PairsPerClass;
    view.Observed = direction.Observed;
    view.NoValue = direction.NoValue;
    view.ReferenceValue = run.ReferenceValue;
    view.PermutationsDone = run.PermutationsDone;
    view.PermStats = direction.PermStats;
    view.CILower = direction.CILower;
    view.CIUpper = direction.CIUpper;
    view.PAboveUpper = direction.PAboveUpper;
    view.PBelowLower = direction.PBelowLower;
    view.CrossingReference = run.CrossingReference;
    view.SimilarityLike = run.SimilarityLike;
    view.MarkedCorrection = run.MarkedCorrection;
    return view;
}

// Corrections across every tested cell, in order of distance, then of
// direction (the progressive correction follows the distance).
void CorrectAcrossCells(std::vector<DirectionView>& views) {
    if (views.empty())
        return;
    // Every view is assumed to have as many classes as the first. Cells are taken class by class,
    // then direction: with directions A and B and classes 0 and 1, raw is A0, B0, A1, B1. A cell
    // without a p enters as nullopt.
    const std::size_t classes = views.front().inference.classes.size();
    ClassPValues raw;
    for (std::size_t k = 0; k < classes; ++k) {
        for (const DirectionView& view : views) {
            const ClassInference& cell = view.inference.classes[k];
            raw.push_back(cell.p ? std::optional<double>(cell.p->two) : std::nullopt);
        }
    }
    const ClassPValues bonferroni = BonferroniAdjusted(raw);
    const ClassPValues holm = HolmAdjusted(raw);
    const ClassPValues progressive = ProgressiveAdjusted(raw);
    // The second pass walks in the same order, so cell indexes the same entry of raw and of each
    // adjusted list.
    std::size_t cell = 0;
    for (std::size_t k = 0; k < classes; ++k) {
        for (DirectionView& view : views) {
            ClassInference& c = view.inference.classes[k];
            c.bonferroni = bonferroni[cell];
            c.holm = holm[cell];
            c.progressive = progressive[cell];
            ++cell;
        }
    }
    // One Oden p over all cells is given to every view.
    const std::optional<double> oden = OdenPValue(raw);
    for (DirectionView& view : views)
        view.inference.oden = oden;
}

std::string Short(double value) {
    return SignificantText(value, 6, '.');
}

std::string ShortOr(const std::optional<double>& value, const char* absent) {
    return value ? Short(*value) : std::string(absent);
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "°", two bytes, counts as
// one column.
std::string Padded(const std::string& text, std::size_t width) {
    std::size_t shown = 0;
    for (const char c : text)
        shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return shown >= width ? text + " " : std::string(width - shown, ' ') + text + " ";
}

} // namespace

// Uses the shortest to_chars text, or "nan" if it fails, and always ends with the degree sign.
std::string DegreesText(double degrees) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, degrees);
    return (error == std::errc() ? std::string(text, end) : std::string("nan")) + "°";
}

const char* DirectionConvention(const DirectionalResults& directions) {
    return directions.Compass ? kCompassConvention : kBearingConvention;
}

const char* DirectionModeName(DirectionMode mode) {
    return mode == DirectionMode::Weights ? "weights" : "sectors";
}

std::vector<DirectionView> DirectionViews(const Results& results, Correction correction) {
    std::vector<DirectionView> views;
    const DirectionalResults& directions = results.Directions;
    if (directions.Mode == DirectionMode::None)
        return views;
    for (const DirectionResults& direction : directions.List) {
        DirectionView view;
        view.direction = &direction;
        view.results = DirectionAsResults(results, direction);
        view.inference = InferFromResults(view.results, correction);
        // The half width comes from the direction's own From and To, and the bounds are rebuilt
        // around the displayed centre. A direction from 30 to 60 has a half width of 15, so a
        // displayed centre of 45 gives bounds 30 and 60.
        const double halfWidth = (direction.To - direction.From) / 2;
        view.centre = directions.Compass ? CompassBearing(direction.Centre) : direction.Centre;
        view.from = view.centre - halfWidth;
        view.to = view.centre + halfWidth;
        views.push_back(std::move(view));
    }
    // The compass turns the other way: its directions are listed from 0 up
    // too.
    std::stable_sort(
        views.begin(), views.end(),
        [](const DirectionView& a, const DirectionView& b) { return a.centre < b.centre; });
    CorrectAcrossCells(views);
    return views;
}

std::string FormatDirectionsSummary(const Results& r, Correction correction) {
    const std::vector<DirectionView> views = DirectionViews(r, correction);
    if (views.empty())
        return "";
    const DirectionalResults& directions = r.Directions;
    const bool weights = directions.Mode == DirectionMode::Weights;
    // The CI columns show "-" unless the permutation test was enabled and at least one permutation
    // was done.
    const bool tested = r.NoPermutation == 0 && r.PermutationsDone > 0;
    std::string out = "Directions: ";
    const std::size_t count = views.size();
    // Each sector spans 180/count degrees: 4 directions give "4 sectors of 45°".
    out += weights
               ? std::to_string(count) + " bearing directions, pairs weighted by cos² of the "
                                         "angle to the direction"
               : std::to_string(count) + (count == 1 ? " sector" : " sectors") + " of " +
                     DegreesText(180.0 / static_cast<double>(count)) + " centred on the direction";
    out += "\n  angles: " + std::string(DirectionConvention(directions)) + "\n";
    out += "  pairs without a bearing (in no direction): " +
           std::to_string(directions.PairsNoBearing) + "\n";
    out += "  corrections count every tested (class, direction) cell\n\n";
    // The corrected column appears only when a correction is chosen, headed "p_" and the
    // correction's name.
    const std::string corrected =
        correction == Correction::None ? "" : std::string("p_") + CorrectionName(correction);
    std::string heading = Padded("Direction", 20) + Padded("Class", 5) + Padded("Pairs", 9);
    if (weights)
        heading += Padded("Sum w", 10);
    heading += Padded("Observed", 12) + Padded("CI low", 12) + Padded("CI high", 12) +
               Padded("p_upper", 12) + Padded("p_lower", 12) + Padded("p_two", 12);
    if (!corrected.empty())
        heading += Padded(corrected, 13);
    heading += "Sig";
    // The rule under the heading is as wide as the heading in code points, matching how Padded
    // counts.
    std::size_t width = 0;
    for (const char c : heading)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    out += heading + "\n" + std::string(width, '-') + "\n";
    for (const DirectionView& view : views) {
        const DirectionResults& d = *view.direction;
        // Half-open sectors keep their closed end on the side the compass
        // turns to.
        const std::string label =
            weights ? DegreesText(view.centre)
                    : DegreesText(view.centre) + (directions.Compass ? " (" : " [") +
                          DegreesText(view.from) + ", " + DegreesText(view.to) +
                          (directions.Compass ? "]" : ")");
        for (std::size_t k = 0; k < view.inference.classes.size(); ++k) {
            const ClassInference& c = view.inference.classes[k];
            // PairsPerClass, WeightSum, Observed and the CI vectors are indexed unchecked by k, so
            // each must hold every class of the inference.
            std::string line = Padded(label, 20) + Padded(std::to_string(k + 1), 5) +
                               Padded(Short(d.PairsPerClass[k]), 9);
            if (weights)
                line += Padded(Short(d.WeightSum[k]), 10);
            line += Padded(HasValue(d, k) ? Short(d.Observed[k]) : "n/a", 12);
            line += Padded(tested ? Short(d.CILower[k]) : "-", 12);
            line += Padded(tested ? Short(d.CIUpper[k]) : "-", 12);
            line += Padded(c.p ? Short(c.p->upper) : "-", 12);
            line += Padded(c.p ? Short(c.p->lower) : "-", 12);
            line += Padded(c.p ? Short(c.p->two) : "-", 12);
            if (!corrected.empty())
                line += Padded(ShortOr(CorrectedPValue(c, correction), "-"), 13);
            // The Sig column shows "*" when significant, is empty when not, and shows "n/a"
            // without a p.
            line += c.p ? (IsSignificant(view.inference, k) ? "*" : "") : "n/a";
            // Padded always appends a space, so trailing spaces are trimmed, most of all when Sig
            // is empty.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out += line + "\n";
        }
    }
    return out;
}

} // namespace tolmara
