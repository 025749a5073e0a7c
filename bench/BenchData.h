#pragma once
// Generated data sets for the benchmark: every measure of every data kind on
// N samples with 10 loci (traits, bands), set up as a user would for a run:
// 10 distance classes of one fifteenth of the area's diagonal each, 999
// permutations, 95 % confidence. The data depend only on the seed, so the
// engine and the literal loop of one case see the same samples.

#include "workspace/Workspace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolmara::bench {

// One analysis of the measure table: the data kind and AnalysisOption.
struct Measure {
    std::string name; // "kind/measure" as the batch tool spells them, for tables
    SampleDataKind kind;
    double option;
    const char* cliName; // the batch tool's --measure
};

// Every measure of the measure table, in its order.
const std::vector<Measure>& AllMeasures();
// The measure named "kind/measure", or by its --measure name alone when no
// other kind has a measure of that name; nullptr when none.
const Measure* FindMeasure(const std::string& name);

inline constexpr int kLoci = 10;
inline constexpr int kClasses = 10;
inline constexpr int kPermutations = 999;

struct CaseShape {
    const Measure* measure = nullptr;
    int samples = 0;
    bool geographic = false; // longitude/latitude and the great-circle rule; else planar metres
    int permutations = kPermutations;
    std::uint64_t dataSeed = 1;
};

// A Workspace with the data set loaded and the settings of the case.
Workspace MakeBenchWorkspace(const CaseShape& shape);

// Writes the multilocus genotypes of a case as a data file of the loader's
// format (for timing a whole process on a file). Throws std::runtime_error
// when the file cannot be written.
void WriteGenotypeFile(const std::string& path, int samples, bool geographic,
                       std::uint64_t dataSeed);

} // namespace tolmara::bench
