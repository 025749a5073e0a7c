#pragma once
// The measurements of one benchmark case (a measure on N generated samples),
// each taken in a child process of its own.
//
// Engine: the pair-value, class-index and permutation phases timed on
// their own, then the whole run (RunAnalysis), with one thread and with all
// cores.
// Literal: the loop of LiteralLoops.h, observed pass plus all or a sample of
// the permutations.

#include "BenchData.h"
#include "LiteralTiming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolmara::bench {

inline constexpr std::uint64_t kPermutationSeed = 20240611;

// Wall seconds, and CPU seconds of all the process's threads: the CPU time
// stays a fair measure of the work when other programs share the cores.
struct EngineTiming {
    int threads = 0;
    double pairValuesSeconds = 0, pairValuesCpu = 0;
    double classIndexSeconds = 0, classIndexCpu = 0;
    double permutationSeconds = 0, permutationCpu = 0; // the permutations timed
    double runSeconds = 0, runCpu = 0; // whole RunAnalysis with the permutations timed
};

struct EngineCase {
    bool ok = false;
    std::string error;
    int permutationsTimed = 0;
    std::vector<EngineTiming> timings; // one per thread count, in the order asked
    bool threadsAgree = true;          // the same results bit for bit with every thread count
    std::uint64_t observedHash = 0;
    std::uint64_t fullHash = 0;
    double peakMiB = 0;     // the case's child process
    double estimateMiB = 0; // EstimateRunBytes for the run
};

// threadCounts: e.g. {1, 0}; 0 = all cores.
EngineCase MeasureEngine(const CaseShape& shape, int permutationsTimed,
                         const std::vector<int>& threadCounts);

struct LiteralCase {
    bool ok = false;
    std::string error;
    LiteralTiming timing;
    double peakMiB = 0;
};

LiteralCase MeasureLiteral(const CaseShape& shape, double fullRunCapSeconds, double sampleSeconds);

// Whole runs of one case with several permutation counts (all cores).
struct PermutationScaling {
    bool ok = false;
    std::string error;
    std::vector<int> permutations;
    std::vector<double> runSeconds;
    std::vector<double> runCpu;
};
PermutationScaling MeasurePermutationScaling(const CaseShape& shape,
                                             const std::vector<int>& permutations);

// Whole runs of one case (all cores) without the Mantel test, with it
// against the distance and with it against ln distance, in this order, in
// one child process.
struct MantelCost {
    bool ok = false;
    std::string error;
    double runSeconds[3] = {0, 0, 0};
    double runCpu[3] = {0, 0, 0};
};
MantelCost MeasureMantelCost(const CaseShape& shape);

// Whole runs of one case (all cores) without directions, with 4 direction
// sectors and with 4 bearing weights, in this order, in one child process.
struct DirectionsCost {
    bool ok = false;
    std::string error;
    double runSeconds[3] = {0, 0, 0};
    double runCpu[3] = {0, 0, 0};
};
DirectionsCost MeasureDirectionsCost(const CaseShape& shape);

// The jackknife over loci in units of permutations: whole runs (all cores)
// without permutations, without them but with the jackknife, and with the
// case's permutations, in one child process. One permutation costs
// (permuted - plain) / P, the jackknife (jackknife - plain).
struct JackknifeCost {
    bool ok = false;
    std::string error;
    double plainCpu = 0, jackknifeCpu = 0, permutedCpu = 0;
    double plainSeconds = 0, jackknifeSeconds = 0, permutedSeconds = 0;
    double PermutationsWorth() const {
        return (jackknifeCpu - plainCpu) / ((permutedCpu - plainCpu) / permutations);
    }
    int permutations = 0;
};
JackknifeCost MeasureJackknifeCost(const CaseShape& shape);

// The bootstrap of Smouse & Peakall's r beside the permutation pass: whole
// runs (all cores) without permutations, without them but with B
// resamples, and with the case's permutations, in one child process,
// fastest of 3 each.
struct BootstrapCost {
    bool ok = false;
    std::string error;
    int permutations = 0, resamples = 0;
    double plainCpu = 0, bootstrapCpu = 0, permutedCpu = 0;
    double plainSeconds = 0, bootstrapSeconds = 0, permutedSeconds = 0;
};
BootstrapCost MeasureBootstrapCost(const CaseShape& shape, int resamples);

// Number of sample pairs.
inline double PairsOf(int n) {
    return n * (n - 1.0) / 2.0;
}

} // namespace tolmara::bench
