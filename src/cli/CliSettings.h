#pragma once
// The settings of one run of tolmara-cli, filled by the command-line parser
// and read by the run: the run's settings (the core's RunSettings, defaults
// included) plus what only the batch tool has: the data file, the --skip
// list and where the outputs go. The choices are kept as given: the general
// settings and analysis options they become in the Workspace are set only
// once the data file is loaded (the default class size and the --skip names
// depend on the data). DescribeSettings prints it for logs and tests.

#include "analyses/MeasureCatalog.h"
#include "analyses/RunSettings.h"
#include "inference/MultipleTesting.h"
#include "input/Importers.h"
#include "output/PartialResult.h"
#include "plot/ChartModel.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmara::cli {

// The kinds and measures of --kind and --measure.
using KindChoice = KindInfo;
using MeasureChoice = MeasureInfo;

inline const std::vector<KindChoice>& KindChoices() {
    return MeasureCatalog();
}
inline const KindChoice* FindKind(std::string_view name) {
    return FindKindByName(name);
}
inline const MeasureChoice* FindMeasure(const KindChoice& kind, std::string_view name) {
    return FindMeasureByName(kind, name);
}

struct CliSettings : RunSettings {
    // Without --kind, kind and measure stay null until the data file is read.
    std::string measureName; // as given
    std::string dataFile;
    std::optional<DataFileFormat> format; // absent: recognised from the content
    std::optional<std::string> samplesPath;
    bool matchSamplesByOrder = false; // --match-samples order: the sheet's rows in file order
    std::vector<StructureColumn> structureColumns; // empty: inferred from the content
    std::optional<std::string> distancesPath;      // the user's distance matrix replaces positions
    std::optional<std::string> exportNativePath;
    bool coordsGiven = false; // --coords given: an imported file's own choice gives way
    bool ploidyGiven = false;
    bool fileClasses = false;      // the imported file's own distance classes replace the scheme
    std::vector<std::string> skip; // loci, traits or bands left out: numbers or names
    // The sample subset and filters of a VCF file (pooling follows the kind),
    // and the options of them given, which other formats refuse.
    VcfReadOptions vcf;
    std::vector<std::string> vcfOptionsGiven;

    // Output destinations; "-" is standard output.
    std::optional<std::string> reportPath;
    std::optional<std::string> csvPath;
    std::optional<std::string> jsonPath;
    std::optional<std::string> plotPath; // the chart; its extension names the format
    ChartPointPlace plotPointPlace = ChartPointPlace::Default;
    std::optional<std::string> summaryPath;
    std::optional<std::string> tablePath;
    bool printPairs = false;
    bool quiet = false;

    // A shard of a run split over jobs: shard `shard` of `shardCount` runs
    // its permutations only and writes them to partialPath.
    int shard = 0; // 0 = the whole run
    int shardCount = 0;
    std::optional<std::string> partialPath;
    // The pair-block mode; a shard then holds a range of blocks of pairs
    // instead of a range of permutations.
    bool pairBlocks = false;

    // Every option given that changes numbers, as typed: all options but
    // the outputs and those of how the run is carried out. Shards of one
    // run must agree on them; a merge runs them again.
    std::vector<RunSetting> numberSettings;
};

// One "name: value" line per setting: the run's, then the batch tool's own.
std::string DescribeSettings(const CliSettings& settings);

// The pairs list is the only output asked for: the run needs only the
// settings step, no analysis.
bool OnlyPairsList(const CliSettings& settings);

// The output file options and where each writes (unset when not given), in
// the order of the help.
std::array<std::pair<const char*, const std::optional<std::string>*>, 7>
OutputFileOptions(const CliSettings& settings);

// The options given that do not change numbers, as command-line words:
// where the outputs go (--report ... --export-native, --plot-at, --pairs)
// and how the run is carried out (--threads, --quiet). A run that is split
// (shards, MPI ranks) gives them to its merged run; --shard and --partial
// are not among them.
std::vector<std::string> OutputOptionWords(const CliSettings& settings);

} // namespace tolmara::cli
