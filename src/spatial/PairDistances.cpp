#include "spatial/PairDistances.h"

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

double PairDistances::DistanceOfKey(double key) const {
    return KeysAreDistances() ? key : CentralAngle(CutToFifteenDigits(-key)) * kEarthRadiusKm;
}

} // namespace tolmara
