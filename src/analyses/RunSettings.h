#pragma once
// The settings of one run, whatever front end chose them: the measure, the
// general settings, the analysis options, the seed and the threads, with
// their defaults. The batch tool fills one from its command line; the
// desktop program's dialogs write the Workspace fields the design gives them
// and read one back with RunSettingsOf. ApplyRunSettings writes a RunSettings
// into the Workspace the run reads; DescribeRunSettings prints it for logs,
// tests and the desktop's status line.
//
// A new setting is one field here with its default, one line in
// DescribeRunSettings, one in ApplyRunSettings and RunSettingsOf, and its
// parsing in each front end.

#include "analyses/MeasureCatalog.h"
#include "inference/MultipleTesting.h"
#include "workspace/Workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tolmara {

// The defaults, also proposed by the settings dialog and the analysis
// dialogs for a value still unset (0).
inline constexpr double kDefaultCoordKind = 1; // planar
inline constexpr int kDefaultClassCount = 10;
inline constexpr long long kDefaultPermutations = 1000;
inline constexpr double kDefaultConfidencePct = 95;
inline constexpr int kDefaultPloidy = 2;
inline constexpr double kDefaultMinAlleleFreq = 0.05;
inline constexpr int kDefaultMaxAlleles = 20;

struct RunSettings {
    const KindInfo* kind = nullptr;
    const MeasureInfo* measure = nullptr;

    double coordKind = kDefaultCoordKind; // 1 planar X/Y, 2 longitude/latitude in decimal degrees
    int classCount = kDefaultClassCount;
    std::optional<double> classSize; // absent: DefaultClassSize of the largest pair distance
    ClassScheme scheme;              // width, count or limits; boundary rule; cap
    long long permutations = kDefaultPermutations;
    bool noPermutation = false;
    double confidencePct = kDefaultConfidencePct;

    int ploidy = kDefaultPloidy; // multilocus only
    double minAlleleFreq = kDefaultMinAlleleFreq;
    int maxAlleles = kDefaultMaxAlleles;
    bool skipUntypedLoci = false;     // alleles in common: leave loci with a missing allele out
    bool fillMissingWithMean = false; // moran, geary: fill missing shares with the locus mean

    // Beyond the classic report: the correction that marks significance, the
    // Mantel test (against ln distance, which implies it) and the jackknife
    // over loci (traits, bands).
    Correction correction = Correction::Holm;
    bool mantel = false;
    bool mantelLog = false;
    bool jackknife = false;
    // Kinship: the distances [low, high] the slope b is fitted over; unset:
    // every pair at a distance above 0.
    std::optional<std::pair<double, double>> regressionRange;
    // Directional analysis: none, K sectors or K bearing weights.
    DirectionSettings directions;
    // Smouse & Peakall's r: given as r + 1/(n - 1); the bootstrap interval
    // of each class from this many resamples (0 = none).
    bool correctedR = false;
    int bootstraps = 0;

    std::optional<std::uint64_t> seed; // absent: drawn, and kept in the results
    int threads = 0;                   // 0 = all cores
};

// One "name: value" line per setting.
std::string DescribeRunSettings(const RunSettings& settings);

// The general settings and analysis options of the run, as the settings
// dialog and the analysis dialog would leave them; the default class size
// is computed from the loaded positions.
void ApplyRunSettings(const RunSettings& settings, Workspace& workspace);

// The run the Workspace's settings and options describe (the desktop's
// dialogs write those fields one by one); the seed and threads are the
// caller's.
RunSettings RunSettingsOf(const Workspace& workspace);

} // namespace tolmara
