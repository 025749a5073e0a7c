/*
 * Computes undirected pair directions in degrees within [0, 180), and the sectors and cos² weights
 * that assign them to directions. Planar pairs use the difference of the positions.
 * Longitude/latitude pairs turn both ends into unit vectors, take their normalised sum as the
 * midpoint, and project v - u onto the local east and north there. UndirectedAngle folds each step
 * into the upper half-plane before atan2, so swapping the ends gives the same result. Coincident
 * positions are rejected by the distance check before any angle is taken.
 */
#include "spatial/PairBearing.h"

#include <cmath>
#include <numbers>

namespace tolmara {

namespace {

// The bearing needs exact radians, unlike the distance rule's 0.01745.
constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
// |u + v| below this: the points are antipodal and every arc is shortest.
constexpr double kAntipodalLength = 1e-12;

struct Vector3 {
    double x = 0, y = 0, z = 0;
};

Vector3 UnitVectorOf(Position p) {
    const double longitude = p.x * kRadiansPerDegree;
    const double latitude = p.y * kRadiansPerDegree;
    return {std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
            std::sin(latitude)};
}

double Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The undirected angle of a step (east, north): the step is turned into the
// upper half-plane first, so a pair gives the same bits from either end.
double UndirectedAngle(double east, double north) {
    // A step of (-1, -1) becomes (1, 1) and gives 45, the same as the reverse step; (-1, 0)
    // becomes (1, 0) and gives 0 rather than 180.
    if (north < 0 || (north == 0 && east < 0)) {
        east = -east;
        north = -north;
    }
    return ReduceToHalfTurn(std::atan2(north, east) * kDegreesPerRadian);
}

} // namespace

double ReduceToHalfTurn(double degrees) {
    double reduced = std::fmod(degrees, 180.0);
    if (reduced < 0)
        reduced += 180;
    // For a tiny negative input such as -1e-17, adding 180 rounds to exactly 180, which is mapped
    // to 0 to keep the range half-open.
    return reduced >= 180 ? 0 : reduced;
}

std::optional<double> PlanarBearing(Position a, Position b) {
    if (PlanarDistance(a, b) == 0)
        return std::nullopt;
    return UndirectedAngle(b.x - a.x, b.y - a.y);
}

std::optional<double> MidpointBearing(Position a, Position b) {
    if (GreatCircleDistance(a, b) == 0)
        return std::nullopt;
    const Vector3 u = UnitVectorOf(a);
    const Vector3 v = UnitVectorOf(b);
    const Vector3 sum{u.x + v.x, u.y + v.y, u.z + v.z};
    const double length = std::sqrt(Dot(sum, sum));
    // Near-antipodal ends give a sum of almost zero length, and dividing by it would make the
    // midpoint meaningless.
    if (length < kAntipodalLength)
        return std::nullopt;
    const Vector3 mid{sum.x / length, sum.y / length, sum.z / length};
    const double midLongitude = std::atan2(mid.y, mid.x);
    const double midLatitude = std::atan2(mid.z, std::hypot(mid.x, mid.y));
    if (std::abs(midLatitude) * kDegreesPerRadian > kPoleBearingLimit)
        return std::nullopt;
    // v - u is tangent to the sphere at the midpoint: (v - u)·(u + v) = 0.
    const Vector3 tangent{v.x - u.x, v.y - u.y, v.z - u.z};
    // Unit east and north tangents at the midpoint, so the dot products give the chord's east and
    // north components.
    const Vector3 east{-std::sin(midLongitude), std::cos(midLongitude), 0};
    const Vector3 north{-std::sin(midLatitude) * std::cos(midLongitude),
                        -std::sin(midLatitude) * std::sin(midLongitude), std::cos(midLatitude)};
    return UndirectedAngle(Dot(tangent, east), Dot(tangent, north));
}

double InitialBearing(Position a, Position b) {
    const double latitudeA = a.y * kRadiansPerDegree;
    const double latitudeB = b.y * kRadiansPerDegree;
    const double longitudeStep = (b.x - a.x) * kRadiansPerDegree;
    const double fromNorth =
        std::atan2(std::sin(longitudeStep) * std::cos(latitudeB),
                   std::cos(latitudeA) * std::sin(latitudeB) -
                       std::sin(latitudeA) * std::cos(latitudeB) * std::cos(longitudeStep));
    // atan2 gives an angle clockwise from north; 90 minus it is counter-clockwise from east. Due
    // north, 0, becomes 90.
    return ReduceToHalfTurn(90 - fromNorth * kDegreesPerRadian);
}

std::optional<double> PairBearing(double coordKind, Position a, Position b) {
    return IsPlanar(coordKind) ? PlanarBearing(a, b) : MidpointBearing(a, b);
}

int SectorOfBearing(double bearing, int sectors) {
    const double width = 180.0 / sectors;
    // With 4 sectors the width is 45: a bearing of 170 shifts to 192.5, reduces to 12.5 and lands
    // in sector 0; 22.5 shifts to 45 and lands in sector 1.
    const double shifted = ReduceToHalfTurn(bearing + width / 2);
    return static_cast<int>(std::floor(shifted / width)) % sectors;
}

double DirectionCentre(int s, int count) {
    return s * 180.0 / count;
}

DoubledAngle DoubledAngleOf(double degrees) {
    const double radians = 2 * degrees * kRadiansPerDegree;
    return {std::cos(radians), std::sin(radians)};
}

double BearingWeight(DoubledAngle bearing, DoubledAngle direction) {
    // Equal angles give (1 + 1) / 2 = 1; perpendicular ones give (1 - 1) / 2 = 0, up to rounding.
    const double weight =
        (1 + bearing.cosine * direction.cosine + bearing.sine * direction.sine) / 2;
    return weight < kSmallestBearingWeight ? 0 : weight;
}

double CompassBearing(double bearing) {
    return ReduceToHalfTurn(90 - bearing);
}

} // namespace tolmara
