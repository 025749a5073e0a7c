#include "spatial/PairDistances.h"

#include <cmath>

namespace tolmara {

PairDistances::PairDistances(const std::vector<double>& posX, const std::vector<double>& posY,
                             double coordKind)
    : planar_(IsPlanar(coordKind)), positions_(posX, posY) {}

PairDistances::PairDistances(const DistanceMatrix& matrix) : matrix_(&matrix), positions_({}, {}) {}

PairDistances PairDistances::Of(const DataSetFields& data, double coordKind) {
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
    const PreparedPositions& p = positions_;
    if (planar_) {
        // PlanarDistance's operations in its order.
        const double xa = p.x[a], ya = p.y[a];
        const double* x = p.x.data() + from;
        const double* y = p.y.data() + from;
        for (std::size_t j = 0; j < count; ++j) {
            const double dy = ya - y[j];
            const double dx = xa - x[j];
            keys[j] = std::sqrt(dy * dy + dx * dx);
        }
        return;
    }
    // Minus GuideCosine, its operations in its order.
    const double sinA = p.sinLatitude[a], cosA = p.cosLatitude[a];
    const double cosLonA = p.cosLongitude[a], sinLonA = p.sinLongitude[a];
    const double* sinLat = p.sinLatitude.data() + from;
    const double* cosLat = p.cosLatitude.data() + from;
    const double* cosLon = p.cosLongitude.data() + from;
    const double* sinLon = p.sinLongitude.data() + from;
    for (std::size_t j = 0; j < count; ++j)
        keys[j] =
            -(sinA * sinLat[j] + cosA * cosLat[j] * (cosLonA * cosLon[j] + sinLonA * sinLon[j]));
}

double PairDistances::DistanceOfKey(double key) const {
    return KeysAreDistances() ? key : CentralAngle(CutToFifteenDigits(-key)) * kEarthRadiusKm;
}

} // namespace tolmara
