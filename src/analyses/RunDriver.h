#pragma once
// The run driver behind "Calculate" and the batch tool: checks that the
// chosen analysis is defined on the data, computes into a fresh Results on
// the shared permutation engine, and reports how the run ended. The
// Workspace changes only through ApplyRunOutcome, and only a finished run
// replaces the results.

#include "analyses/AnalysisRefusal.h"
#include "workspace/Workspace.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolmara {

// A run warns when more than this share of all pairs is in no class within
// the cap.
inline constexpr double kPairsInNoClassWarnShare = 0.05;

// Shared between the caller and a running analysis. Cancel may be requested
// from any thread; the run stops between permutations and within long
// passes over the pairs.
struct RunControl {
    std::atomic<bool> CancelRequested{false};
};

// Called with the number of permutations done and the total; may be called
// from worker threads, one call at a time.
using ProgressCallback = std::function<void(int done, int total)>;

// Permutations first .. first + count - 1 (0-based) of a test.
struct PermutationRange {
    int first = 0;
    int count = 0;
};

// The permutations of shard k of n (k = 1..n) of a test of P permutations:
// fixed by P and n alone, consecutive, in shard order, their sizes differing
// by at most one.
PermutationRange ShardPermutations(int permutations, int shard, int shardCount);

// What blocks firstBlock .. firstBlock + blockCount - 1 of a run in the
// pair-block mode contribute (see PairBlockEngine.h): enough for a run that
// joins the parts of every block to give the results of one whole run.
struct PairBlockParts {
    int blocks = 0; // of the whole run
    int firstBlock = 0;
    int blockCount = 0;
    int classSlots = 0; // classes + 1; slot 0 holds the pairs of no class
    bool twoValues = false;
    int permutations = 0; // every permutation of the run
    // Per block: its pair counts, first sums and (with two values) second
    // sums, `classSlots` each, then its PairTotals (pairs, firstSum, counted,
    // countedFirstSum).
    std::vector<double> observed;
    // Per block, and within it per permutation: the first sums, then the
    // second sums.
    std::vector<double> permuted;
    std::size_t ObservedLength() const {
        return static_cast<std::size_t>(classSlots) * (twoValues ? 3 : 2) + 4;
    }
    std::size_t PermutedLength() const {
        return static_cast<std::size_t>(classSlots) * (twoValues ? 2 : 1);
    }
};

struct RunRequest {
    // Seed of the permutation streams; drawn from the system's entropy when
    // absent (the drawn seed is in Results::Seed so the run can be repeated).
    std::optional<std::uint64_t> seed;
    int threads = 0; // 0 = all cores
    ProgressCallback progress;
    // A shard of a run split over processes: only these permutations run and
    // PermStats keeps their rows in permutation order (the others stay 0); the
    // confidence limits and shares, which need every row, are left empty.
    std::optional<PermutationRange> onlyPermutations;
    // The statistics of every permutation [permutation][class], computed by
    // the shards of this run: the run takes them instead of running the
    // permutations, so its results equal those of one whole run.
    const Table<double>* permutationStatistics = nullptr;
    // With them, the Mantel r of every permutation, for a run with a Mantel
    // test.
    const std::vector<double>* permutedMantelR = nullptr;
    // The pair-block mode: no process holds every pair value or the class
    // index; class sums are kept per block and added in block order.
    bool pairBlocks = false;
    // In that mode, shard k of n (k = 1..n): only its blocks, split as
    // ShardPermutations splits permutations, are computed, under every
    // permutation, and the outcome carries their parts instead of results.
    std::optional<std::pair<int, int>> blockShard;
    // In that mode, the parts of every block, from the shards: the run takes
    // them instead of computing any pair value.
    const PairBlockParts* blockParts = nullptr;
};

// Refused: the run did not start (undefined statistic, unusable settings);
// nothing changes. Failed: it stopped on the way (e.g. an undefined Nei
// distance, too little memory).
enum class RunStatus { Finished, Cancelled, Failed, Refused };

struct RunOutcome {
    RunStatus status = RunStatus::Failed;
    Results results;                   // meaningful when Finished
    bool recountedPairs = false;       // the analysis recounts PairsPerClass
    std::string message;               // what is wrong, for the user, without the way out:
    WayOut wayOut = WayOut::None;      // which the front end words in its own terms
    std::vector<int> wayOutEntries;    // the loci, traits or bands it names (1-based)
    std::vector<std::string> warnings; // e.g. pairs left out; shown, not fatal
    // A shard in the pair-block mode: the parts of its blocks.
    std::optional<PairBlockParts> blockParts;
};

// The memory check of RunAnalysis on its own, at a cost that does not grow
// with the pairs: a front end calls it before the settings step, so that a
// run the memory cannot hold is refused at once rather than after passes
// over all pairs. Refused with RunAnalysis's message, or nothing when the
// run fits or stands refused for another reason (RunAnalysis says which).
std::optional<RunOutcome> RefuseRunBeyondMemory(const DataSetFields& data,
                                                const GeneralSettings& settings,
                                                const AnalysisOptions& options,
                                                const RunRequest& request);

// Runs the analysis that the Workspace's data kind and AnalysisOption select
// (the dispatch table of the analysis dialogs). Reads the Workspace only.
RunOutcome RunAnalysis(const Workspace& workspace, const RunRequest& request, RunControl& control);

// Finished: the results replace the Workspace's, ResultsReady = 1,
// RunCompleted = 1, the class limits are those of the run and, for the
// analyses that recount them, the pair counts too. Cancelled or Failed:
// RunCompleted = 0 and nothing else changes. Refused: nothing changes.
void ApplyRunOutcome(Workspace& workspace, RunOutcome&& outcome);

// Memory a run needs, in bytes: the pair values and the class of every
// position pair grow with N squared.
std::uint64_t EstimateRunBytes(std::uint64_t sampleCount, int classCount, bool twoPairValues,
                               std::uint64_t permutations);

// Largest seed the tools accept and draw: 2^53 - 1, exact in a double and in
// JSON numbers.
inline constexpr std::uint64_t kMaxSeed = (std::uint64_t{1} << 53) - 1;

} // namespace tolmara
