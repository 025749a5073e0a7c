/*
 * Computes the distance between two sample positions, either by the planar rule or by the
 * great-circle rule for longitude and latitude. The great-circle path takes a cosine, cuts it to
 * 15 significant digits, turns it into a central angle and scales it by the earth radius.
 * PreparedPositions holds each sample's sines and cosines once, and its per-pair cosine keeps the
 * operand order of the Position version so both give the same bits. Two range checks help decide
 * whether X/Y values could be degrees.
 */
#include "spatial/SpatialDistance.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolmara {

double GreatCircleCosine(Position a, Position b) {
    const double lat1 = a.y * kDegreeToRadian;
    const double lat2 = b.y * kDegreeToRadian;
    const double lon1 = a.x * kDegreeToRadian;
    const double lon2 = b.x * kDegreeToRadian;
    return std::sin(lat1) * std::sin(lat2) +
           std::cos(lat2) * std::cos(lat1) * std::cos(lon1 - lon2);
}

// The x and y vectors are copied. longitudeRadians is kept so the exact cosine can still take the
// cosine of a longitude difference.
PreparedPositions::PreparedPositions(const std::vector<double>& posX,
                                     const std::vector<double>& posY)
    : x(posX), y(posY) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double latitude = y[i] * kDegreeToRadian;
        sinLatitude.push_back(std::sin(latitude));
        cosLatitude.push_back(std::cos(latitude));
        longitudeRadians.push_back(x[i] * kDegreeToRadian);
        sinLongitude.push_back(std::sin(longitudeRadians.back()));
        cosLongitude.push_back(std::cos(longitudeRadians.back()));
    }
}

double GreatCircleCosine(const PreparedPositions& p, std::size_t a, std::size_t b) {
    // cosLatitude[b] comes before cosLatitude[a], as cos(lat2) comes before cos(lat1) above;
    // swapping them could change the last bit.
    return p.sinLatitude[a] * p.sinLatitude[b] +
           p.cosLatitude[b] * p.cosLatitude[a] *
               std::cos(p.longitudeRadians[a] - p.longitudeRadians[b]);
}

double CutToFifteenDigits(double c) {
    // to_chars with a precision rounds correctly, as a decimal text
    // conversion with 15 significant digits does; from_chars reads it back
    // exactly. Trailing zeros do not change the value read back.
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, c, std::chars_format::general, 15);
    double cut = c;
    // If reading back fails, cut keeps c.
    std::from_chars(text, written.ptr, cut);
    return cut;
}

double CentralAngle(double c) {
    const double quarterTurn = 2 * std::atan(1.0);
    // The special cases keep sqrt(1 - c*c) from being zero in the division below.
    if (c == 1)
        return 0;
    if (c == -1)
        return 4 * std::atan(1.0);
    if (c == 0)
        return quarterTurn;
    // For c in (-1, 1) this equals arccos c: with c = 0.5, atan(-0.577) is -pi/6, and adding pi/2
    // gives pi/3.
    return std::atan(-c / std::sqrt(1 - c * c)) + quarterTurn;
}

double GreatCircleDistance(Position a, Position b) {
    return CentralAngle(CutToFifteenDigits(GreatCircleCosine(a, b))) * kEarthRadiusKm;
}

double SpatialDistance(double coordKind, Position a, Position b) {
    return IsPlanar(coordKind) ? PlanarDistance(a, b) : GreatCircleDistance(a, b);
}

std::optional<std::size_t> FirstOutsideGeographicRange(const std::vector<double>& posX,
                                                       const std::vector<double>& posY) {
    // Only indices present in both vectors are checked.
    const std::size_t count = std::min(posX.size(), posY.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Written so that a NaN is outside too.
        if (!(std::fabs(posX[i]) <= 180) || !(std::fabs(posY[i]) <= 90))
            return i;
    }
    return std::nullopt;
}

bool PositionsLookGeographic(const std::vector<double>& posX, const std::vector<double>& posY) {
    const std::size_t count = std::min(posX.size(), posY.size());
    // Fewer than two samples, or any position outside the ranges, never looks geographic.
    if (count < 2 || FirstOutsideGeographicRange(posX, posY))
        return false;
    // More than two decimals: X/Y in metres or km are rarely written finer
    // than 0.01, degrees from a GPS nearly always are.
    const auto finerThanHundredths = [](double value) {
        // 44.71 gives 4471.0 within 1e-6, so it is not finer; 44.7123 gives 4471.23, so it is, and
        // one such value is enough.
        const double hundredths = value * 100;
        return std::fabs(hundredths - std::round(hundredths)) > 1e-6;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (finerThanHundredths(posX[i]) || finerThanHundredths(posY[i]))
            return true;
    }
    return false;
}

} // namespace tolmara
