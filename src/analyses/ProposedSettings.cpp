/*
 * Proposes a co-ordinate type and default equal-width classes for newly loaded positions, and
 * judges whether classes already chosen could serve the same positions. Both paths compute the
 * distance range through RangeOf, the same computation the settings dialog uses. ClassesFit reuses
 * a proposal's range when its co-ordinate type agrees, instead of going over the pairs again.
 * SameClasses compares only the class-defining fields and treats type 0 as planar.
 */
#include "analyses/ProposedSettings.h"

#include "analyses/RunSettings.h"
#include "spatial/PairDistances.h"
#include "spatial/SpatialDistance.h"
#include "workspace/SettingsValidation.h"

namespace tolmara {

namespace {

DistanceRangeResult RangeOf(const std::vector<double>& posX, const std::vector<double>& posY,
                            double coordKind, int threads) {
    // As the settings dialog computes it, so its fields show the same.
    return DistanceRange(PairDistances(posX, posY, coordKind), 0, threads);
}

// A distance at most `largest`, allowing for the rounding of the class
// limits (limits within kLimitTolerance relative count as equal).
bool WithinLargest(double distance, double largest) {
    // The tolerance is relative: a largest distance of 1000 also accepts a total slightly above
    // 1000.
    return distance <= largest * (1 + kLimitTolerance);
}

} // namespace

SettingsProposal ProposeSettings(const std::vector<double>& posX, const std::vector<double>& posY,
                                 const GeneralSettings& preferred, int threads) {
    SettingsProposal proposal;
    // A sample outside the geographic ranges decides the reading before any preference, so a
    // longitude/latitude preference cannot override it.
    proposal.firstOutside = FirstOutsideGeographicRange(posX, posY);
    // 0 is the unset type, which the settings dialog has always read as X/Y.
    const bool geographicPreferred = preferred.CoordKind != 0 && !IsPlanar(preferred.CoordKind);
    if (proposal.firstOutside)
        proposal.reading = CoordinateReading::PlanarOutsideGeographic;
    else if (geographicPreferred)
        proposal.reading = CoordinateReading::LongitudeLatitude;
    else
        proposal.reading = CoordinateReading::PlanarCouldBeGeographic;

    GeneralSettings& settings = proposal.settings;
    settings = preferred;
    // The type is collapsed to exactly 1 or 2, whatever value the preferred type held.
    settings.CoordKind = proposal.reading == CoordinateReading::LongitudeLatitude ? 2 : 1;
    // The range is taken under the proposed type before the class size, because the default size
    // is derived from its largest distance.
    proposal.range = RangeOf(posX, posY, settings.CoordKind, threads);
    settings.ClassCount = kDefaultClassCount;
    settings.ClassSize = DefaultClassSize(proposal.range.high);
    settings.Scheme = ClassScheme{};
    return proposal;
}

bool ClassesFit(const GeneralSettings& choices, const std::vector<double>& posX,
                const std::vector<double>& posY, const SettingsProposal* proposal, int threads) {
    const bool planar = choices.CoordKind == 0 || IsPlanar(choices.CoordKind);
    if (!planar && FirstOutsideGeographicRange(posX, posY))
        return false;
    // Only the classes are judged here, not the permutation test.
    GeneralSettings classes = choices;
    // Switching the permutation test off keeps its settings from failing the validation of the
    // classes.
    classes.NoPermutation = 1;
    if (!ValidateGeneralSettings(classes).empty())
        return false;
    const double coordKind = planar ? 1 : 2;
    const DistanceRangeResult range =
        proposal != nullptr && proposal->settings.CoordKind == coordKind
            ? proposal->range
            : RangeOf(posX, posY, coordKind, threads);
    // With no positive distance, no scheme of classes can be formed.
    if (range.high <= 0)
        return false;
    const ClassScheme& scheme = choices.Scheme;
    // A fixed cap, not given as a fraction, must lie above the smallest distance, or no pair falls
    // within it.
    if (scheme.MaxDistance > 0 && !scheme.MaxDistanceIsFraction &&
        !(scheme.MaxDistance > range.low))
        return false;
    switch (scheme.Kind) {
    case ClassSchemeKind::Width:
        // Example: 10 classes of width 50 need a largest distance of at least 500, within the
        // tolerance.
        return WithinLargest(choices.ClassCount * choices.ClassSize, range.high);
    case ClassSchemeKind::Limits:
        return !scheme.Limits.empty() && WithinLargest(scheme.Limits.back(), range.high);
    case ClassSchemeKind::Count:
        // Classes by count are formed from the data itself, so they always fit once the checks
        // above pass.
        return true;
    }
    return false;
}

bool SameClasses(const GeneralSettings& a, const GeneralSettings& b) {
    const auto planar = [](double kind) { return kind == 0 || IsPlanar(kind); };
    if (planar(a.CoordKind) != planar(b.CoordKind))
        return false;
    const ClassScheme& sa = a.Scheme;
    const ClassScheme& sb = b.Scheme;
    // The cap and its fraction flag are compared exactly, so equal classes under a differently
    // expressed cap still differ.
    if (sa.Kind != sb.Kind || sa.MaxDistance != sb.MaxDistance ||
        sa.MaxDistanceIsFraction != sb.MaxDistanceIsFraction)
        return false;
    switch (sa.Kind) {
    case ClassSchemeKind::Width:
        return a.ClassCount == b.ClassCount && a.ClassSize == b.ClassSize &&
               sa.Boundary == sb.Boundary;
    case ClassSchemeKind::Count:
        return a.ClassCount == b.ClassCount;
    case ClassSchemeKind::Limits:
        return sa.Limits == sb.Limits;
    }
    return false;
}

} // namespace tolmara
