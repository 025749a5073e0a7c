// The pair-block mode against the ordinary engine (equal to 1e-12, the
// summation order differs), and its independence from how the blocks are
// shared out: the parts of any split of the blocks are bit for bit those of
// one process, and a run joining them gives the same results bit for bit.

#include "TestData.h"

#include "analyses/RunDriver.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace tolmara::testing {
namespace {

// One parameterised case: the name becomes the test's suffix, kind and option choose the analysis,
// and geographic chooses how the positions are read.
struct BlockCase {
    const char* name;
    SampleDataKind kind;
    double option;
    bool geographic;
};

// Every call uses seed 42, so each run in a test shuffles the same permutations. With a shard {s,
// count}, the run computes only part s of count and reports it in blockParts. With parts, the run
// finishes from parts that were computed before.
RunOutcome RunMode(const Workspace& ws, bool pairBlocks, int threads = 1,
                   std::optional<std::pair<int, int>> shard = std::nullopt,
                   const PairBlockParts* parts = nullptr) {
    RunControl control;
    RunRequest request;
    request.seed = 42;
    request.threads = threads;
    request.pairBlocks = pairBlocks;
    request.blockShard = shard;
    request.blockParts = parts;
    return RunAnalysis(ws, request, control);
}

// The sample count and the geographic flag go to MakeWorkspace, and the case's option is set
// afterwards, so the analysis that runs is the one the case names.
Workspace CaseWorkspace(const BlockCase& c) {
    // 40 samples: 16 blocks of about 49 pairs.
    Workspace ws = MakeWorkspace({c.kind, 40, c.geographic, 11});
    ws.Options.AnalysisOption = c.option;
    return ws;
}

// The tolerance is relative above 1 and absolute below it. For example, an expected 250 allows
// 2.5e-10, while an expected 0.3 allows 1e-12. A NaN is handled first because any comparison with
// NaN is false, which would fail the check even when both values are NaN.
void ExpectClose(double expected, double actual, const char* what, std::size_t k) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ' ' << k;
        return;
    }
    EXPECT_LE(std::fabs(actual - expected), 1e-12 * std::max(1.0, std::fabs(expected)))
        << what << ' ' << k << ": " << expected << " vs " << actual;
}

void ExpectAllClose(const std::vector<double>& expected, const std::vector<double>& actual,
                    const char* what) {
    // The sizes are asserted first, so the loop never reads past the end of actual.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t k = 0; k < expected.size(); ++k)
        ExpectClose(expected[k], actual[k], what, k);
}

class PairBlockMode : public ::testing::TestWithParam<BlockCase> {};

// The ordinary mode runs on one thread and the block mode on two, so the comparison also covers
// the threaded block path.
TEST_P(PairBlockMode, EqualsTheOrdinaryModeWithinRoundOff) {
    const Workspace ws = CaseWorkspace(GetParam());
    const RunOutcome ordinary = RunMode(ws, false);
    const RunOutcome blocks = RunMode(ws, true, 2);
    ASSERT_EQ(ordinary.status, RunStatus::Finished) << ordinary.message;
    ASSERT_EQ(blocks.status, RunStatus::Finished) << blocks.message;
    const Results& a = ordinary.results;
    const Results& b = blocks.results;
    // Counts of pairs are compared exactly, and only sums and the values derived from them get the
    // round-off tolerance.
    EXPECT_EQ(a.PairsPerClass, b.PairsPerClass);
    EXPECT_EQ(a.NoValue, b.NoValue);
    EXPECT_EQ(a.LeftOutPairs, b.LeftOutPairs);
    ExpectAllClose(a.Observed, b.Observed, "observed");
    ExpectClose(a.ReferenceValue, b.ReferenceValue, "reference", 0);
    ExpectClose(a.CrossingReference, b.CrossingReference, "crossing reference", 0);
    // Both runs use the same seed, so the permuted cells belong to the same permutations and can
    // be compared cell by cell.
    ExpectAllClose(a.PermStats.cells, b.PermStats.cells, "permuted");
    ExpectAllClose(a.CILower, b.CILower, "lower limit");
    ExpectAllClose(a.CIUpper, b.CIUpper, "upper limit");
    // The class diagnostics classify the same pairs: the same numbers.
    EXPECT_EQ(a.MeanDistance.size(), b.MeanDistance.size());
    for (std::size_t k = 0; k < a.MeanDistance.size(); ++k) {
        ExpectClose(a.MeanDistance[k], b.MeanDistance[k], "mean distance", k);
        ExpectClose(a.ParticipationPct[k], b.ParticipationPct[k], "participation", k);
    }
    EXPECT_EQ(a.PairsAtZero, b.PairsAtZero);
}

// A single-thread run gives the full results. A one-shard run gives the reference parts, which
// later shard runs must reproduce bit for bit.
TEST_P(PairBlockMode, AnySplitOfTheBlocksGivesTheSameBits) {
    const Workspace ws = CaseWorkspace(GetParam());
    const RunOutcome whole = RunMode(ws, true, 1);
    // The shard {1, 1} is one part that covers every block, so its parts hold all 16 blocks'
    // observed and permuted values.
    const RunOutcome oneShard = RunMode(ws, true, 1, std::pair{1, 1});
    ASSERT_EQ(whole.status, RunStatus::Finished) << whole.message;
    ASSERT_TRUE(oneShard.blockParts);
    const PairBlockParts& all = *oneShard.blockParts;
    EXPECT_EQ(all.blocks, 16);
    for (const int shards : {2, 3, 5}) {
        // The copy keeps the header fields of all and empties only the value vectors, so joined
        // can differ from all only in what the shards append.
        PairBlockParts joined = all;
        joined.observed.clear();
        joined.permuted.clear();
        // next is where the following shard must start. The shards must be contiguous and in
        // order, each beginning where the previous one ended.
        int next = 0;
        for (int s = 1; s <= shards; ++s) {
            // The shards run on two threads while the reference ran on one, so the thread count
            // must not change any bit either.
            const RunOutcome part = RunMode(ws, true, 2, std::pair{s, shards});
            ASSERT_TRUE(part.blockParts) << part.message;
            const PairBlockParts& p = *part.blockParts;
            EXPECT_EQ(p.firstBlock, next);
            next += p.blockCount;
            joined.observed.insert(joined.observed.end(), p.observed.begin(), p.observed.end());
            joined.permuted.insert(joined.permuted.end(), p.permuted.begin(), p.permuted.end());
        }
        // Together, the shards cover each block exactly once.
        EXPECT_EQ(next, all.blocks);
        EXPECT_EQ(joined.observed, all.observed) << shards << " shards";
        EXPECT_EQ(joined.permuted, all.permuted) << shards << " shards";

        // No shard is given but the joined parts are, so this run only combines the parts into
        // results.
        const RunOutcome merged = RunMode(ws, true, 1, std::nullopt, &joined);
        ASSERT_EQ(merged.status, RunStatus::Finished) << merged.message;
        EXPECT_EQ(merged.results.Observed, whole.results.Observed);
        EXPECT_EQ(merged.results.PermStats.cells, whole.results.PermStats.cells);
        EXPECT_EQ(merged.results.CILower, whole.results.CILower);
        EXPECT_EQ(merged.results.CIUpper, whole.results.CIUpper);
        EXPECT_EQ(merged.results.PAboveUpper, whole.results.PAboveUpper);
        // Comparing the bit patterns makes the check strict down to the sign of zero.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(merged.results.ReferenceValue),
                  std::bit_cast<std::uint64_t>(whole.results.ReferenceValue));
    }
}

INSTANTIATE_TEST_SUITE_P(Measures, PairBlockMode,
                         ::testing::Values(
                             // Two values per pair (pairwise deletion), planar and geographic.
                             BlockCase{"GregoriusGenotypes", SampleDataKind::Multilocus, 1, false},
                             BlockCase{"GregoriusGenotypesGeographic", SampleDataKind::Multilocus,
                                       1, true},
                             BlockCase{"Moran", SampleDataKind::Multilocus, 2, false},
                             // One value per pair.
                             BlockCase{"Nei", SampleDataKind::Allel, 2, false},
                             BlockCase{"NeiGeographic", SampleDataKind::Allel, 2, true},
                             BlockCase{"BlockDistance", SampleDataKind::Kontinuierlich, 1, true},
                             // The lower-row pair order.
                             BlockCase{"Tanimoto", SampleDataKind::RAPD, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// set applies the one setting the block mode must refuse, and message is the exact text the
// refusal must carry.
struct RefusedCase {
    const char* name;
    SampleDataKind kind;
    double option;
    void (*set)(Workspace&);
    const char* message;
};

class PairBlockRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PairBlockRefusal, NamesWhatTheModeCannotDo) {
    const RefusedCase& c = GetParam();
    // A smaller workspace is enough here, since the run is refused before any pair is computed.
    Workspace ws = MakeWorkspace({c.kind, 20, false, 5});
    ws.Options.AnalysisOption = c.option;
    c.set(ws);
    // The block mode is requested on one thread, so the only reason for refusal is the setting the
    // case applies.
    const RunOutcome outcome = RunMode(ws, true);
    EXPECT_EQ(outcome.status, RunStatus::Refused);
    EXPECT_EQ(outcome.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairBlockRefusal,
    ::testing::Values(
        RefusedCase{"Mantel", SampleDataKind::Multilocus, 1,
                    [](Workspace& ws) { ws.Settings.Inference.MantelTest = true; },
                    "The Mantel test is not available in the pair-block mode."},
        RefusedCase{"Jackknife", SampleDataKind::Multilocus, 1,
                    [](Workspace& ws) { ws.Settings.Inference.JackknifeOverLoci = true; },
                    "The jackknife over loci is not available in the pair-block mode."},
        RefusedCase{"Fst", SampleDataKind::Allel, 3, [](Workspace&) {},
                    "This analysis is not available in the pair-block mode: it needs every "
                    "pair value at once."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tolmara::testing
