#pragma once
// The settings of one run of tolmara-cli, filled by the command-line parser
// and read by the run. It holds the user's choices as given: the general
// settings and analysis options they become in the Workspace are set only
// once the data file is loaded (the default class size and the --skip names
// depend on the data). DescribeSettings prints it for logs and tests.

#include "analyses/MeasureCatalog.h"
#include "workspace/Workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmara::cli {

// The kinds and measures of --kind and --measure.
using KindChoice = KindName;
using MeasureChoice = MeasureName;

inline const std::vector<KindChoice>& KindChoices() {
    return MeasureCatalog();
}
inline const KindChoice* FindKind(std::string_view name) {
    return FindKindByName(name);
}
inline const MeasureChoice* FindMeasure(const KindChoice& kind, std::string_view name) {
    return FindMeasureByName(kind, name);
}

inline constexpr int kDefaultClassCount = 10;
inline constexpr long long kDefaultPermutations = 1000;
inline constexpr double kDefaultConfidencePct = 95;
inline constexpr int kDefaultPloidy = 2;
inline constexpr double kDefaultMinAlleleFreq = 0.05;
inline constexpr int kDefaultMaxAlleles = 20;

struct CliSettings {
    const KindChoice* kind = nullptr;
    const MeasureChoice* measure = nullptr;
    std::string dataFile;

    double coordKind = 1; // 1 planar X/Y, 2 longitude/latitude in decimal degrees
    int classCount = kDefaultClassCount;
    std::optional<double> classSize; // absent: largest pair distance / 15
    long long permutations = kDefaultPermutations;
    bool noPermutation = false;
    double confidencePct = kDefaultConfidencePct;
    std::vector<std::string> skip; // loci, traits or bands left out: numbers or names

    int ploidy = kDefaultPloidy; // multilocus only
    double minAlleleFreq = kDefaultMinAlleleFreq;
    int maxAlleles = kDefaultMaxAlleles;

    std::optional<std::uint64_t> seed; // absent: drawn and printed
    int threads = 0;                   // 0 = all cores

    // Output destinations; "-" is standard output.
    std::optional<std::string> reportPath;
    std::optional<std::string> csvPath;
    std::optional<std::string> jsonPath;
    std::optional<std::string> plotPath; // the chart; its extension names the format
    bool printPairs = false;
    bool quiet = false;
};

// One "name: value" line per setting, in the order of --help.
std::string DescribeSettings(const CliSettings& settings);

} // namespace tolmara::cli
