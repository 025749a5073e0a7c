#pragma once

#include "spatial/DistanceClasses.h"

#include <vector>

namespace tolmara {

// The range of the positions' distances, kept for the positions and
// co-ordinate type it was computed for. Loading a file computes the range
// for its proposed settings and the settings dialog shows it again; with
// tens of thousands of samples each pass over the pairs takes seconds.
// Entries are matched by the positions' values, so a stale entry is never
// taken for other data.
class DistanceRangeMemo {
  public:
    // The remembered range, or one computed now (threads 0 = all cores) and
    // remembered.
    DistanceRangeResult RangeOf(const std::vector<double>& posX, const std::vector<double>& posY,
                                double coordKind, int threads = 0);
    // Records a range computed elsewhere for these positions and type.
    void Remember(const std::vector<double>& posX, const std::vector<double>& posY,
                  double coordKind, const DistanceRangeResult& range);

  private:
    struct Entry {
        std::vector<double> posX;
        std::vector<double> posY;
        double coordKind = 0;
        DistanceRangeResult range;
    };
    const Entry* Find(const std::vector<double>& posX, const std::vector<double>& posY,
                      double coordKind) const;

    // One entry per co-ordinate type: a dialog switching between X/Y and
    // longitude/latitude finds both.
    std::vector<Entry> entries_;
};

} // namespace tolmara
