#pragma once
// The benchmark's tables, printed as Markdown so that they can go into the
// performance notes as they are.

#include "BenchCases.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tolmara::bench {

// How the literal loop's time for all permutations was obtained.
enum class LiteralBasis {
    Complete,     // every permutation ran
    Sampled,      // observed pass and some permutations ran, scaled by P
    Extrapolated, // not run; scaled by N^2 x P from the previous size
    None,
};

struct CaseRow {
    const Measure* measure = nullptr;
    int samples = 0;
    bool geographic = false;
    EngineCase engine;
    LiteralCase literal;
    LiteralBasis basis = LiteralBasis::None;
    double literalSeconds = 0;           // for all permutations
    double literalObservedNsPerPair = 0; // cost model for the next size
    double literalNsPerPairPermutation = 0;
    int extrapolatedFrom = 0;
};

// Whole run for all permutations: the whole run as timed plus the
// permutations that were not timed, at the rate of the permutation phase.
double EngineSecondsForAll(const EngineCase& engine, const EngineTiming& timing);
// The same in CPU seconds of all threads.
double EngineCpuSecondsForAll(const EngineCase& engine, const EngineTiming& timing);
// Permutation phase per (pair x permutation) and core, in ns: by wall time
// times threads, and by the CPU time of all threads.
double EngineNsPerPairPermutation(const EngineCase& engine, const EngineTiming& timing,
                                  int samples);
double EngineCpuNsPerPairPermutation(const EngineCase& engine, const EngineTiming& timing,
                                     int samples);

// The machine, the build and the load (other programs on the cores make the
// timings slower and the all-core ones uneven).
void PrintMachine(std::FILE* out);
// Load averages over 1, 5 and 15 minutes.
std::string LoadAverage();
void PrintCaseTable(std::FILE* out, const std::vector<CaseRow>& rows);
void PrintPhaseTable(std::FILE* out, const std::vector<CaseRow>& rows);
void PrintSizeScaling(std::FILE* out, const std::vector<CaseRow>& rows);
void PrintMantelCost(std::FILE* out, const MantelCost& cost, const CaseShape& shape);
void PrintDirectionsCost(std::FILE* out, const DirectionsCost& cost, const CaseShape& shape);
void PrintBootstrapCost(std::FILE* out, const BootstrapCost& cost, const CaseShape& shape);
void PrintJackknifeCost(std::FILE* out, const std::vector<JackknifeCost>& costs,
                        const std::vector<CaseShape>& shapes);
void PrintPermutationScaling(std::FILE* out, const PermutationScaling& scaling,
                             const CaseShape& shape);
void PrintLargeRun(std::FILE* out, const CaseShape& shape, const EngineCase& engine);
void PrintMemoryLimit(std::FILE* out, double gibibytes);

// One line for the progress log.
std::string CaseSummary(const CaseRow& row);

} // namespace tolmara::bench
