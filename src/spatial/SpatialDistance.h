#pragma once
// Spatial distance between two sample positions: the planar rule for X/Y
// co-ordinates and the great-circle rule for longitude/latitude in decimal
// degrees. The same functions serve observed and permuted positions; a
// permutation only changes which position a sample stands at.

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace tolmara {

struct Position {
    double x = 0; // x, or longitude in decimal degrees
    double y = 0; // y, or latitude in decimal degrees
};

// The great-circle rule's constants. The degree factor is intentionally
// 0.01745, not pi/180: distances must match the published rule.
inline constexpr double kDegreeToRadian = 0.01745;
inline constexpr double kEarthRadiusKm = 6378.388;

// Euclidean distance in the unit of the co-ordinates. Inline so that loops
// over many pairs keep it in registers.
inline double PlanarDistance(Position a, Position b) {
    const double dy = a.y - b.y;
    const double dx = a.x - b.x;
    return std::sqrt(dy * dy + dx * dx);
}

// Cosine of the central angle, before the 15-digit cut.
double GreatCircleCosine(Position a, Position b);

// Sample positions with the sines and cosines the great-circle rule takes of
// each computed once, for loops over many pairs.
struct PreparedPositions {
    PreparedPositions(const std::vector<double>& posX, const std::vector<double>& posY);
    std::size_t size() const { return x.size(); }
    Position operator[](std::size_t i) const { return {x[i], y[i]}; }

    std::vector<double> x, y;
    std::vector<double> sinLatitude, cosLatitude, longitudeRadians;
    std::vector<double> sinLongitude, cosLongitude;
};

// The cosine of the central angle without a trigonometric call per pair
// (the cosine of the longitude difference expanded): within a few units in
// the last place of GreatCircleCosine, so only a guide for deciding which
// pairs need the exact rule.
inline double GuideCosine(const PreparedPositions& p, std::size_t a, std::size_t b) {
    return p.sinLatitude[a] * p.sinLatitude[b] +
           p.cosLatitude[a] * p.cosLatitude[b] *
               (p.cosLongitude[a] * p.cosLongitude[b] + p.sinLongitude[a] * p.sinLongitude[b]);
}

// The squared planar distances of the pairs (a, from + j), j < count, as
// PlanarDistance forms them before its square root, and their guide
// cosines: a row at a time, in loops the compiler vectorises.
inline void SquaredPlanarDistancesOfRow(const PreparedPositions& p, std::size_t a, std::size_t from,
                                        std::size_t count, double* out) {
    const double xa = p.x[a], ya = p.y[a];
    const double* x = p.x.data() + from;
    const double* y = p.y.data() + from;
    for (std::size_t j = 0; j < count; ++j)
        out[j] = (ya - y[j]) * (ya - y[j]) + (xa - x[j]) * (xa - x[j]);
}
inline void GuideCosinesOfRow(const PreparedPositions& p, std::size_t a, std::size_t from,
                              std::size_t count, double* out) {
    const double sinA = p.sinLatitude[a], cosA = p.cosLatitude[a];
    const double cosLonA = p.cosLongitude[a], sinLonA = p.sinLongitude[a];
    const double* sinLat = p.sinLatitude.data() + from;
    const double* cosLat = p.cosLatitude.data() + from;
    const double* cosLon = p.cosLongitude.data() + from;
    const double* sinLon = p.sinLongitude.data() + from;
    for (std::size_t j = 0; j < count; ++j)
        out[j] = sinA * sinLat[j] + cosA * cosLat[j] * (cosLonA * cosLon[j] + sinLonA * sinLon[j]);
}

// The same number as GreatCircleCosine(positions[a], positions[b]), bit for
// bit: the same operations on the same values in the same order.
double GreatCircleCosine(const PreparedPositions& positions, std::size_t a, std::size_t b);

// c rounded to 15 significant decimal digits (shortest text of at most 15
// significant digits, read back), so values within noise of 1 or -1 become
// exactly 1 or -1.
double CutToFifteenDigits(double c);

// Central angle in radians of an already cut cosine, with the exact special
// cases c = 1, -1 and 0.
double CentralAngle(double cutCosine);

// Great-circle distance in km, the full rule.
double GreatCircleDistance(Position a, Position b);

// Planar when coordKind is 1, great-circle for any other value.
double SpatialDistance(double coordKind, Position a, Position b);

inline bool IsPlanar(double coordKind) {
    return coordKind == 1;
}

// Longitude and latitude in decimal degrees lie within -180..180 and
// -90..90; the first sample (from 0) whose position does not, or nothing
// when every position could be a longitude and latitude.
std::optional<std::size_t> FirstOutsideGeographicRange(const std::vector<double>& posX,
                                                       const std::vector<double>& posY);

// Positions that a user may have meant as longitude and latitude: every one
// within those ranges, and some written with more than two decimals (X/Y in
// metres or km rarely are: grid positions, 44.71 km). Planar data of a small
// area in fine decimals look the same: this is a reason to ask, never to
// switch.
bool PositionsLookGeographic(const std::vector<double>& posX, const std::vector<double>& posY);

} // namespace tolmara
