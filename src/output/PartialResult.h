#pragma once
// A partial result: the permutation statistics of one shard of a run that is
// split over jobs or processes, with what identifies the run (the program's
// version, every setting that changes numbers, the data file's size and
// content fingerprint, the seed). The shards of one run carry the same
// identity; merging them gives the statistics of every permutation, from
// which the outputs are written as by one whole run.
//
// The file is JSON. Each statistic is kept as the 16 hex digits of its IEEE
// bits, so values come back exactly, infinities and NaNs included.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolmara {

inline constexpr int kPartialResultFormatVersion = 1;
// The version of the partials of the pair-block mode, which older readers
// cannot merge.
inline constexpr int kPairBlockPartialFormatVersion = 2;

// An option that changes numbers, as given: its name and its values (none
// for a flag).
struct RunSetting {
    std::string option;
    std::vector<std::string> values;
    bool operator==(const RunSetting&) const = default;
};

// What the shards of one run share.
struct RunIdentity {
    std::string programVersion;
    std::vector<RunSetting> settings;
    std::string dataFile; // absolute path; the merge reads the file again
    std::uint64_t dataBytes = 0;
    std::string dataFingerprint; // ContentFingerprint of the data file's bytes
};

struct PartialResult {
    int formatVersion = kPartialResultFormatVersion;
    RunIdentity run;
    std::string fingerprint; // RunFingerprint(run)
    std::uint64_t seed = 0;
    int permutations = 0; // of the whole run
    int classCount = 0;
    int firstPermutation = 0; // 0-based
    int permutationCount = 0;
    // permutationCount rows of classCount values, in permutation order.
    std::vector<double> statistics;
    // The Mantel r of each of those permutations; empty when the run has no
    // Mantel test to test.
    std::vector<double> mantelStatistics;

    // The pair-block mode: the shard's blocks firstBlock .. firstBlock +
    // blockCount - 1 of the run's, under every permutation of the run (the
    // statistics above are then empty). Per block a row of observed parts;
    // per block and permutation a row of class sums (see PairBlockParts).
    bool pairBlocks = false;
    int blocks = 0;
    int firstBlock = 0;
    int blockCount = 0;
    int blockSlots = 0;
    bool twoValues = false;
    std::vector<double> blockObserved;
    std::vector<double> blockPermuted;
    std::size_t ObservedLength() const {
        return static_cast<std::size_t>(blockSlots) * (twoValues ? 3 : 2) + 4;
    }
    std::size_t PermutedLength() const {
        return static_cast<std::size_t>(blockSlots) * (twoValues ? 2 : 1);
    }
};

// A file that is not a partial result, or a damaged one; the message says
// what is wrong without the path.
class PartialResultError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string FormatPartialResult(const PartialResult& partial);
PartialResult ParsePartialResult(std::string_view text);

// 16 hex digits (64-bit FNV-1a): tells accidentally different inputs apart.
std::string ContentFingerprint(std::string_view bytes);

// The fingerprint of everything in a run's identity.
std::string RunFingerprint(const RunIdentity& run);

} // namespace tolmara
