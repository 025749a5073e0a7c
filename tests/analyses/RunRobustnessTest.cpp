// Runs at the edges: a data set too large for the machine's memory is
// refused before anything is allocated, and a run cancelled at any moment
// leaves the Workspace as it was, apart from RunCompleted.

#include "TestData.h"

#include "analyses/RunDriver.h"
#include "input/WorkspaceDifferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tolmara::testing {
namespace {

using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Three million samples with one trait: 72 MB of data, while the pair
// values and the class of every position pair would take about 41,000 GiB.
// A pass over the 4.5e12 pairs before the refusal would run for hours and
// meet the test's time-out.
TEST(RunMemory, HugeDataSetIsRefusedBeforeAnythingIsAllocated) {
    constexpr int kSamples = 3'000'000;
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 12, false, 5});
    ws.Data.SampleCount = kSamples;
    ws.Data.PosX.assign(kSamples, 0.0);
    ws.Data.PosY.assign(kSamples, 0.0);
    ws.Data.TraitValues = Table<double>(kSamples, ws.Data.TraitValues.cols, 0.0);
    const Workspace before = ws;

    RunControl control;
    RunRequest request;
    request.seed = 1;
    RunOutcome outcome = RunAnalysis(ws, request, control);
    EXPECT_EQ(outcome.status, RunStatus::Refused);
    EXPECT_THAT(outcome.message, StartsWith("This run needs about "));
    EXPECT_THAT(outcome.message, HasSubstr(" GiB of memory for 3000000 samples, but only "));
    EXPECT_THAT(outcome.message,
                HasSubstr(" GiB are available. Use fewer samples, or close other programs."));
    ApplyRunOutcome(ws, std::move(outcome));
    EXPECT_THAT(test::DifferingFields(before, ws), ::testing::IsEmpty());
}

// The largest data sets that fit in 24 GiB, as the reliability notes state
// them: 10 classes and 1000 permutations, one or two values per pair.
TEST(RunMemory, LargestSampleCountsFor24GiB) {
    constexpr std::uint64_t k24GiB = std::uint64_t{24} << 30;
    const auto largestFitting = [&](bool twoValues) {
        std::uint64_t fits = 2;
        std::uint64_t tooMany = 1'000'000;
        while (tooMany - fits > 1) {
            const std::uint64_t middle = (fits + tooMany) / 2;
            (EstimateRunBytes(middle, 10, twoValues, 1000) <= k24GiB ? fits : tooMany) = middle;
        }
        return fits;
    };
    EXPECT_EQ(largestFitting(false), 71'791u);
    EXPECT_EQ(largestFitting(true), 53'510u);
}

// A Workspace with the results of a finished run, on a data set large
// enough that every stage of the next run takes a noticeable time.
Workspace WorkspaceWithResults() {
    Workspace ws = MakeWorkspace({SampleDataKind::Kontinuierlich, 1500, true, 11});
    ws.Settings.PermutationCount = 20;
    RunControl control;
    RunRequest request;
    request.seed = 3;
    request.threads = 2;
    RunOutcome outcome = RunAnalysis(ws, request, control);
    EXPECT_EQ(outcome.status, RunStatus::Finished);
    ApplyRunOutcome(ws, std::move(outcome));
    ws.Settings.PermutationCount = 400;
    return ws;
}

// What a cancelled run may change: RunCompleted drops to 0, and nothing
// else; the earlier results stay.
void ExpectOnlyRunCompletedCleared(const Workspace& before, const Workspace& after) {
    EXPECT_THAT(test::DifferingFields(before, after), ::testing::ElementsAre("RunCompleted"));
    EXPECT_EQ(after.Flags.RunCompleted, 0);
    EXPECT_EQ(after.Flags.ResultsReady, 1);
}

// Cancel from another thread at moments spread over a whole run: during the
// pair values, the class of every position pair, the observed pass and the
// permutations. Each cancelled run ends and leaves the Workspace consistent
// (a run that ignored the request would meet the test's time-out). The
// moments come from the time of one whole run, which a loaded machine
// stretches or shrinks from one run to the next, so a late request may meet
// a run that has just finished; the request at once and the one held
// during the permutations below do not depend on the clock.
TEST(RunCancel, AtAnyMomentFromAnotherThread) {
    const Workspace ws = WorkspaceWithResults();
    std::atomic<int> progressCalls{0};
    RunRequest request;
    request.seed = 7;
    request.threads = 2;
    request.progress = [&](int, int) { ++progressCalls; };

    RunControl uncancelled;
    const auto start = Clock::now();
    ASSERT_EQ(RunAnalysis(ws, request, uncancelled).status, RunStatus::Finished);
    const auto wholeRun = Clock::now() - start;

    for (const double share : {0.0, 0.01, 0.03, 0.06, 0.1, 0.2, 0.35, 0.5, 0.7, 0.9}) {
        SCOPED_TRACE("cancelled after " + std::to_string(share) + " of a run");
        RunControl control;
        progressCalls = 0;
        auto run =
            std::async(std::launch::async, [&] { return RunAnalysis(ws, request, control); });
        std::this_thread::sleep_for(wholeRun * share);
        const bool permuting = progressCalls > 0;
        control.CancelRequested = true;
        RunOutcome outcome = run.get();

        Workspace after = ws;
        const RunStatus status = outcome.status;
        ApplyRunOutcome(after, std::move(outcome));
        if (share == 0.0) {
            EXPECT_FALSE(permuting);
            EXPECT_EQ(status, RunStatus::Cancelled);
        }
        if (status == RunStatus::Cancelled) {
            ExpectOnlyRunCompletedCleared(ws, after);
        } else {
            EXPECT_EQ(status, RunStatus::Finished);
        }
    }

    // During the permutations: the first progress call holds its worker
    // until this thread has asked to cancel, so the run cannot end first.
    RunControl control;
    std::atomic<bool> permuting{false};
    RunRequest holding = request;
    holding.progress = [&](int, int) {
        permuting = true;
        while (!control.CancelRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto run = std::async(std::launch::async, [&] { return RunAnalysis(ws, holding, control); });
    while (!permuting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    control.CancelRequested = true;
    RunOutcome outcome = run.get();
    ASSERT_EQ(outcome.status, RunStatus::Cancelled);
    Workspace after = ws;
    ApplyRunOutcome(after, std::move(outcome));
    ExpectOnlyRunCompletedCleared(ws, after);
}

// Cancel from the progress callback at each of its calls, the last one
// included: the run stops without results every time.
TEST(RunCancel, FromTheProgressCallbackAtEveryCall) {
    Workspace ws = MakeWorkspace({SampleDataKind::RAPD, 40, false, 9});
    ws.Options.AnalysisOption = 1;
    ws.Flags.ResultsReady = 1;
    ws.Flags.RunCompleted = 1;
    RunRequest request;
    request.seed = 5;
    request.threads = 2;
    int calls = 0;
    request.progress = [&](int, int) { ++calls; };
    RunControl uncancelled;
    ASSERT_EQ(RunAnalysis(ws, request, uncancelled).status, RunStatus::Finished);
    const int callsInARun = calls;
    ASSERT_GE(callsInARun, 2);

    for (int stopAt = 1; stopAt <= callsInARun; ++stopAt) {
        SCOPED_TRACE("cancelled at progress call " + std::to_string(stopAt));
        RunControl control;
        calls = 0;
        request.progress = [&](int, int) {
            if (++calls == stopAt)
                control.CancelRequested = true;
        };
        RunOutcome outcome = RunAnalysis(ws, request, control);
        EXPECT_EQ(outcome.status, RunStatus::Cancelled);
        Workspace after = ws;
        ApplyRunOutcome(after, std::move(outcome));
        ExpectOnlyRunCompletedCleared(ws, after);
    }
}

} // namespace
} // namespace tolmara::testing
