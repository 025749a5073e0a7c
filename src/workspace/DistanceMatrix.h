#pragma once
// Distances between samples given by the user instead of computed from
// positions: along a river or a coast, or over a resistance surface. The
// matrix is symmetric with a zero diagonal, so only the pairs a < b are
// kept, row by row.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tolmara {

class DistanceMatrix {
  public:
    DistanceMatrix() = default;
    // n samples, every distance 0.
    explicit DistanceMatrix(std::size_t n) : n_(n), upper_(n < 2 ? 0 : n * (n - 1) / 2, 0.0) {}

    std::size_t size() const { return n_; }
    double operator()(std::size_t a, std::size_t b) const {
        if (a == b)
            return 0;
        return a < b ? upper_[Index(a, b)] : upper_[Index(b, a)];
    }
    // Sets the distance of the pair a != b (both orders).
    void Set(std::size_t a, std::size_t b, double d) {
        upper_[a < b ? Index(a, b) : Index(b, a)] = d;
    }

    // The file the distances were read from; empty when built otherwise.
    const std::string& SourceFile() const { return sourceFile_; }
    void SetSourceFile(std::string path) { sourceFile_ = std::move(path); }

    bool operator==(const DistanceMatrix& other) const = default;

  private:
    std::size_t Index(std::size_t a, std::size_t b) const {
        return a * n_ - a * (a + 1) / 2 + (b - a - 1);
    }

    std::size_t n_ = 0;
    std::vector<double> upper_;
    std::string sourceFile_;
};

} // namespace tolmara
