#pragma once
// `tolmara-cli merge PARTIAL... [outputs]`: joins the partial results of the
// shards of one run. The partials must come from the same program version,
// settings and data (one message names the two files that differ and how)
// and cover every permutation exactly once (a gap or an overlap is named by
// its permutation numbers). The merged run is the shards' command again with
// the merge's outputs, its permutations taken from the partials, so the
// outputs equal those of one whole run byte for byte.

#include "analyses/RunDriver.h"
#include "output/PartialResult.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolmara::cli {

// A merge that cannot be done; the message names the file(s) and why.
class MergeRefusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct NamedPartial {
    std::string name; // the file, as the messages name it
    PartialResult partial;
};

// The run the partials are parts of.
struct MergedRun {
    RunIdentity run;
    Table<double> statistics;             // [permutation][class] of the whole run
    std::vector<double> mantelStatistics; // [permutation]; empty without a Mantel test
    // The pair-block mode: the parts of every block, in block order.
    std::optional<PairBlockParts> blockParts;
};

// Checks that the partials (in any order) make up one run and joins their
// statistics, or in the pair-block mode their blocks (a gap or an overlap
// named by block numbers); throws MergeRefusal.
MergedRun MergePartials(std::vector<NamedPartial> partials);

// The command line of the merged run: the shards' settings, the merge's
// output options and the data file.
std::vector<std::string> MergedCommandLine(const RunIdentity& run,
                                           const std::vector<std::string>& outputOptions);

// Files a run reads besides its data file (a sample sheet) are part of its
// identity twice: their option holds the absolute path, so that a merge
// started in another folder finds them, and one more entry, named by
// ContentsEntryName, holds the size and fingerprint of the file's bytes, so
// that a file changed between the shards or before the merge is noticed like
// a changed data file. Contents entries are no options: the merged command
// line leaves them out.
const std::vector<std::string>& InputFileOptions();
std::string ContentsEntryName(const std::string& option);
bool IsContentsEntry(const RunSetting& setting);

// The partial result of a finished shard.
PartialResult ShardPartial(const RunIdentity& run, const Results& results,
                           const PermutationRange& range);

// The partial result of a finished shard of the pair-block mode.
PartialResult BlockShardPartial(const RunIdentity& run, const PairBlockParts& parts,
                                std::uint64_t seed);

} // namespace tolmara::cli
