/*
 * Writes the sentences shown for settings proposed for a new data set. CoordinateText picks a
 * sentence by how the co-ordinates were read; for a planar reading that falls outside geographic
 * bounds, it names the first sample outside and the co-ordinate that broke the bound. ProposalNote
 * puts that sentence before the proposed class count and size, and optionally a pointer to the
 * previous file's classes. ClassesDescription turns the settings' class scheme into one line.
 */
#include "ui/ProposalTexts.h"

#include "spatial/SpatialDistance.h"
#include "ui/ClassSchemeFields.h"
#include "ui/UserFormat.h"

#include <cmath>

namespace tolmara::ui {

namespace {

// "±180" and "±90", put in whole: "%1180" would be read as placeholder 11.
QString PlusMinus(int bound) {
    return QChar(0x00B1) + QString::number(bound);
}

QString CoordinateText(const SettingsProposal& proposal, const DataSetFields& data) {
    switch (proposal.reading) {
    case CoordinateReading::LongitudeLatitude:
        return QStringLiteral("Co-ordinates read as longitude/latitude: every x within %1 and "
                              "every y within %2.")
            .arg(PlusMinus(180), PlusMinus(90));
    case CoordinateReading::PlanarCouldBeGeographic:
        return QStringLiteral("Co-ordinates read as X/Y; every x is within %1 and every y "
                              "within %2, so if they are longitude/latitude, tick that in "
                              "Analysis \u203A General.")
            .arg(PlusMinus(180), PlusMinus(90));
    case CoordinateReading::PlanarOutsideGeographic:
        // Leaving the switch falls through to the text below, which names the sample that lies
        // outside.
        break;
    }
    // Without a recorded sample, sample 0 is used. An index past the end of either co-ordinate
    // list reads that co-ordinate as 0.
    const std::size_t sample = proposal.firstOutside.value_or(0);
    const double x = sample < data.PosX.size() ? data.PosX[sample] : 0;
    const double y = sample < data.PosY.size() ? data.PosY[sample] : 0;
    // Written so that a NaN counts as outside, as the test that found it.
    const bool xOutside = !(std::fabs(x) <= 180);
    return QStringLiteral("Co-ordinates read as X/Y: sample %1 has %2 = %3, outside %4.")
        .arg(sample + 1)
        .arg(xOutside ? QStringLiteral("x") : QStringLiteral("y"))
        .arg(NumberBoxText(xOutside ? x : y))
        .arg(PlusMinus(xOutside ? 180 : 90));
}

} // namespace

QString ProposalNote(const SettingsProposal& proposal, const DataSetFields& data,
                     bool previousOffered) {
    const GeneralSettings& settings = proposal.settings;
    QString note = CoordinateText(proposal, data);
    note += QStringLiteral(" Proposed: %1 distance classes of %2.")
                .arg(NumberBoxText(settings.ClassCount), NumberBoxText(settings.ClassSize));
    if (previousOffered)
        note += QStringLiteral(" The previous file's classes can be chosen in Analysis \u203A "
                               "General.");
    return note;
}

QString ClassesDescription(const GeneralSettings& settings) {
    // A CoordKind of 0 counts as planar, together with whatever IsPlanar accepts.
    const bool planar = settings.CoordKind == 0 || IsPlanar(settings.CoordKind);
    QString text = planar ? QStringLiteral("X/Y") : QStringLiteral("longitude/latitude");
    const ClassScheme& scheme = settings.Scheme;
    switch (scheme.Kind) {
    case ClassSchemeKind::Width:
        text += QStringLiteral(", %1 classes of %2")
                    .arg(NumberBoxText(settings.ClassCount), NumberBoxText(settings.ClassSize));
        // Only the upper rule is named; any other boundary rule adds nothing to the text.
        if (scheme.Boundary == BoundaryRule::Upper)
            text += QStringLiteral(" (upper boundary rule)");
        break;
    case ClassSchemeKind::Count:
        text +=
            QStringLiteral(", %1 classes of equal count").arg(NumberBoxText(settings.ClassCount));
        break;
    case ClassSchemeKind::Limits:
        text += QStringLiteral(", classes up to %1").arg(LimitsText(scheme.Limits));
        break;
    }
    // A maximum distance of 0 or less adds no cap text.
    if (scheme.MaxDistance > 0)
        text += QStringLiteral(", maximum distance %1").arg(CapText(scheme));
    return text;
}

} // namespace tolmara::ui
