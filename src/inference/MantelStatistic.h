#pragma once
// The Mantel statistic: Pearson's correlation r between the pair values of
// an analysis and the spatial distance (or its logarithm) of the pairs, and
// the least-squares slope of the pair values on that distance, from the six
// sums over the analysed pairs. The permutation test adds only the cross
// sum per permutation; the other sums do not change when positions are
// permuted unless pairs drop out.

#include <cmath>
#include <optional>

namespace tolmara {

struct MantelSums {
    double count = 0;
    double value = 0;        // sum v
    double valueSquares = 0; // sum v^2
    double distance = 0;     // sum x
    double distanceSquares = 0;
    double cross = 0; // sum v x

    void Add(double v, double x) {
        count += 1;
        value += v;
        valueSquares += v * v;
        distance += x;
        distanceSquares += x * x;
        cross += v * x;
    }
};

// Null with fewer than two pairs or when either side does not vary.
std::optional<double> MantelCorrelation(const MantelSums& sums);
// Slope of v on x; null with fewer than two pairs or constant x.
std::optional<double> MantelSlope(const MantelSums& sums);

// The sums of products of deviations from the means, for the reported r
// and slopes: taken over the deviations, they keep the digits that the
// plain sums lose to cancellation and rounding on millions of pairs (12 and
// more on 1.8 million pairs against 10).
struct CentredMantelSums {
    double count = 0;
    double valueDeviations = 0;    // sum (v - mean v)^2
    double distanceDeviations = 0; // sum (x - mean x)^2
    double crossDeviations = 0;    // sum (v - mean v)(x - mean x)
};

std::optional<double> MantelCorrelation(const CentredMantelSums& sums);
std::optional<double> MantelSlope(const CentredMantelSums& sums);

// A sum that carries the rounding error of each addition along
// (Neumaier's variant of Kahan's summation).
class CompensatedSum {
  public:
    void Add(double term) {
        const double total = sum_ + term;
        compensation_ +=
            std::fabs(sum_) >= std::fabs(term) ? (sum_ - total) + term : (term - total) + sum_;
        sum_ = total;
    }
    double Value() const { return sum_ + compensation_; }

  private:
    double sum_ = 0;
    double compensation_ = 0;
};

// The centred sums in two passes over the same pairs: every pair is given to
// AddToMeans, then every pair to AddDeviations.
class CentredMantelSumsBuilder {
  public:
    void AddToMeans(double v, double x);
    void AddDeviations(double v, double x);
    CentredMantelSums Sums() const;

  private:
    void TakeMeans();

    double count_ = 0;
    CompensatedSum valueSum_, distanceSum_;
    // A side that does not vary has deviations of exactly 0, whatever the
    // rounding of its mean.
    double firstValue_ = 0, firstDistance_ = 0;
    bool valuesVary_ = false, distancesVary_ = false;
    bool meansTaken_ = false;
    double meanValue_ = 0, meanDistance_ = 0;
    CompensatedSum valueDeviations_, distanceDeviations_, crossDeviations_;
};

} // namespace tolmara
