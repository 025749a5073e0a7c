#pragma once
// Distance classes of equal width and the pairs of samples that fall into
// them. A pair at distance d belongs to class k when
// ClassLower[k] < d < ClassUpper[k], both comparisons strict, so a pair at
// distance 0 or exactly on a limit belongs to no class.

#include "spatial/SpatialDistance.h"
#include "workspace/Workspace.h"

#include <cstdint>
#include <vector>

namespace tolmara {

// Limits by repeated addition: ClassLower[k+1] is the very number stored in
// ClassUpper[k]. PairsPerClass is left empty.
ClassLimits BuildClassLimits(int classCount, double classSize);

// Class number 1..K holding d, or 0 for none.
int ClassOfDistance(const std::vector<double>& lower, const std::vector<double>& upper, double d);

// Sorts position pairs into classes with the exact distance rule. For the
// great-circle rule the 15-digit cut of the cosine is expensive; it can only
// change the class where the cosine is near 1 or -1 or where the distance
// lies within a few units in the last place of a limit, so only those pairs
// take the exact path.
class DistanceClassifier {
  public:
    DistanceClassifier(double coordKind, std::vector<double> lower, std::vector<double> upper);

    int ClassCount() const { return static_cast<int>(lower_.size()); }
    int ClassOf(Position a, Position b) const;
    // The same class for samples a and b of prepared positions, faster.
    int ClassOf(const PreparedPositions& positions, std::size_t a, std::size_t b) const;

  private:
    int ClassOfGreatCircle(double cosine) const;
    std::size_t FirstUpperAbove(double d) const; // K when none
    int ClassOfLimits(double d) const;

    bool planar_;
    bool usable_ = false;       // limits rise, so classes can hold pairs
    double classesPerUnit_ = 0; // K / largest limit: the guess of a distance's class
    std::vector<double> lower_;
    std::vector<double> upper_;
};

// Number of sample pairs per class on the given positions (index k-1).
std::vector<double> CountPairsPerClass(const std::vector<double>& posX,
                                       const std::vector<double>& posY,
                                       const DistanceClassifier& classifier);

struct PairCountFindings {
    bool fewerThanTwenty = false; // some class holds fewer than 20 pairs
    bool empty = false;           // some class holds no pair
};
PairCountFindings FindThinClasses(const std::vector<double>& pairsPerClass);

inline constexpr const char* kFewPairsWarning =
    "One or more distance classes have less than 20 pairs of individuals or pops!";
inline constexpr const char* kNoPairsWarning =
    "One or more distance classes have 0 pairs of individuals or pops!";

// Smallest and largest pair distance; 300000000 and 0 with fewer than two
// samples.
struct DistanceRangeResult {
    double low = 300000000;
    double high = 0;
};
DistanceRangeResult DistanceRange(const std::vector<double>& posX, const std::vector<double>& posY,
                                  double coordKind);

// The proposed class size: the largest distance / 15, written with two
// decimals and read back.
double DefaultClassSize(double maxDistance);

} // namespace tolmara
