/*
 * Times the settings step on generated multilocus data for each requested size, on planar and on
 * longitude/latitude positions, with one thread and with the given thread count. Best runs a step
 * `repeats` times and keeps the lowest wall time and the lowest CPU time separately.
 * RunSettingsStepTiming prints one Markdown row per step as soon as that step is timed. The base
 * workspace is built once per size and position kind, outside the timings, but the copy each step
 * makes of it or of its settings falls inside them.
 */
#include "SettingsStepTiming.h"

#include "BenchData.h"
#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/SettingsConfirmation.h"
#include "workspace/Workspace.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <sys/resource.h>

namespace tolmara::bench {

namespace {

// CPU seconds of the whole process so far, user plus system, from getrusage. Every thread counts
// toward it, so with several workers the CPU column can exceed the wall column.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Both fields start huge so that the first run's values win the std::min in Best.
struct Timing {
    double wall = 1e300;
    double cpu = 1e300;
};

// The best of `repeats` runs (the machine is shared: the least disturbed).
Timing Best(int repeats, const std::function<void()>& step) {
    Timing best;
    for (int r = 0; r < repeats; ++r) {
        // CPU time is read before the wall clock starts and again after it stops, so each CPU
        // interval encloses its wall interval.
        const double cpu = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        // The wall and CPU minima are taken independently, so the printed pair may come from two
        // different runs.
        best.wall = std::min(best.wall, wall.count());
        best.cpu = std::min(best.cpu, ProcessCpuSeconds() - cpu);
    }
    return best;
}

} // namespace

void RunSettingsStepTiming(std::FILE* out, const std::vector<int>& sizes, int threads,
                           int repeats) {
    std::fprintf(out, "| N | positions | step | threads | wall s | CPU s |\n");
    std::fprintf(out, "|---|---|---|---|---|---|\n");
    for (int samples : sizes) {
        for (bool geographic : {false, true}) {
            CaseShape shape;
            // Every size uses the same measure, so the rows differ only in N, position kind,
            // thread count and step.
            shape.measure = FindMeasure("multilocus/moran");
            shape.samples = samples;
            shape.geographic = geographic;
            Workspace base = MakeBenchWorkspace(shape);
            const DataSetFields& data = base.Data;
            // t takes the value 1 and then `threads`. When `threads` is 1, the break at the end of
            // the first pass keeps the single-thread rows from being printed twice.
            for (int t : {1, threads}) {
                const auto row = [&](const char* step, const Timing& timing) {
                    std::fprintf(out, "| %d | %s | %s | %s | %.3f | %.3f |\n", samples,
                                 geographic ? "lon/lat" : "X/Y", step, t == 1 ? "1" : "all",
                                 timing.wall, timing.cpu);
                    // Each row is flushed as soon as it is printed, so progress shows during long
                    // sizes.
                    std::fflush(out);
                };
                // What OK does with the width scheme: the range for the
                // default size, then limits and pair counts.
                row("range + width classes + counts", Best(repeats, [&] {
                        Workspace workspace = base;
                        workspace.Settings.ClassSize = DefaultClassSize(
                            DistanceRange(data.PosX, data.PosY, workspace.Settings.CoordKind, 0, t)
                                .high);
                        ConfirmGeneralSettings(workspace, t);
                    }));
                // Both equal-count steps set the same count scheme with upper boundaries. They
                // differ only in ResolveClassLayout's fourth argument, true in the second step, so
                // the difference between the two rows is the cost of the pair counts.
                row("equal-count classes", Best(repeats, [&] {
                        GeneralSettings settings = base.Settings;
                        settings.Scheme.Kind = ClassSchemeKind::Count;
                        settings.Scheme.Boundary = BoundaryRule::Upper;
                        ResolveClassLayout(data.PosX, data.PosY, settings, false, t);
                    }));
                row("equal-count classes + counts", Best(repeats, [&] {
                        GeneralSettings settings = base.Settings;
                        settings.Scheme.Kind = ClassSchemeKind::Count;
                        settings.Scheme.Boundary = BoundaryRule::Upper;
                        ResolveClassLayout(data.PosX, data.PosY, settings, true, t);
                    }));
                if (threads == 1)
                    break;
            }
        }
    }
}

} // namespace tolmara::bench
