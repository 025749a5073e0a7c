/*
 * Fills the symmetric n x n table of pair classes that each permutation pass looks up. Both Build
 * overloads turn distances into one list of classes per row and pass it to BuildByRows.
 * BuildByRows picks one or two bytes per cell from the class count, lets worker threads write each
 * pair's cell and its mirror, and empties the index when cancelled. The diagonal stays 0, the
 * value of a pair in no class.
 */
#include "permutation/PositionPairClasses.h"

#include "base/WorkerPool.h"

namespace tolmara {

// One byte per cell while the classes 0..K fit in 8 bits, two above; e.g. n = 1,000 with K = 300
// needs 2,000,000 bytes.
std::uint64_t PositionPairClasses::BytesNeeded(std::uint64_t n, int classCount) {
    return n * n * (classCount <= 255 ? 1 : 2);
}

bool PositionPairClasses::Build(const std::vector<double>& posX, const std::vector<double>& posY,
                                const DistanceClassifier& classifier, int threads,
                                const std::atomic<bool>& cancel) {
    // The distance kind handed to PairDistances follows the classifier's Planar setting, so
    // classes are decided under the same rule as the limits.
    return Build(PairDistances(posX, posY, classifier.Planar() ? 1 : 2), classifier, threads,
                 cancel);
}

bool PositionPairClasses::Build(const PairDistances& distances,
                                const DistanceClassifier& classifier, int threads,
                                const std::atomic<bool>& cancel) {
    const RowClassifier rows(distances, classifier);
    return BuildByRows(distances.size(), classifier.ClassCount(), threads, cancel,
                       [&](std::size_t a, std::vector<int>& classes) {
                           rows.ClassesOfRow(a, classes);
                           for (int& k : classes) {
                               // A pair in the classifier's beyond-cap slot is stored as 0, so
                               // every pass adds it to the no-class sums.
                               if (k == classifier.BeyondCapSlot())
                                   k = 0; // not analysed, as a pair in no class
                           }
                       });
}

bool PositionPairClasses::BuildByRows(
    std::size_t n, int classCount, int threads, const std::atomic<bool>& cancel,
    const std::function<void(std::size_t a, std::vector<int>& classes)>& rowClasses) {
    n_ = n;
    classCount_ = classCount;
    // Clearing both vectors matters because Narrow() only tests whether narrow_ is non-empty; a
    // wide table left from an earlier build would otherwise survive beside a narrow one.
    narrow_.clear();
    wide_.clear();
    const bool narrow = classCount_ <= 255;
    if (narrow)
        narrow_.assign(n_ * n_, 0);
    else
        wide_.assign(n_ * n_, 0);

    // Row a fills the cells (a, b) and (b, a) for b > a: rows touch disjoint
    // cells, so workers need no locking. Rows shrink with a, hence the
    // interleaved hand-out.
    const bool completed = ForEachIndex(n_, threads, cancel, [&](std::size_t a) {
        std::vector<int> classes;
        rowClasses(a, classes);
        for (std::size_t b = a + 1; b < n_; ++b) {
            // Entry 0 of the row's list is the pair (a, a + 1), so rowClasses must give at least n
            // - a - 1 classes.
            const int k = classes[b - a - 1];
            if (narrow) {
                narrow_[a * n_ + b] = narrow_[b * n_ + a] = static_cast<std::uint8_t>(k);
            } else {
                wide_[a * n_ + b] = wide_[b * n_ + a] = static_cast<std::uint16_t>(k);
            }
        }
    });
    // A cancelled build frees the partial table and reports PositionCount 0; classCount_ keeps the
    // value just set.
    if (!completed) {
        narrow_ = {};
        wide_ = {};
        n_ = 0;
    }
    return completed;
}

} // namespace tolmara
