/*
 * Finds a remembered distance range by matching the co-ordinate type and both position vectors bit
 * for bit, and computes and stores one when none matches. RangeOf tries Find first; on a miss it
 * calls DistanceRange without a cap and passes the result to Remember. Remember drops any entry of
 * the same co-ordinate type before adding the new one, so at most one entry per type is kept.
 */
#include "spatial/DistanceRangeMemo.h"

#include <algorithm>
#include <cstring>

namespace tolmara {

namespace {

// Bit for bit: positions with NaNs match themselves (== would never match
// them), and -0 is not taken for 0.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    // Sizes are compared first, so memcmp only reads as many bytes as both vectors hold.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

const DistanceRangeMemo::Entry* DistanceRangeMemo::Find(const std::vector<double>& posX,
                                                        const std::vector<double>& posY,
                                                        double coordKind) const {
    for (const Entry& entry : entries_) {
        if (entry.coordKind == coordKind && SameValues(entry.posX, posX) &&
            SameValues(entry.posY, posY))
            return &entry;
    }
    return nullptr;
}

DistanceRangeResult DistanceRangeMemo::RangeOf(const std::vector<double>& posX,
                                               const std::vector<double>& posY, double coordKind,
                                               int threads) {
    if (const Entry* entry = Find(posX, posY, coordKind))
        return entry->range;
    const DistanceRangeResult range = DistanceRange(posX, posY, coordKind, 0, threads);
    Remember(posX, posY, coordKind, range);
    return range;
}

void DistanceRangeMemo::Remember(const std::vector<double>& posX, const std::vector<double>& posY,
                                 double coordKind, const DistanceRangeResult& range) {
    // Replacing rather than appending keeps the list as short as the number of distinct
    // co-ordinate types seen.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.coordKind == coordKind; });
    entries_.push_back({posX, posY, coordKind, range});
}

} // namespace tolmara
