#pragma once
// The distance of every pair of samples, from wherever the run takes it:
// computed from the positions (planar or great-circle) or read from the
// user's matrix. Every step that sorts pairs into classes, counts them or
// sums their distances asks here, so a matrix replaces the positions in all
// of them alike.

#include "spatial/DistanceClasses.h"
#include "spatial/SpatialDistance.h"
#include "workspace/DistanceMatrix.h"
#include "workspace/Workspace.h"

#include <cstddef>
#include <vector>

namespace tolmara {

class PairDistances {
  public:
    // From positions; coordKind 1 planar, any other value great-circle.
    PairDistances(const std::vector<double>& posX, const std::vector<double>& posY,
                  double coordKind);
    // From a matrix, which must outlive this object.
    explicit PairDistances(const DistanceMatrix& matrix);
    // The data set's own matrix when it has one, else its positions.
    static PairDistances Of(const DataSetFields& data, double coordKind);

    std::size_t size() const { return matrix_ != nullptr ? matrix_->size() : positions_.size(); }
    bool FromMatrix() const { return matrix_ != nullptr; }
    bool Planar() const { return planar_; }

    // The classifier's answer for samples a and b (see DistanceClassifier).
    int ClassOf(const DistanceClassifier& classifier, std::size_t a, std::size_t b) const {
        if (matrix_ != nullptr)
            return classifier.ClassOfExactDistance((*matrix_)(a, b));
        return classifier.ClassOf(positions_, a, b);
    }
    bool AtZero(const DistanceClassifier& classifier, std::size_t a, std::size_t b) const {
        if (matrix_ != nullptr)
            return (*matrix_)(a, b) == 0;
        return classifier.AtZeroDistance(positions_, a, b);
    }
    // The exact distance, as the classes see it.
    double Exact(std::size_t a, std::size_t b) const;
    // A distance for sums (see GuideDistance): the exact one from a matrix.
    double Guide(std::size_t a, std::size_t b) const {
        if (matrix_ != nullptr)
            return (*matrix_)(a, b);
        return GuideDistance(planar_, positions_, a, b);
    }
    // A key that orders pairs as their distances do (up to a few units in
    // the last place for great-circle distances): the distance itself, or
    // minus the guide cosine. DistanceOfKey turns a key back into the exact
    // distance.
    double Key(std::size_t a, std::size_t b) const {
        if (KeysAreDistances())
            return matrix_ != nullptr ? (*matrix_)(a, b)
                                      : PlanarDistance(positions_[a], positions_[b]);
        return -GuideCosine(positions_, a, b);
    }
    bool KeysAreDistances() const { return matrix_ != nullptr || planar_; }
    // Key(a, from + j) for j < count into keys, bit for bit, in a loop the
    // compiler can vectorise (no call per pair).
    void RowKeys(std::size_t a, std::size_t from, std::size_t count, double* keys) const;
    double DistanceOfKey(double key) const;

    // Positions prepared for the great-circle rule; empty for a matrix.
    const PreparedPositions& Positions() const { return positions_; }

  private:
    const DistanceMatrix* matrix_ = nullptr;
    bool planar_ = true;
    PreparedPositions positions_;
};

} // namespace tolmara
