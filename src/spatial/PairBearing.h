#pragma once
// The direction of a pair of sample positions, for directional analyses: an
// undirected angle in degrees in [0, 180), counted counter-clockwise from
// the x axis (east for easting/northing). Planar pairs take atan2 of their
// difference; longitude/latitude pairs take the direction of the shorter arc
// at its midpoint, which is the same from either end (the initial bearing of
// navigation is not). A pair without a direction (coincident positions,
// antipodal points, a midpoint at a pole) has none: it takes part in no
// direction.

#include "spatial/SpatialDistance.h"

#include <optional>
#include <string>
#include <vector>

namespace tolmara {

// The convention the outputs print.
inline constexpr const char* kBearingConvention = "0° = x axis / east, counter-clockwise";
inline constexpr const char* kCompassConvention = "0° = north, clockwise";

// Midpoints closer to a pole than this (degrees of latitude) give no
// bearing: east is ill-defined there.
inline constexpr double kPoleBearingLimit = 89.9;
// cos² weights below this are 0 (the rounding of a perpendicular direction).
inline constexpr double kSmallestBearingWeight = 1e-12;

// The most directions a run takes.
inline constexpr int kMostDirections = 36;

// An angle in degrees reduced to [0, 180); a result that rounds to 180 is 0.
double ReduceToHalfTurn(double degrees);

// The bearing of two distinct planar positions; none when they coincide.
std::optional<double> PlanarBearing(Position a, Position b);
// The midpoint bearing of two longitude/latitude positions in decimal
// degrees; none when they coincide, are antipodal or their midpoint lies
// beyond kPoleBearingLimit.
std::optional<double> MidpointBearing(Position a, Position b);
// The initial bearing from a to b, reduced to [0, 180), in the same
// convention; not used by the analyses, only to show how it differs.
double InitialBearing(Position a, Position b);
// The rule of the co-ordinates: planar when coordKind is 1.
std::optional<double> PairBearing(double coordKind, Position a, Position b);

// Sector s of `sectors` (width w = 180 / sectors) is centred on s·w and
// covers [s·w - w/2, s·w + w/2) modulo 180.
int SectorOfBearing(double bearing, int sectors);

// The centre of direction s of `count`: s·180/count.
double DirectionCentre(int s, int count);

// The cos² weight of a bearing in direction theta (degrees) from the cosine
// and sine of twice the bearing: (1 + cos 2α cos 2θ + sin 2α sin 2θ)/2,
// which is cos²(α - θ) to rounding; below kSmallestBearingWeight it is 0.
struct DoubledAngle {
    double cosine = 0;
    double sine = 0;
};
DoubledAngle DoubledAngleOf(double degrees);
double BearingWeight(DoubledAngle bearing, DoubledAngle direction);

// A bearing as the compass shows it: (90 - alpha) mod 180, 0 = north-south,
// clockwise.
double CompassBearing(double bearing);

} // namespace tolmara
