#pragma once
// What each distance class holds, so a user can judge whether its value can
// be trusted: the mean, smallest and largest distance of its pairs, the share
// of samples with at least one pair in it (% participation) and how evenly
// the samples take part (the coefficient of variation of their pair counts),
// with the pairs at distance 0 and beyond the cap.

#include "permutation/PairBlockEngine.h"
#include "permutation/PositionPairClasses.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"

#include <atomic>
#include <string>
#include <vector>

namespace tolmara {

struct ClassDiagnostics {
    // [class]; NaN for a class without pairs.
    std::vector<double> pairs;
    std::vector<double> meanDistance;
    std::vector<double> minDistance;
    std::vector<double> maxDistance;
    std::vector<double> participationPct; // 0 to 100
    std::vector<double> participationCv;
    long long pairsAtZero = 0;
    long long pairsBeyondCap = 0;
    // Pairs within a cap but beyond the last limit: in no class.
    long long pairsInNoClass = 0;
};

// Reads the class of each pair from the index built with `classifier`. The
// mean distance sums the guide distances (see GuideDistance); the smallest
// and largest are exact. Sums are kept per fixed block of rows and added in
// block order, so the numbers do not depend on the number of threads.
// Returns false when cancelled.
bool ComputeClassDiagnostics(const PositionPairClasses& classes, const PairDistances& distances,
                             const DistanceClassifier& classifier, int threads,
                             const std::atomic<bool>& cancel, ClassDiagnostics& out);
// The same with each class computed when asked (the pair-block mode).
bool ComputeClassDiagnostics(const OnTheFlyClasses& classes, const PairDistances& distances,
                             const DistanceClassifier& classifier, int threads,
                             const std::atomic<bool>& cancel, ClassDiagnostics& out);
// The same on positions (coordKind 1 planar, else great-circle).
bool ComputeClassDiagnostics(const PositionPairClasses& classes, const std::vector<double>& posX,
                             const std::vector<double>& posY, double coordKind,
                             const DistanceClassifier& classifier, int threads,
                             const std::atomic<bool>& cancel, ClassDiagnostics& out);

// Below this share of samples taking part, a class value describes those
// few samples more than the population.
inline constexpr double kLowParticipationPct = 50;

// "Classes 9 and 10 have fewer than 50 % of the samples taking part: their
// values rest on few samples." for the classes with pairs below the
// threshold; empty when there is none.
std::string LowParticipationWarning(const std::vector<double>& participationPct);

// Participation of samples in one class from the sum and the sum of squares
// of the samples' pair counts: the coefficient of variation of n_i around
// their mean 2 N / n, with n - 1 in the variance.
double ParticipationCv(double pairs, double sumOfSquares, double samples);

} // namespace tolmara
