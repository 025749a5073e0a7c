/*
 * Gives each pair of samples one distance source, either the user's matrix or the positions, so
 * callers need not check which one applies. Exact gives the distance the classes use, and Key and
 * RowKeys give a cheaper number that sorts pairs in the same order. DistanceOfKey turns such a key
 * back into the exact distance. Built from a matrix, positions_ is empty and planar_ keeps its
 * default of true, so KeysAreDistances holds.
 */
#include "spatial/PairDistances.h"

#include <cmath>

namespace tolmara {

PairDistances::PairDistances(const std::vector<double>& posX, const std::vector<double>& posY,
                             double coordKind)
    : planar_(IsPlanar(coordKind)), positions_(posX, posY) {}

PairDistances::PairDistances(const DistanceMatrix& matrix) : matrix_(&matrix), positions_({}, {}) {}

PairDistances PairDistances::Of(const DataSetFields& data, double coordKind) {
    // A matrix wins over positions whenever the data set carries one; coordKind is then ignored.
    if (data.UserDistances != nullptr)
        return PairDistances(*data.UserDistances);
    return PairDistances(data.PosX, data.PosY, coordKind);
}

double PairDistances::Exact(std::size_t a, std::size_t b) const {
    if (matrix_ != nullptr)
        return (*matrix_)(a, b);
    if (planar_)
        return PlanarDistance(positions_[a], positions_[b]);
    return GreatCircleDistance(positions_[a], positions_[b]);
}

void PairDistances::RowKeys(std::size_t a, std::size_t from, std::size_t count,
                            double* keys) const {
    if (matrix_ != nullptr) {
        for (std::size_t j = 0; j < count; ++j)
            keys[j] = (*matrix_)(a, from + j);
        return;
    }
    // Forms dy*dy + dx*dx in the same order as PlanarDistance, so each key equals Key(a, b) bit
    // for bit.
    if (planar_) {
        // PlanarDistance: the same operations in the same order.
        SquaredPlanarDistancesOfRow(positions_, a, from, count, keys);
        for (std::size_t j = 0; j < count; ++j)
            keys[j] = std::sqrt(keys[j]);
        return;
    }
    // Minus GuideCosine.
    GuideCosinesOfRow(positions_, a, from, count, keys);
    for (std::size_t j = 0; j < count; ++j)
        keys[j] = -keys[j];
}

double PairDistances::DistanceOfKey(double key) const {
    // A key of -1 gives a cosine of 1, an angle of 0 and a distance of 0 km.
    return KeysAreDistances() ? key : CentralAngle(CutToFifteenDigits(-key)) * kEarthRadiusKm;
}

} // namespace tolmara
