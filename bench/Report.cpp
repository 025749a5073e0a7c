/*
 * Turns timing results into Markdown tables and one-line summaries for the benchmark report. Most
 * tables take the engine's first timing as the one-thread run and its last as the all-core run.
 * They scale a partly timed permutation phase up to kPermutations and give costs per pair x
 * permutation and core, both from CPU time and from wall time x threads. Each printer writes its
 * heading, skips or marks failed cases, and ends with a blank line. PrintMemoryLimit runs no case
 * and searches the run driver's memory estimate instead.
 */
#include "Report.h"

#include "analyses/RunDriver.h"

#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace tolmara::bench {

namespace {

const char* RuleName(bool geographic) {
    return geographic ? "great-circle" : "planar";
}

const char* BasisName(LiteralBasis basis) {
    switch (basis) {
    case LiteralBasis::Complete:
        return "ran in full";
    case LiteralBasis::Sampled:
        return "sampled";
    case LiteralBasis::Extrapolated:
        return "N^2 scaled";
    case LiteralBasis::None:
        break;
    }
    return "-";
}

// Checks are tried in a fixed order, and engine failure or thread disagreement wins over any
// literal comparison. Without a literal run, only thread agreement is reported. A full comparison
// needs a complete literal run and an engine that timed all kPermutations; otherwise only the
// observed hashes are compared.
std::string Check(const CaseRow& row) {
    if (!row.engine.ok)
        return "engine failed";
    if (!row.engine.threadsAgree)
        return "THREADS DIFFER";
    if (!row.literal.ok)
        return "threads agree";
    const LiteralTiming& t = row.literal.timing;
    if (t.complete && row.engine.permutationsTimed == kPermutations) {
        return t.fullHash == row.engine.fullHash ? "bit-exact" : "MISMATCH";
    }
    return t.observedHash == row.engine.observedHash ? "observed bit-exact" : "MISMATCH";
}

// Formats one double with a printf pattern into a 64-byte buffer, and snprintf truncates any
// longer text.
std::string Format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Seconds with three significant digits, at most.
std::string Seconds(double s) {
    if (s >= 1000)
        return Format("%.0f", s);
    if (s >= 100)
        return Format("%.0f", s);
    if (s >= 10)
        return Format("%.1f", s);
    if (s >= 1)
        return Format("%.2f", s);
    // Below one second three decimals are kept, so 0.01234 prints as 0.012.
    return Format("%.3f", s);
}

std::string ThreadsLabel(int threads) {
    return threads == 1 ? "1 thread" : std::to_string(threads) + " threads";
}

// Timings are read as one-thread first and all-core last. With a single entry both choices give
// the same timing, and with none the caller gets null.
const EngineTiming* TimingWith(const EngineCase& engine, bool all) {
    if (engine.timings.empty())
        return nullptr;
    return all ? &engine.timings.back() : &engine.timings.front();
}

std::string MeasureLabel(const CaseRow& row) {
    return std::string(row.measure->name) + (row.geographic ? " (great-circle)" : "");
}

} // namespace

// Only the permutation phase is scaled. A 10 s run with 8 s of permutations, 100 of them timed
// where kPermutations is 1000, gives 10 - 8 + 8 x 1000 / 100 = 82 s.
double EngineSecondsForAll(const EngineCase& engine, const EngineTiming& timing) {
    const double permutation = timing.permutationSeconds;
    return timing.runSeconds - permutation + permutation * kPermutations / engine.permutationsTimed;
}

// This is wall time of the permutation phase times the thread count, per pair and timed
// permutation. It grows when other programs take cores, unlike the CPU figure.
double EngineNsPerPairPermutation(const EngineCase& engine, const EngineTiming& timing,
                                  int samples) {
    return timing.permutationSeconds * timing.threads * 1e9 /
           (PairsOf(samples) * engine.permutationsTimed);
}

// Uses the same scaling as EngineSecondsForAll, on the CPU time of all threads instead of wall
// time.
double EngineCpuSecondsForAll(const EngineCase& engine, const EngineTiming& timing) {
    const double permutation = timing.permutationCpu;
    return timing.runCpu - permutation + permutation * kPermutations / engine.permutationsTimed;
}

// Process CPU time already sums the threads, so unlike the wall figure it is not multiplied by
// timing.threads.
double EngineCpuNsPerPairPermutation(const EngineCase& engine, const EngineTiming& timing,
                                     int samples) {
    return timing.permutationCpu * 1e9 / (PairsOf(samples) * engine.permutationsTimed);
}

// Reads the first three fields of /proc/loadavg, the 1-, 5- and 15-minute averages. It returns
// unknown when they cannot be read.
std::string LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    if (!(loadavg >> one >> five >> fifteen))
        return "unknown";
    return Format("%.2f", one) + " " + Format("%.2f", five) + " " + Format("%.2f", fifteen);
}

void PrintMachine(std::FILE* out) {
    std::string model = "unknown";
    std::ifstream cpuinfo("/proc/cpuinfo");
    // The first line beginning with model name gives the processor, keeping the text after the
    // colon and one space.
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    double memoryGiB = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kib = 0;
    // Only the first entry of /proc/meminfo is read, its number taken as KiB and converted to GiB.
    // Without the file, memory prints as 0.0.
    if (meminfo >> key >> kib)
        memoryGiB = kib / (1024.0 * 1024.0);
    // __VERSION__ is the compiler's version string macro, and NDEBUG decides whether the line
    // flags a debug build.
    std::fprintf(
        out,
        "Machine: %s, %u cores, %.1f GiB memory; compiler %s%s; load average at the start %s\n\n",
        model.c_str(), std::thread::hardware_concurrency(), memoryGiB, __VERSION__,
#ifdef NDEBUG
        ", optimised build"
#else
        ", DEBUG BUILD (timings not representative)"
#endif
        ,
        LoadAverage().c_str());
}

void PrintCaseTable(std::FILE* out, const std::vector<CaseRow>& rows) {
    if (rows.empty())
        return;
    std::fprintf(out,
                 "### Engine against the literal loop (%d loci, %d classes, %d permutations)\n\n",
                 kLoci, kClasses, kPermutations);
    std::fprintf(out,
                 "Engine times are whole runs (RunAnalysis) for %d permutations; where fewer were "
                 "timed (column P timed) the permutation phase is scaled by P. ns = the "
                 "permutation phase per (pair x permutation) and core, from the CPU time of all "
                 "threads; by wall = wall time x threads, the same on an idle machine and larger "
                 "when other programs took the cores. Speed-up = literal loop (one thread) / "
                 "engine on all cores, and in brackets / engine on 1 thread.\n\n",
                 kPermutations);
    std::fprintf(out, "| measure | N | P timed | engine 1 thread (s) | engine all cores (s) | ns "
                      "1 thread | ns all cores | ns all cores by wall | literal loop (s) | "
                      "literal basis | speed-up | peak MiB | estimate MiB | check |\n");
    std::fprintf(out, "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---|\n");
    for (const CaseRow& row : rows) {
        const EngineTiming* one = TimingWith(row.engine, false);
        const EngineTiming* all = TimingWith(row.engine, true);
        // A failed engine, or a missing one-thread or all-core timing, gets a short row carrying
        // the error instead of numbers.
        if (!row.engine.ok || !one || !all) {
            std::fprintf(out, "| %s | %d | | engine failed: %s |\n", MeasureLabel(row).c_str(),
                         row.samples, row.engine.error.c_str());
            continue;
        }
        const double engineOne = EngineSecondsForAll(row.engine, *one);
        const double engineAll = EngineSecondsForAll(row.engine, *all);
        const bool hasLiteral = row.basis != LiteralBasis::None;
        // Speed-up divides the literal loop's time by the engine's whole-run time. A 500 s literal
        // loop against 2 s on all cores and 20 s on one thread prints 250x (25x).
        const std::string speedUp = hasLiteral
                                        ? Format("%.0fx", row.literalSeconds / engineAll) +
                                              Format(" (%.0fx)", row.literalSeconds / engineOne)
                                        : "-";
        std::fprintf(
            out,
            "| %s | %d | %d | %s | %s | %.2f | %.2f | %.2f | %s | %s | %s | %.0f | %.0f | %s |\n",
            MeasureLabel(row).c_str(), row.samples, row.engine.permutationsTimed,
            Seconds(engineOne).c_str(), Seconds(engineAll).c_str(),
            EngineCpuNsPerPairPermutation(row.engine, *one, row.samples),
            EngineCpuNsPerPairPermutation(row.engine, *all, row.samples),
            EngineNsPerPairPermutation(row.engine, *all, row.samples),
            hasLiteral ? Seconds(row.literalSeconds).c_str() : "-", BasisName(row.basis),
            speedUp.c_str(), row.engine.peakMiB, row.engine.estimateMiB, Check(row).c_str());
    }
    std::fprintf(out, "\n");
}

void PrintPhaseTable(std::FILE* out, const std::vector<CaseRow>& rows) {
    if (rows.empty())
        return;
    std::fprintf(out, "### Phases of the engine's run (seconds; 1 thread / all cores)\n\n");
    std::fprintf(
        out,
        "| measure | N | pair values | class index | permutations (%d) | pair values share "
        "(all cores) |\n",
        kPermutations);
    std::fprintf(out, "|---|---:|---:|---:|---:|---:|\n");
    for (const CaseRow& row : rows) {
        const EngineTiming* one = TimingWith(row.engine, false);
        const EngineTiming* all = TimingWith(row.engine, true);
        if (!row.engine.ok || !one || !all)
            continue;
        // Only the permutation phase is scaled up to kPermutations. Pair values and the class
        // index are built once per run and print as measured.
        const double scale = double(kPermutations) / row.engine.permutationsTimed;
        // The last column is pair-value time over the scaled all-core whole run, so 3 s of a 60 s
        // run prints 5 %.
        std::fprintf(
            out, "| %s | %d | %s / %s | %s / %s | %s / %s | %.0f %% |\n", MeasureLabel(row).c_str(),
            row.samples, Seconds(one->pairValuesSeconds).c_str(),
            Seconds(all->pairValuesSeconds).c_str(), Seconds(one->classIndexSeconds).c_str(),
            Seconds(all->classIndexSeconds).c_str(),
            Seconds(one->permutationSeconds * scale).c_str(),
            Seconds(all->permutationSeconds * scale).c_str(),
            100 * all->pairValuesSeconds / EngineSecondsForAll(row.engine, *all));
    }
    std::fprintf(out, "\n");
}

void PrintSizeScaling(std::FILE* out, const std::vector<CaseRow>& rows) {
    std::set<int> sizes;
    std::vector<std::string> labels;
    std::map<std::string, std::map<int, const CaseRow*>> table;
    // Sizes go into a std::set, so columns run in ascending N. Labels keep the order in which each
    // measure first appears, and a repeated label and N keeps the later row.
    for (const CaseRow& row : rows) {
        if (!row.engine.ok)
            continue;
        sizes.insert(row.samples);
        const std::string label = MeasureLabel(row);
        if (!table.count(label))
            labels.push_back(label);
        table[label][row.samples] = &row;
    }
    // With a single size there is nothing to compare, so the whole table is left out.
    if (sizes.size() < 2)
        return;
    std::fprintf(out,
                 "### Scaling with N (whole run for %d permutations, CPU time of all threads)\n\n",
                 kPermutations);
    std::fprintf(out, "CPU seconds of the all-core run (the work done, whatever else ran on the "
                      "cores), and in brackets the growth over the previous N; N^2 grows by");
    int previous = 0;
    // The heading lists the N^2 growth between neighbouring sizes as the ratio of their pair
    // counts. This is the yardstick for the bracketed growth in each row.
    for (int n : sizes) {
        if (previous)
            std::fprintf(out, " %.2f", PairsOf(n) / PairsOf(previous));
        previous = n;
    }
    std::fprintf(out, ".\n\n| measure |");
    for (int n : sizes)
        std::fprintf(out, " N = %d |", n);
    std::fprintf(out, "\n|---|");
    for (std::size_t s = 0; s < sizes.size(); ++s)
        std::fprintf(out, "---:|");
    std::fprintf(out, "\n");
    for (const std::string& label : labels) {
        std::fprintf(out, "| %s |", label.c_str());
        double before = 0;
        for (int n : sizes) {
            const auto found = table[label].find(n);
            // A size missing for a measure prints a dash and resets before. The next present size
            // then shows no growth figure instead of a ratio across the gap.
            if (found == table[label].end()) {
                std::fprintf(out, " - |");
                before = 0;
                continue;
            }
            const double seconds = EngineCpuSecondsForAll(found->second->engine,
                                                          *TimingWith(found->second->engine, true));
            if (before > 0) {
                std::fprintf(out, " %s (%.2f) |", Seconds(seconds).c_str(), seconds / before);
            } else {
                std::fprintf(out, " %s |", Seconds(seconds).c_str());
            }
            before = seconds;
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "\n");
}

void PrintMantelCost(std::FILE* out, const MantelCost& cost, const CaseShape& shape) {
    std::fprintf(
        out, "### Mantel test (%s, N = %d, %d permutations, %s, all cores, whole runs)\n\n",
        shape.measure->name.c_str(), shape.samples, shape.permutations, RuleName(shape.geographic));
    if (!cost.ok) {
        std::fprintf(out, "failed: %s\n\n", cost.error.c_str());
        return;
    }
    std::fprintf(out, "| Mantel test | whole run (s) | CPU time (s) | CPU time / without |\n"
                      "|---|---:|---:|---:|\n");
    // The three runs are indexed off, distance and ln distance. Each CPU time is divided by that
    // of the run without the test at index 0.
    const char* names[] = {"off", "distance", "ln distance"};
    for (int i = 0; i < 3; ++i) {
        std::fprintf(out, "| %s | %s | %s | %s |\n", names[i], Seconds(cost.runSeconds[i]).c_str(),
                     Seconds(cost.runCpu[i]).c_str(),
                     Format("%.2f", cost.runCpu[i] / cost.runCpu[0]).c_str());
    }
    std::fprintf(out, "\n");
}

void PrintDirectionsCost(std::FILE* out, const DirectionsCost& cost, const CaseShape& shape) {
    std::fprintf(out,
                 "### Directional analyses (%s, N = %d, %d permutations, %s, all cores, whole "
                 "runs)\n\n",
                 shape.measure->name.c_str(), shape.samples, shape.permutations,
                 RuleName(shape.geographic));
    if (!cost.ok) {
        std::fprintf(out, "failed: %s\n\n", cost.error.c_str());
        return;
    }
    std::fprintf(out, "| Directions | whole run (s) | CPU time (s) | CPU time / without |\n"
                      "|---|---:|---:|---:|\n");
    // Same layout as the Mantel table: index 0 is the run without directions and the divisor of
    // the last column.
    const char* names[] = {"none", "4 sectors", "4 bearing weights"};
    for (int i = 0; i < 3; ++i) {
        std::fprintf(out, "| %s | %s | %s | %s |\n", names[i], Seconds(cost.runSeconds[i]).c_str(),
                     Seconds(cost.runCpu[i]).c_str(),
                     Format("%.2f", cost.runCpu[i] / cost.runCpu[0]).c_str());
    }
    std::fprintf(out, "\n");
}

void PrintBootstrapCost(std::FILE* out, const BootstrapCost& cost, const CaseShape& shape) {
    std::fprintf(out,
                 "### Bootstrap of r beside the permutation pass (%s, N = %d, %d loci, all "
                 "cores, whole runs, fastest of 3)\n\n",
                 shape.measure->name.c_str(), shape.samples, kLoci);
    if (!cost.ok) {
        std::fprintf(out, "failed: %s\n\n", cost.error.c_str());
        return;
    }
    std::fprintf(out, "| run | wall (s) | CPU (s) | added to the plain run: wall (s) | CPU (s) |\n"
                      "|---|---:|---:|---:|---:|\n");
    // Each row also prints its wall and CPU time minus the plain run's, so the first row's
    // additions are zero.
    const auto row = [&](const std::string& name, double seconds, double cpu) {
        std::fprintf(out, "| %s | %s | %s | %s | %s |\n", name.c_str(), Seconds(seconds).c_str(),
                     Seconds(cpu).c_str(), Seconds(seconds - cost.plainSeconds).c_str(),
                     Seconds(cpu - cost.plainCpu).c_str());
    };
    row("without permutations", cost.plainSeconds, cost.plainCpu);
    row(Format("%.0f bootstrap resamples", cost.resamples), cost.bootstrapSeconds,
        cost.bootstrapCpu);
    row(Format("%.0f permutations", cost.permutations), cost.permutedSeconds, cost.permutedCpu);
    std::fprintf(out, "\n");
}

void PrintJackknifeCost(std::FILE* out, const std::vector<JackknifeCost>& costs,
                        const std::vector<CaseShape>& shapes) {
    // costs and shapes are paired by index. The heading takes N and the permutation count from the
    // first shape alone.
    if (shapes.empty())
        return;
    std::fprintf(
        out, "### Jackknife over loci (N = %d, %d loci, all cores, whole runs, fastest of 3)\n\n",
        shapes.front().samples, kLoci);
    std::fprintf(out,
                 "| measure | without permutations (s) | with the jackknife (s) | "
                 "with %d permutations (s) | jackknife in permutations (CPU) |\n"
                 "|---|---:|---:|---:|---:|\n",
                 shapes.front().permutations);
    for (std::size_t c = 0; c < costs.size(); ++c) {
        const JackknifeCost& cost = costs[c];
        if (!cost.ok) {
            std::fprintf(out, "| %s | failed: %s | | | |\n", shapes[c].measure->name.c_str(),
                         cost.error.c_str());
            continue;
        }
        std::fprintf(out, "| %s | %s | %s | %s | %.0f |\n", shapes[c].measure->name.c_str(),
                     Seconds(cost.plainSeconds).c_str(), Seconds(cost.jackknifeSeconds).c_str(),
                     Seconds(cost.permutedSeconds).c_str(), cost.PermutationsWorth());
    }
    std::fprintf(out, "\n");
}

void PrintPermutationScaling(std::FILE* out, const PermutationScaling& scaling,
                             const CaseShape& shape) {
    std::fprintf(out, "### Scaling with P (%s, N = %d, %s, all cores, whole runs)\n\n",
                 shape.measure->name.c_str(), shape.samples, RuleName(shape.geographic));
    if (!scaling.ok) {
        std::fprintf(out, "failed: %s\n\n", scaling.error.c_str());
        return;
    }
    std::fprintf(out, "| P | whole run (s) | CPU time (s) | CPU per added permutation (ms) |\n"
                      "|---:|---:|---:|---:|\n");
    for (std::size_t i = 0; i < scaling.permutations.size(); ++i) {
        // CPU per added permutation comes from neighbouring rows: 12 s at P = 1000 and 20 s at P =
        // 2000 give 1000 x 8 / 1000 = 8 ms. The first row has no earlier row and leaves this
        // column blank.
        const std::string added =
            i == 0 ? ""
                   : Format("%.2f", 1000 * (scaling.runCpu[i] - scaling.runCpu[i - 1]) /
                                        (scaling.permutations[i] - scaling.permutations[i - 1]));
        std::fprintf(out, "| %d | %s | %s | %s |\n", scaling.permutations[i],
                     Seconds(scaling.runSeconds[i]).c_str(), Seconds(scaling.runCpu[i]).c_str(),
                     added.c_str());
    }
    std::fprintf(out, "\n");
}

void PrintLargeRun(std::FILE* out, const CaseShape& shape, const EngineCase& engine) {
    std::fprintf(out, "### Whole run, %s, N = %d, %d permutations, %s\n\n",
                 shape.measure->name.c_str(), shape.samples, engine.permutationsTimed,
                 RuleName(shape.geographic));
    // Only the all-core timing is printed, with the permutation phase as measured and no scaling
    // to kPermutations.
    const EngineTiming* all = TimingWith(engine, true);
    if (!engine.ok || !all) {
        std::fprintf(out, "failed: %s\n\n", engine.error.c_str());
        return;
    }
    std::fprintf(
        out, "| threads | whole run (s) | pair values (s) | class index (s) | permutations (s) | "
             "ns per pair x permutation and core | ns by wall | peak MiB | estimate MiB |\n");
    std::fprintf(out, "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::fprintf(out, "| %d | %s | %s | %s | %s | %.2f | %.2f | %.0f | %.0f |\n\n", all->threads,
                 Seconds(all->runSeconds).c_str(), Seconds(all->pairValuesSeconds).c_str(),
                 Seconds(all->classIndexSeconds).c_str(), Seconds(all->permutationSeconds).c_str(),
                 EngineCpuNsPerPairPermutation(engine, *all, shape.samples),
                 EngineNsPerPairPermutation(engine, *all, shape.samples), engine.peakMiB,
                 engine.estimateMiB);
}

void PrintMemoryLimit(std::FILE* out, double gibibytes) {
    const double limit = gibibytes * 1024 * 1024 * 1024;
    std::fprintf(out,
                 "### Largest N within %.0f GiB (the run driver's estimate, %d classes, %d "
                 "permutations)\n\n",
                 gibibytes, kClasses, kPermutations);
    // One binary search runs per layout. low only ever moves to an N whose estimate fits the limit
    // and high only to one that does not, until the two are adjacent. low is then reported, and it
    // stays below 2^20.
    for (bool twoValues : {false, true}) {
        std::uint64_t low = 2, high = 1u << 20;
        while (low + 1 < high) {
            // The conditional chooses which bound takes mid: an estimate within the limit raises
            // low, otherwise it lowers high.
            const std::uint64_t mid = (low + high) / 2;
            (double(EstimateRunBytes(mid, kClasses, twoValues, kPermutations)) <= limit ? low
                                                                                        : high) =
                mid;
        }
        std::fprintf(
            out, "- %s: N = %llu (%.1f GiB)\n",
            twoValues
                ? "two values per pair (Fst; Gregorius of genotypes while its pair values are "
                  "checked)"
                : "one value per pair",
            static_cast<unsigned long long>(low),
            double(EstimateRunBytes(low, kClasses, twoValues, kPermutations)) /
                (1024.0 * 1024 * 1024));
    }
    std::fprintf(out, "\n");
}

// Builds one plain line per case: each timing's whole run with CPU and wall ns, then the literal
// loop when there is one, ending with the check result.
std::string CaseSummary(const CaseRow& row) {
    std::string text = MeasureLabel(row) + " N=" + std::to_string(row.samples) + ": ";
    if (!row.engine.ok)
        return text + "engine failed: " + row.engine.error;
    for (const EngineTiming& t : row.engine.timings) {
        text += ThreadsLabel(t.threads) + " " + Seconds(EngineSecondsForAll(row.engine, t)) +
                " s (" + Format("%.2f", EngineCpuNsPerPairPermutation(row.engine, t, row.samples)) +
                " ns, by wall " +
                Format("%.2f", EngineNsPerPairPermutation(row.engine, t, row.samples)) + "), ";
    }
    if (row.basis != LiteralBasis::None) {
        text += "literal " + Seconds(row.literalSeconds) + " s (" + BasisName(row.basis) + "), ";
    }
    return text + Check(row);
}

} // namespace tolmara::bench
