/*
 * Times the engine's permutation phase on its own and prints the cost of each repeat, the best
 * costs and bit fingerprints of the results. RunKernelTiming builds a bench workspace and computes
 * the pair values on one thread several times. It then builds the position-pair class index and
 * hands a permutation pass to TimeRepeatedly. TimeRepeatedly reruns the pass and keeps the lowest
 * wall and CPU cost per pair x permutation. When asked, the same pair values and classifier then
 * feed TimePairBlocks, whose CPU figure is set against the class-index engine's best. Every run
 * uses kPermutationSeed and a cancel flag that stays false.
 */
#include "KernelTiming.h"

#include "BenchCases.h"

#include "analyses/Analyses.h"
#include "base/WorkerPool.h"
#include "permutation/PairBlockEngine.h"
#include "permutation/PermutationEngine.h"
#include "permutation/PositionPairClasses.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <sys/resource.h>

namespace tolmara::bench {

namespace {

// CPU seconds of the process so far: unlike wall time, not inflated when
// other programs share the cores.
double ProcessCpuSeconds() {
    // getrusage gives user and system time separately, and both are summed. With RUSAGE_SELF they
    // cover every thread of the process, so a multi-threaded pass reports the CPU work of all its
    // workers together.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Hashes the raw bytes of the doubles, xoring then multiplying at each byte. Equal vectors
// therefore mean equal bits in the same order, so 0.0 and -0.0, or two different NaN payloads,
// hash differently.
std::uint64_t Fingerprint(const std::vector<double>& numbers) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(numbers.data());
    for (std::size_t b = 0; b < numbers.size() * sizeof(double); ++b)
        hash = (hash ^ bytes[b]) * 0x100000001b3ULL;
    return hash;
}

// The best of `repeats` passes, in ns per pair x permutation and core: by
// wall time x workers (each figure printed as it comes) and by CPU time.
struct PassTiming {
    double wallNs;
    double cpuNs;
};
// Each figure's minimum over the repeats is taken separately, so the best wall and best CPU values
// may come from different passes. With repeats at 0, both stay at the largest double.
PassTiming TimeRepeatedly(std::FILE* out, const CaseShape& shape, int workers, int repeats,
                          const std::function<void()>& pass) {
    using Clock = std::chrono::steady_clock;
    const double work = PairsOf(shape.samples) * shape.permutations;
    PassTiming best{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuSeconds();
        pass();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Wall seconds are multiplied by the worker count to give core time. A 2 s pass on 4
        // workers over 1e9 pair-permutations gives 2 x 4 x 1e9 / 1e9 = 8 ns. The CPU figure below
        // needs no such factor, because process CPU time already sums the threads.
        const double ns = seconds * workers * 1e9 / work;
        best.wallNs = std::min(best.wallNs, ns);
        best.cpuNs = std::min(best.cpuNs, (ProcessCpuSeconds() - cpuStart) * 1e9 / work);
        std::fprintf(out, " %.3f", ns);
        std::fflush(out);
    }
    return best;
}

// The pair-block engine over the same pair values, cut into its blocks.
void TimePairBlocks(std::FILE* out, const CaseShape& shape, const Workspace& ws,
                    const DistanceClassifier& classifier, const PairValues& values, int threads,
                    int repeats, double indexCpuNs) {
    const std::atomic<bool> cancel{false};
    const std::size_t n = static_cast<std::size_t>(shape.samples);
    const PairDistances distances(ws.Data.PosX, ws.Data.PosY, ws.Settings.CoordKind);
    const OnTheFlyClasses classes(distances, classifier);
    std::vector<HeldBlock> blocks;
    // Each block gets its own copy of its slice of the pair values, starting at firstPair and
    // pairCount long, with the same order. The second values are sliced the same way only when the
    // measure has them, and index counts blocks from 0 in split order.
    for (const PairBlock& rows : SplitPairBlocks(values.order, n)) {
        HeldBlock block;
        block.index = blocks.size();
        block.rows = rows;
        block.values.order = values.order;
        const auto begin = values.first.begin() + static_cast<std::ptrdiff_t>(rows.firstPair);
        block.values.first.assign(begin, begin + static_cast<std::ptrdiff_t>(rows.pairCount));
        if (values.HasSecond()) {
            const auto second = values.second.begin() + static_cast<std::ptrdiff_t>(rows.firstPair);
            block.values.second.assign(second,
                                       second + static_cast<std::ptrdiff_t>(rows.pairCount));
        }
        blocks.push_back(std::move(block));
    }
    std::vector<double> firstTotals(static_cast<std::size_t>(shape.permutations), 0.0);
    BlockPermutationRun run;
    run.seed = kPermutationSeed;
    run.permutations = shape.permutations;
    run.threads = threads;
    // For each permutation, the reduce adds the last entry of each block's first sums into
    // firstTotals. Because p indexes that vector directly, it must stay below shape.permutations.
    run.reduce = [&](int p, std::size_t, const ClassSums& s) {
        firstTotals[static_cast<std::size_t>(p)] += s.first.back();
    };
    const int workers = WorkerCount(threads);
    std::fprintf(out, "%s, N = %d, P = %d, %d thread(s), pair-block engine (%zu blocks):",
                 shape.measure->name.c_str(), shape.samples, shape.permutations, workers,
                 blocks.size());
    const auto [best, bestCpu] = TimeRepeatedly(
        out, shape, workers, repeats, [&] { RunBlockPermutations(classes, blocks, run, cancel); });
    // The last ratio compares CPU costs: 3.0 ns here against 2.0 ns for the class-index engine
    // prints 1.50 times.
    std::fprintf(out,
                 " ns per pair x permutation and core (wall x threads); best %.3f, by CPU time "
                 "%.3f: %.2f times the class-index engine\n",
                 best, bestCpu, bestCpu / indexCpuNs);
}

} // namespace

void RunKernelTiming(std::FILE* out, const CaseShape& shape, int threads, int repeats,
                     bool pairBlocks) {
    const Workspace ws = MakeBenchWorkspace(shape);
    // Nothing sets this flag, so neither the pair computation nor the permutation runs stop early.
    const std::atomic<bool> cancel{false};
    const std::size_t n = static_cast<std::size_t>(shape.samples);
    std::unique_ptr<PairMeasure> measure = MakeAnalysis(ws.Data, ws.Options);
    PairValues values;
    values.order = measure->Order();
    // The pair values too are computed --repeats times on one thread: their
    // cost per pair and their fingerprint show a change of the pair rules.
    double bestPairCpu = std::numeric_limits<double>::max();
    // Only the CPU time of the fastest repeat is kept. The fingerprint printed below is taken
    // after the last repeat.
    for (int r = 0; r < repeats; ++r) {
        const double cpuStart = ProcessCpuSeconds();
        ComputePairValues(values, n, measure->HasSecondValue(), 1, cancel,
                          [&](std::size_t i, std::size_t j, double& first, double& second) {
                              measure->PairValue(i, j, first, second);
                          });
        bestPairCpu = std::min(bestPairCpu, ProcessCpuSeconds() - cpuStart);
    }
    // Both value vectors are mixed into the fingerprint. The hash of second is multiplied by 31,
    // wrapping at 64 bits, before the xor, so first and second do not enter symmetrically.
    std::fprintf(out,
                 "%s, N = %d: pair values on 1 thread, best of %d by CPU time: %.1f ns per pair; "
                 "fingerprint %016llx\n",
                 shape.measure->name.c_str(), shape.samples, repeats,
                 bestPairCpu * 1e9 / PairsOf(shape.samples),
                 static_cast<unsigned long long>(Fingerprint(values.first) ^
                                                 (Fingerprint(values.second) * 31)));
    measure->InspectPairValues(values);
    const ClassLimits limits = BuildClassLimits(int(ws.Settings.ClassCount), ws.Settings.ClassSize);
    const DistanceClassifier classifier(ws.Settings.CoordKind, limits.ClassLower,
                                        limits.ClassUpper);
    PositionPairClasses classes;
    classes.Build(ws.Data.PosX, ws.Data.PosY, classifier, threads, cancel);

    // There is one slot per class plus one more. Each permutation row holds the first sums in
    // columns 0 to slots-1 and the second sums from column slots on, with zeros wherever a sum
    // vector is shorter.
    const std::size_t slots = static_cast<std::size_t>(classes.ClassCount()) + 1;
    Table<double> sums(static_cast<std::size_t>(shape.permutations), 2 * slots, 0.0);
    PermutationRun run;
    run.seed = kPermutationSeed;
    run.permutations = shape.permutations;
    run.threads = threads;
    run.reduce = [&](int p, const ClassSums& s) {
        std::copy(s.first.begin(), s.first.end(), &sums(p, 0));
        std::copy(s.second.begin(), s.second.end(), &sums(p, slots));
    };
    const int workers = WorkerCount(threads);
    std::fprintf(out, "%s, N = %d, P = %d, %d thread(s), %s:", shape.measure->name.c_str(),
                 shape.samples, shape.permutations, workers,
                 classes.Narrow() ? "8-bit index" : "16-bit index");
    const auto [best, bestCpu] = TimeRepeatedly(
        out, shape, workers, repeats, [&] { RunPermutations(classes, values, run, cancel); });
    // The hash is taken after the last repeat, over every permutation's row in table order. Each
    // repeat writes into the same rows it reduces.
    const std::uint64_t hash = Fingerprint(sums.cells);
    std::fprintf(
        out,
        " ns per pair x permutation and core (wall x threads); best %.3f, by CPU time %.3f; "
        "sums fingerprint %016llx\n",
        best, bestCpu, static_cast<unsigned long long>(hash));
    // bestCpu goes on as the class-index engine's CPU ns, the divisor of the pair-block engine's
    // ratio.
    if (pairBlocks)
        TimePairBlocks(out, shape, ws, classifier, values, threads, repeats, bestCpu);
}

} // namespace tolmara::bench
