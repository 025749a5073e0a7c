/*
 * Measures benchmark cases, each inside a child process started by RunInChild. The child builds a
 * generated Workspace, times runs and pushes wall and CPU seconds into one flat vector of doubles,
 * and the parent reads that vector back in the same order into a result struct. Hashes travel
 * through the vector as their 64 bits reinterpreted as a double, so the push order in the child
 * and the read order in the parent must stay in step. TimePhases times the pair-value, class-index
 * and permutation phases alone; TimedRun times one whole RunAnalysis with chosen inference options
 * and throws when it does not finish, which the child sends back as its error message.
 */
#include "BenchCases.h"

#include "ChildProcess.h"

#include "analyses/Analyses.h"
#include "analyses/RunDriver.h"
#include "base/WorkerPool.h"
#include "permutation/PermutationEngine.h"
#include "permutation/PositionPairClasses.h"
#include "spatial/DistanceClasses.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <sys/resource.h>

namespace tolmara::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed wall time from start to now, as a double in seconds.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds of the process (all threads) so far.
double ProcessCpuSeconds() {
    // RUSAGE_SELF sums every thread of the process, so with many workers the CPU seconds of a
    // phase can exceed its wall seconds.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        // tv_usec holds microseconds: 2 s and 500000 µs give 2.5.
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and CPU seconds of one phase.
struct Stopwatch {
    // Both clocks are read when the Stopwatch is built, so assigning a fresh Stopwatch() restarts
    // the wall and the CPU clock together.
    Clock::time_point wall = Clock::now();
    double cpu = ProcessCpuSeconds();
    // Pushes exactly two numbers, wall seconds then CPU seconds; every reader of the vector takes
    // them in that order.
    void Append(std::vector<double>& numbers) const {
        numbers.push_back(SecondsSince(wall));
        numbers.push_back(ProcessCpuSeconds() - cpu);
    }
};

// bit_cast keeps all 64 bits, so the hash comes back exactly after the trip through the vector and
// the pipe; the double itself is no meaningful number (it may be NaN) and is only ever turned back
// with NumberAsHash.
double HashAsNumber(std::uint64_t hash) {
    return std::bit_cast<double>(hash);
}
std::uint64_t NumberAsHash(double number) {
    return std::bit_cast<std::uint64_t>(number);
}

// The shape is taken by value, so the caller's shape keeps its own permutation count.
CaseShape WithPermutations(CaseShape shape, int permutations) {
    shape.permutations = permutations;
    return shape;
}

// The three phases of a run, each timed on its own: pair values, class
// index, and the permutations over them (without the run driver around).
// Everything is freed on return, before the whole run is timed.
void TimePhases(const Workspace& ws, int threads, std::vector<double>& numbers) {
    // Nothing ever sets this flag; it only satisfies the cancel parameter of the engine calls, so
    // each phase runs to the end.
    const std::atomic<bool> cancel{false};
    const std::size_t n = static_cast<std::size_t>(ws.Data.SampleCount);

    Stopwatch watch;
    // The measure's Order and HasSecondValue decide the layout of the pair values that the
    // permutation phase later reads.
    std::unique_ptr<PairMeasure> measure = MakeAnalysis(ws.Data, ws.Options);
    PairValues values;
    values.order = measure->Order();
    // The callback fills first, and second when the measure has one, for every pair (i, j) of the
    // n samples, spread over the given thread count.
    ComputePairValues(values, n, measure->HasSecondValue(), threads, cancel,
                      [&](std::size_t i, std::size_t j, double& first, double& second) {
                          measure->PairValue(i, j, first, second);
                      });
    // InspectPairValues runs inside the first phase, so its cost counts as part of the pair-value
    // time.
    measure->InspectPairValues(values);
    watch.Append(numbers);

    // Restarts both clocks after the first two numbers were pushed, so each phase's time covers
    // only its own work.
    watch = Stopwatch();
    // Class limits come from the class count and class size of the workspace settings, the same
    // settings the whole run uses.
    const ClassLimits limits = BuildClassLimits(int(ws.Settings.ClassCount), ws.Settings.ClassSize);
    const DistanceClassifier classifier(ws.Settings.CoordKind, limits.ClassLower,
                                        limits.ClassUpper);
    PositionPairClasses classes;
    classes.Build(ws.Data.PosX, ws.Data.PosY, classifier, threads, cancel);
    watch.Append(numbers);

    // firstSums has one row per permutation and ClassCount() + 1 columns; reduce copies the first
    // sums of permutation p into row p, the work a reduction would do without any statistics
    // around it.
    const int permutations = int(ws.Settings.PermutationCount);
    Table<double> firstSums(static_cast<std::size_t>(permutations),
                            static_cast<std::size_t>(classes.ClassCount()) + 1);
    PermutationRun run;
    run.seed = kPermutationSeed;
    run.permutations = permutations;
    run.threads = threads;
    run.reduce = [&](int p, const ClassSums& sums) {
        std::copy(sums.first.begin(), sums.first.end(), &firstSums(static_cast<std::size_t>(p), 0));
    };
    // Started after the table is allocated, so the permutation time excludes building the
    // reduction table.
    watch = Stopwatch();
    RunPermutations(classes, values, run, cancel);
    watch.Append(numbers);
}

// Works on a copy of the workspace, so the inference flags and bootstrap count set here never
// reach the caller's workspace; with the defaults it is a plain run. Appends two numbers, wall
// then CPU.
RunOutcome TimedRun(const Workspace& ws, int threads, std::vector<double>& numbers,
                    bool mantel = false, bool mantelLog = false, bool jackknife = false,
                    DirectionSettings directions = {}, int bootstraps = 0) {
    RunControl control;
    RunRequest request;
    request.seed = kPermutationSeed;
    request.threads = threads;
    Workspace run = ws;
    run.Settings.Inference.MantelTest = mantel;
    run.Settings.Inference.MantelLogDistance = mantelLog;
    run.Settings.Inference.JackknifeOverLoci = jackknife;
    run.Settings.Inference.Directions = directions;
    run.Options.Bootstraps = bootstraps;
    // Started after the copy and the settings, so only RunAnalysis itself is timed.
    const Stopwatch watch;
    RunOutcome outcome = RunAnalysis(run, request, control);
    watch.Append(numbers);
    // The exception leaves the child's work, and RunInChild turns it into the case's error instead
    // of numbers.
    if (outcome.status != RunStatus::Finished)
        throw std::runtime_error("run did not finish: " + outcome.message);
    return outcome;
}

} // namespace

// For each thread count the child pushes nine numbers (the worker count, three phases and the
// whole run, each wall then CPU), the two hashes only after the first count, and at the end the
// agreement flag and the memory estimate; threadCounts {1, 0} gives 9 + 2 + 9 + 2 = 22 numbers.
EngineCase MeasureEngine(const CaseShape& shape, int permutationsTimed,
                         const std::vector<int>& threadCounts) {
    const CaseShape timed = WithPermutations(shape, permutationsTimed);
    const ChildResult child = RunInChild([&] {
        const Workspace ws = MakeBenchWorkspace(timed);
        std::vector<double> numbers;
        std::uint64_t firstFull = 0;
        bool agree = true;
        for (std::size_t t = 0; t < threadCounts.size(); ++t) {
            const int threads = threadCounts[t];
            // WorkerCount resolves the asked count, so 0 (all cores) is recorded as the number of
            // workers actually used.
            numbers.push_back(WorkerCount(threads));
            TimePhases(ws, threads, numbers);
            const RunOutcome outcome = TimedRun(ws, threads, numbers);
            const Results& r = outcome.results;
            // The observed fingerprint covers the observed values, pairs per class and reference
            // value; the full one folds the permutation statistics into it.
            const std::uint64_t observed =
                ObservedFingerprint(r.Observed, r.PairsPerClass, r.ReferenceValue);
            const std::uint64_t full = FullFingerprint(observed, r.PermStats);
            if (t == 0) {
                firstFull = full;
                numbers.push_back(HashAsNumber(observed));
                numbers.push_back(HashAsNumber(full));
            }
            // Each thread count's full hash is compared with that of the first count, so any bit
            // of difference clears the flag.
            agree = agree && full == firstFull;
        }
        numbers.push_back(agree ? 1 : 0);
        // A fresh analysis is built only to learn whether the measure has a second value, which
        // the memory estimate needs.
        const bool twoValues = MakeAnalysis(ws.Data, ws.Options)->HasSecondValue();
        // EstimateRunBytes gives bytes; dividing by 1024 * 1024 turns them into MiB to sit beside
        // peakMiB.
        numbers.push_back(
            static_cast<double>(EstimateRunBytes(static_cast<std::uint64_t>(timed.samples),
                                                 int(ws.Settings.ClassCount), twoValues,
                                                 static_cast<std::uint64_t>(permutationsTimed))) /
            (1024.0 * 1024.0));
        return numbers;
    });
    EngineCase result;
    result.permutationsTimed = permutationsTimed;
    result.peakMiB = child.peakMiB;
    // On failure only peakMiB, permutationsTimed and the error are set, and timings stays empty.
    if (!child.ok) {
        result.error = child.error;
        return result;
    }
    const std::vector<double>& v = child.numbers;
    // Reads in exactly the order the child pushed; the hashes sit after the first thread count's
    // nine numbers.
    std::size_t at = 0;
    for (std::size_t t = 0; t < threadCounts.size(); ++t) {
        EngineTiming timing;
        timing.threads = static_cast<int>(v[at++]);
        timing.pairValuesSeconds = v[at++];
        timing.pairValuesCpu = v[at++];
        timing.classIndexSeconds = v[at++];
        timing.classIndexCpu = v[at++];
        timing.permutationSeconds = v[at++];
        timing.permutationCpu = v[at++];
        timing.runSeconds = v[at++];
        timing.runCpu = v[at++];
        if (t == 0) {
            result.observedHash = NumberAsHash(v[at++]);
            result.fullHash = NumberAsHash(v[at++]);
        }
        result.timings.push_back(timing);
    }
    result.threadsAgree = v[at++] == 1;
    result.estimateMiB = v[at++];
    result.ok = true;
    return result;
}

// The child returns six numbers at fixed positions, read back by index below.
LiteralCase MeasureLiteral(const CaseShape& shape, double fullRunCapSeconds, double sampleSeconds) {
    const ChildResult child = RunInChild([&] {
        const Workspace ws = MakeBenchWorkspace(shape);
        const LiteralTiming t =
            RunLiteralLoop(ws, kPermutationSeed, fullRunCapSeconds, sampleSeconds);
        return std::vector<double>{
            t.observedSeconds,      double(t.permutationsRun),    t.permutationSeconds,
            t.complete ? 1.0 : 0.0, HashAsNumber(t.observedHash), HashAsNumber(t.fullHash)};
    });
    LiteralCase result;
    result.peakMiB = child.peakMiB;
    if (!child.ok) {
        result.error = child.error;
        return result;
    }
    const std::vector<double>& v = child.numbers;
    result.timing.observedSeconds = v[0];
    // The permutation count went through a double, which holds any int exactly.
    result.timing.permutationsRun = static_cast<int>(v[1]);
    result.timing.permutationSeconds = v[2];
    // complete was sent as 1.0 or 0.0.
    result.timing.complete = v[3] == 1;
    result.timing.observedHash = NumberAsHash(v[4]);
    result.timing.fullHash = NumberAsHash(v[5]);
    result.ok = true;
    return result;
}

// Thread count 0 means all cores; each permutation count gets a new workspace from the same data
// seed, so only the permutation count differs between runs.
PermutationScaling MeasurePermutationScaling(const CaseShape& shape,
                                             const std::vector<int>& permutations) {
    const ChildResult child = RunInChild([&] {
        std::vector<double> numbers; // wall and CPU seconds per run
        for (int p : permutations) {
            const Workspace ws = MakeBenchWorkspace(WithPermutations(shape, p));
            TimedRun(ws, 0, numbers);
        }
        return numbers;
    });
    PermutationScaling result;
    result.permutations = permutations;
    if (!child.ok) {
        result.error = child.error;
        return result;
    }
    // Pairs of wall and CPU seconds; the i + 1 < size test drops a lone trailing number.
    for (std::size_t i = 0; i + 1 < child.numbers.size(); i += 2) {
        result.runSeconds.push_back(child.numbers[i]);
        result.runCpu.push_back(child.numbers[i + 1]);
    }
    result.ok = true;
    return result;
}

// Three runs give six numbers; the size check below guards the fixed-index reads.
MantelCost MeasureMantelCost(const CaseShape& shape) {
    const ChildResult child = RunInChild([&] {
        const Workspace ws = MakeBenchWorkspace(shape);
        std::vector<double> numbers; // wall and CPU seconds per run
        TimedRun(ws, 0, numbers);
        // The second run sets only MantelTest, the third only MantelLogDistance.
        TimedRun(ws, 0, numbers, true, false);
        TimedRun(ws, 0, numbers, false, true);
        return numbers;
    });
    MantelCost result;
    if (!child.ok || child.numbers.size() != 6) {
        // A child that succeeded but sent another count of numbers is reported as "unexpected
        // output".
        result.error = child.ok ? "unexpected output" : child.error;
        return result;
    }
    for (int i = 0; i < 3; ++i) {
        result.runSeconds[i] = child.numbers[2 * i];
        result.runCpu[i] = child.numbers[2 * i + 1];
    }
    result.ok = true;
    return result;
}

DirectionsCost MeasureDirectionsCost(const CaseShape& shape) {
    const ChildResult child = RunInChild([&] {
        const Workspace ws = MakeBenchWorkspace(shape);
        std::vector<double> numbers; // wall and CPU seconds per run
        TimedRun(ws, 0, numbers);
        // Runs two and three keep the other inference options off and ask for 4 direction sectors
        // and 4 bearing weights.
        TimedRun(ws, 0, numbers, false, false, false, {DirectionMode::Sectors, 4, false});
        TimedRun(ws, 0, numbers, false, false, false, {DirectionMode::Weights, 4, false});
        return numbers;
    });
    DirectionsCost result;
    if (!child.ok || child.numbers.size() != 6) {
        result.error = child.ok ? "unexpected output" : child.error;
        return result;
    }
    for (int i = 0; i < 3; ++i) {
        result.runSeconds[i] = child.numbers[2 * i];
        result.runCpu[i] = child.numbers[2 * i + 1];
    }
    result.ok = true;
    return result;
}

// Repeat count shared by the jackknife and the bootstrap measurements.
constexpr int kJackknifeRepeats = 3;

JackknifeCost MeasureJackknifeCost(const CaseShape& shape) {
    const ChildResult child = RunInChild([&] {
        // Zero permutations makes MakeBenchWorkspace set NoPermutation, giving the baseline the
        // other two runs are compared with.
        const Workspace plain = MakeBenchWorkspace(WithPermutations(shape, 0));
        const Workspace permuted = MakeBenchWorkspace(shape);
        // Each run three times, interleaved, keeping the fastest: the
        // difference of two runs is small beside what other programs on the
        // cores add to one.
        std::vector<double> best(6, std::numeric_limits<double>::infinity());
        for (int repeat = 0; repeat < kJackknifeRepeats; ++repeat) {
            std::vector<double> numbers; // wall and CPU seconds per run
            TimedRun(plain, 0, numbers);
            TimedRun(plain, 0, numbers, false, false, true);
            TimedRun(permuted, 0, numbers);
            // Takes the minimum of each of the six positions on its own, so a run's wall and CPU
            // minima may come from different repeats.
            for (std::size_t k = 0; k < best.size(); ++k)
                best[k] = std::min(best[k], numbers[k]);
        }
        return best;
    });
    JackknifeCost result;
    if (!child.ok || child.numbers.size() != 6) {
        result.error = child.ok ? "unexpected output" : child.error;
        return result;
    }
    // Taken from the shape, not the child, for PermutationsWorth to divide the permuted cost by.
    result.permutations = shape.permutations;
    result.plainSeconds = child.numbers[0];
    result.plainCpu = child.numbers[1];
    result.jackknifeSeconds = child.numbers[2];
    result.jackknifeCpu = child.numbers[3];
    result.permutedSeconds = child.numbers[4];
    result.permutedCpu = child.numbers[5];
    result.ok = true;
    return result;
}

// Same scheme as the jackknife measurement, with the second run asking for the given number of
// bootstrap resamples.
BootstrapCost MeasureBootstrapCost(const CaseShape& shape, int resamples) {
    const ChildResult child = RunInChild([&] {
        const Workspace plain = MakeBenchWorkspace(WithPermutations(shape, 0));
        const Workspace permuted = MakeBenchWorkspace(shape);
        std::vector<double> best(6, std::numeric_limits<double>::infinity());
        for (int repeat = 0; repeat < kJackknifeRepeats; ++repeat) {
            std::vector<double> numbers; // wall and CPU seconds per run
            TimedRun(plain, 0, numbers);
            TimedRun(plain, 0, numbers, false, false, false, {}, resamples);
            TimedRun(permuted, 0, numbers);
            for (std::size_t k = 0; k < best.size(); ++k)
                best[k] = std::min(best[k], numbers[k]);
        }
        return best;
    });
    BootstrapCost result;
    if (!child.ok || child.numbers.size() != 6) {
        result.error = child.ok ? "unexpected output" : child.error;
        return result;
    }
    result.permutations = shape.permutations;
    result.resamples = resamples;
    result.plainSeconds = child.numbers[0];
    result.plainCpu = child.numbers[1];
    result.bootstrapSeconds = child.numbers[2];
    result.bootstrapCpu = child.numbers[3];
    result.permutedSeconds = child.numbers[4];
    result.permutedCpu = child.numbers[5];
    result.ok = true;
    return result;
}

} // namespace tolmara::bench
