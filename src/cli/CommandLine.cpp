#include "cli/CommandLine.h"

#include "analyses/RunDriver.h"
#include "cli/PlotOutput.h"
#include "input/Importers.h"
#include "input/ListDirectedReader.h"
#include "plot/ChartModel.h"
#include "workspace/SettingsValidation.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tolmara::cli {

namespace {

inline constexpr long long kMaxAlleleCode = 100000;
inline constexpr int kMaxThreads = 1024;

// Option values exactly as typed; checked and converted after CLI11 has
// sorted the words into options.
struct RawOptions {
    std::string kind;
    std::string measure;
    std::string dataFile;
    std::string coords;
    std::string classes;
    std::string classSize;
    std::string classScheme;
    std::string limits;
    std::string maxDistance;
    std::string boundary;
    bool fileClasses = false;
    std::string permutations;
    bool noPermutation = false;
    std::string confidence;
    std::vector<std::string> skip;
    std::string ploidy;
    std::string minAlleleFreq;
    std::string maxAlleles;
    std::string missing;
    std::string seed;
    std::string threads;
    std::string report;
    std::string csv;
    std::string json;
    std::string plot;
    std::string plotAt;
    std::string summary;
    std::string table;
    std::string correction;
    bool mantel = false;
    bool mantelLog = false;
    bool jackknife = false;
    std::string regressionRange;
    bool pairs = false;
    bool quiet = false;
    std::string shard;
    std::string partial;
    bool pairBlocks = false;
    std::string format;
    std::string samples;
    std::string matchSamples;
    std::string structureColumns;
    std::string distances;
    std::string exportNative;
    bool samplesSubset = false;
    std::string minMaf;
    std::string maxMissing;
    std::string regions;
};

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

std::string KindNames() {
    std::vector<std::string> names;
    for (const KindChoice& kind : KindChoices())
        names.emplace_back(kind.name);
    return JoinNames(names);
}

std::string MeasureNames(const KindChoice& kind) {
    std::vector<std::string> names;
    for (const MeasureChoice& measure : kind.measures)
        names.emplace_back(measure.name);
    return JoinNames(names);
}

std::string KindHelp() {
    std::string text = "Kind of the data file:";
    for (const KindChoice& kind : KindChoices()) {
        text += std::string("\n  ") + kind.name + ": " + kind.description;
    }
    return text;
}

// A default as the help prints it: 95, 0.05.
std::string DefaultText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string MeasureHelp() {
    std::string text = "The measure, by kind:";
    for (const KindChoice& kind : KindChoices()) {
        text += std::string("\n  ") + kind.name + ": " + MeasureNames(kind);
    }
    return text;
}

// CLI11's usage line would read "[OPTIONS] DATAFILE"; the two options every
// run needs belong in it.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: tolmara-cli [--kind KIND] --measure MEASURE [options] DATAFILE\n";
    }
};

// Descriptions carry their own line breaks: this CLI11 does not wrap.
void BuildApp(CLI::App& app, RawOptions& raw) {
    app.name("tolmara-cli");
    app.description("Analyses the spatial structure of genetic or phenotypic data: one analysis\n"
                    "of one data file, with the same rules as the desktop program.\n");
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(30);
    formatter->label("REQUIRED", "(required)");
    app.formatter(formatter);

    app.add_option("--kind", raw.kind,
                   KindHelp() + "\nRequired for native files; imported genotypes are\n"
                                "multilocus by default, frequencies pools them per\n"
                                "population")
        ->type_name("KIND");
    app.add_option("--measure", raw.measure, MeasureHelp())->type_name("MEASURE")->required();
    app.add_option("DATAFILE", raw.dataFile, "The data file")->type_name("")->required();

    app.add_option("--format", raw.format,
                   "Format of the data file: native, or genotypes of\n"
                   "Genepop, GenAlEx (CSV/tab text), SPAGeDi, FSTAT,\n"
                   "STRUCTURE or GENETIX, or SNPs in a VCF (plain or\n"
                   "bgzipped) or BCF file. Default: recognised from\n"
                   "the content (VCF/BCF also from the names .vcf,\n"
                   ".vcf.gz, .bcf; STRUCTURE only with a row of marker\n"
                   "names)")
        ->type_name("native|genepop|genalex|spagedi|fstat|structure|genetix|vcf");
    app.add_option("--structure-columns", raw.structureColumns,
                   "STRUCTURE: the columns before the genotypes, in\n"
                   "order: label, pop, or skip (PopFlag, LocData and\n"
                   "others). Default: inferred when the file has a row\n"
                   "of marker names (label, pop, then skip)")
        ->type_name("label,pop,skip,...");
    app.add_option("--samples", raw.samples,
                   "Sample sheet of an imported file (CSV or tab text:\n"
                   "id, pop, x and y or lon and lat), matched by id;\n"
                   "required for VCF")
        ->type_name("SHEET");
    app.add_option("--match-samples", raw.matchSamples,
                   "How the sheet's rows find the file's samples: id,\n"
                   "or order (row k is sample k of the file, for files\n"
                   "whose ids repeat, e.g. named by population).\n"
                   "Default: id")
        ->type_name("id|order");
    app.add_flag("--samples-subset", raw.samplesSubset,
                 "VCF: analyse only the sheet's samples; samples of\n"
                 "the file not in the sheet are left out and counted\n"
                 "(without it they are an error)");
    app.add_option("--min-maf", raw.minMaf,
                   "VCF: leave out SNPs whose minor allele frequency\n"
                   "over the analysed samples is below F; 0 to 0.5.\n"
                   "Default: 0 (none left out)")
        ->type_name("F");
    app.add_option("--max-missing", raw.maxMissing,
                   "VCF: leave out SNPs with a share of missing calls\n"
                   "above F; 0 to 1. Default: none left out")
        ->type_name("F");
    app.add_option("--regions", raw.regions,
                   "VCF: read only these regions, chr or chr:from-to\n"
                   "separated by commas (1-based, inclusive); needs an\n"
                   "index of the file (bcftools index)")
        ->type_name("chr:from-to,...");
    app.add_option("--distances", raw.distances,
                   "Distances between the samples from a square matrix\n"
                   "(CSV or blank-separated, optionally with sample names\n"
                   "in a header row and first column) instead of the\n"
                   "positions")
        ->type_name("FILE");
    app.add_option("--export-native", raw.exportNative,
                   "Write the loaded data as a native file of the\n"
                   "kind (multilocus or frequencies) to FILE")
        ->type_name("FILE");
    app.add_option("--coords", raw.coords,
                   "planar: X/Y co-ordinates, distances in their unit;\n"
                   "geographic: longitude and latitude in decimal\n"
                   "degrees, great-circle distances in km.\n"
                   "Default: planar")
        ->type_name("planar|geographic");
    app.add_option("--classes", raw.classes,
                   "Number of distance classes. Default: " + DefaultText(kDefaultClassCount))
        ->type_name("K");
    app.add_option("--class-size", raw.classSize,
                   "Width of one distance class, in the unit of the\n"
                   "distance. Default: the largest pair distance / 15,\n"
                   "rounded to two decimals")
        ->type_name("S");
    app.add_option("--class-scheme", raw.classScheme,
                   "width: K classes of one size (--classes,\n"
                   "--class-size); count: K classes of about equal\n"
                   "pair counts; limits: the upper limits of --limits.\n"
                   "Default: width")
        ->type_name("width|count|limits");
    app.add_option("--limits", raw.limits,
                   "Upper class limits for --class-scheme limits,\n"
                   "comma-separated and increasing; pairs beyond the\n"
                   "last form one more class unless a cap is set")
        ->type_name("L1,L2,...");
    app.add_option("--max-distance", raw.maxDistance,
                   "Pairs farther apart than D are not analysed;\n"
                   "D, or a percentage of the largest distance (50%).\n"
                   "Default: no cap")
        ->type_name("D|P%");
    app.add_option("--boundary", raw.boundary,
                   "strict: a pair on a limit or at distance 0 is in\n"
                   "no class; upper: class 1 is [0, U1], class k is\n"
                   "(U(k-1), Uk]. width only; count and limits always\n"
                   "use upper. Default: strict")
        ->type_name("strict|upper");
    app.add_flag("--file-classes", raw.fileClasses,
                 "Use the distance classes a SPAGeDi file gives on\n"
                 "its second line: its upper limits, or its number of\n"
                 "classes of about equal pair counts");
    app.add_option("--permutations", raw.permutations,
                   "Number of permutations of the test. Default: " +
                       DefaultText(kDefaultPermutations))
        ->type_name("P");
    app.add_flag("--no-permutation", raw.noPermutation, "Switch the permutation test off");
    app.add_option("--confidence", raw.confidence,
                   "Confidence interval in percent. Default: " + DefaultText(kDefaultConfidencePct))
        ->type_name("C");
    app.add_option("--skip", raw.skip,
                   "Loci, traits or bands left out: comma-separated\n"
                   "1-based numbers or names; bands are named\n"
                   "\"Frag 1\", \"Frag 2\", ... Default: none")
        ->type_name("LIST")
        ->type_size(1)
        ->expected(1)
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--ploidy", raw.ploidy,
                   "multilocus: 1 haploid, 2 diploid. Default: " + DefaultText(kDefaultPloidy))
        ->type_name("1|2");
    app.add_option("--min-allele-freq", raw.minAlleleFreq,
                   "multilocus moran and geary: alleles less frequent\n"
                   "than F are left out; 0 to 1. Default: " +
                       DefaultText(kDefaultMinAlleleFreq))
        ->type_name("F");
    app.add_option("--max-alleles", raw.maxAlleles,
                   "multilocus moran and geary: largest allele code\n"
                   "taken into account. Default: " +
                       DefaultText(kDefaultMaxAlleles))
        ->type_name("A");
    app.add_option("--missing", raw.missing,
                   "multilocus common: 'compare' counts the missing\n"
                   "code -1 like an allele two individuals can share;\n"
                   "'skip' leaves a locus with a missing allele in\n"
                   "either individual out of the pair's mean, as\n"
                   "gregorius does. Default: compare.\n"
                   "multilocus moran and geary: 'mean' fills a missing\n"
                   "allele share with the locus mean share of the typed\n"
                   "individuals (one typed copy: that copy's share);\n"
                   "this shrinks the variance. Default: refuse loci\n"
                   "with missing alleles")
        ->type_name("compare|skip|mean");
    app.add_option("--seed", raw.seed,
                   "Random seed, a whole number from 0 to 2^53-1\n"
                   "(9007199254740991). Default: one is drawn and\n"
                   "printed on stderr (\"seed: 1234567\") so that the\n"
                   "run can be repeated")
        ->type_name("S");
    app.add_option("--threads", raw.threads,
                   "Worker threads; the results do not depend on it.\n"
                   "Default: all cores")
        ->type_name("T");
    app.add_option("--report", raw.report,
                   "Write the text report to FILE ('-' = standard\n"
                   "output). Default: standard output when no other\n"
                   "output is asked for")
        ->type_name("FILE");
    app.add_option("--csv", raw.csv, "Write the CSV file to FILE ('-' = standard output)")
        ->type_name("FILE");
    app.add_option("--json", raw.json,
                   "Write the results at full precision as JSON to\n"
                   "FILE ('-' = standard output)")
        ->type_name("FILE");
    app.add_option("--plot", raw.plot,
                   "Draw the correlogram or distogram with its\n"
                   "permutation envelope into FILE; the extension\n"
                   "names the format: .svg, .png or .pdf")
        ->type_name("FILE");
    app.add_option("--plot-at", raw.plotAt,
                   "Where each class's point stands in the plot: the\n"
                   "middle of its limits or the mean distance of its\n"
                   "pairs. Default: mean for --class-scheme count,\n"
                   "else middle")
        ->type_name("middle|mean");
    app.add_option("--summary", raw.summary,
                   "Write a readable summary to FILE ('-' = standard\n"
                   "output): the settings, each class with its p-values\n"
                   "raw and corrected, the Mantel test, Oden's\n"
                   "criterion and the x-intercept")
        ->type_name("FILE");
    app.add_option("--table", raw.table,
                   "Write one CSV row per class with every value of\n"
                   "the JSON results to FILE ('-' = standard output)")
        ->type_name("FILE");
    app.add_option("--correction", raw.correction,
                   "Correction for testing many classes that marks\n"
                   "significance in the summary, the table and the plot.\n"
                   "Default: holm")
        ->type_name("none|bonferroni|holm|progressive");
    app.add_flag("--mantel", raw.mantel,
                 "Mantel test of the pair values against the distance,\n"
                 "with the same permutations as the classes");
    app.add_flag("--mantel-log", raw.mantelLog,
                 "Mantel test against ln distance (pairs at distance 0\n"
                 "left out); implies --mantel");
    app.add_flag("--jackknife", raw.jackknife,
                 "Jackknife over loci (traits, bands): standard errors\n"
                 "of the class values, the reference and the Mantel r\n"
                 "from the run repeated with each one left out");
    app.add_option("--regression-range", raw.regressionRange,
                   "Kinship (loiselle, ritland): fit the slope b of the\n"
                   "summary on the pairs at distances DMIN to DMAX only.\n"
                   "Default: every pair at a distance above 0")
        ->type_name("DMIN,DMAX");
    app.add_flag("--pairs", raw.pairs,
                 "Print the number of sample pairs per distance\n"
                 "class on standard output");
    app.add_flag("--quiet", raw.quiet,
                 "No progress display (warnings and a drawn seed\n"
                 "still go to stderr)");
    app.add_option("--shard", raw.shard,
                   "Run only shard K of N of the permutations (K = 1..N)\n"
                   "and write them to --partial; needs --seed. Join the\n"
                   "shards with 'tolmara-cli merge' (docs/cluster.md)")
        ->type_name("K/N");
    app.add_option("--partial", raw.partial, "The partial result file of --shard")
        ->type_name("FILE");
    app.add_flag("--pair-blocks", raw.pairBlocks,
                 "Pair-block mode for data sets larger than one\n"
                 "memory: no class index; with --shard, each shard\n"
                 "holds a range of blocks of pairs and runs every\n"
                 "permutation over them (docs/cluster.md)");
    app.set_version_flag("--version", std::string("tolmara-cli ") + TOLMARA_VERSION,
                         "Print the version and exit");

    app.footer("Exit status: 0 success; 1 unusable data, a failed or cancelled analysis, or an\n"
               "output that cannot be written; 2 a command line that cannot be used.\n"
               "The decimal symbol of the report, the CSV file and the pairs list follows the\n"
               "locale named by LC_ALL, LC_NUMERIC or LANG.\n"
               "\n"
               "Examples:\n"
               "  tolmara-cli --kind multilocus --measure gregorius examples/genotypes.txt\n"
               "  tolmara-cli --kind frequencies --measure nei --coords geographic --seed 42 \\\n"
               "      --report nei.txt --csv nei.csv examples/frequencies.txt\n"
               "  tolmara-cli --kind multilocus --measure moran --classes 6 --class-size 200 \\\n"
               "      --skip 3,PGI-B --permutations 999 --json moran.json --plot moran.svg \\\n"
               "      examples/genotypes.txt\n"
               "  tolmara-cli --kind bands --measure tanimoto --coords geographic \\\n"
               "      --no-permutation --pairs examples/bands.txt\n"
               "  tolmara-cli --measure gregorius --samples examples/snps-samples.csv \\\n"
               "      --min-maf 0.05 examples/snps.vcf.gz");
}

[[noreturn]] void Fail(const std::string& message) {
    throw UsageError(message);
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A whole number as the data files write one: digits, or a number with a
// point or in exponent form (1e3) whose value is whole.
std::optional<std::uint64_t> WholeNumberOf(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (!text.empty() && error == std::errc() && stop == end)
        return value;
    const std::optional<double> number = NumberFromText(text);
    // 2^64: the first whole number above every std::uint64_t.
    if (!number || *number < 0 || *number != std::floor(*number) || *number >= 0x1p64)
        return std::nullopt;
    return static_cast<std::uint64_t>(*number);
}

// A whole number from low to high (low >= 0).
long long ParseWholeNumber(const std::string& option, const std::string& text, long long low,
                           long long high) {
    const std::optional<std::uint64_t> value = WholeNumberOf(text);
    if (!value || *value < static_cast<std::uint64_t>(low) ||
        *value > static_cast<std::uint64_t>(high)) {
        Fail(option + ": expected a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", found " + Quoted(text));
    }
    return static_cast<long long>(*value);
}

// A decimal number, in exponent form too (1e3) as in the data files; a
// decimal comma is read as a point, as in the settings dialog. `expected`
// says what the option accepts, for the message.
double ParseDecimal(const std::string& option, const std::string& text,
                    const std::string& expected) {
    std::string pointed = text;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    const std::optional<double> value = NumberFromText(pointed);
    if (!value || !std::isfinite(*value))
        Fail(option + ": expected " + expected + ", found " + Quoted(text));
    return *value;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> SplitSkipList(const std::vector<std::string>& lists) {
    std::vector<std::string> entries;
    for (const std::string& list : lists) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = list.find(',', start);
            const std::string entry = Trimmed(std::string_view(list).substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            if (entry.empty()) {
                Fail("--skip: expected comma-separated numbers or names, found an empty entry "
                     "in " +
                     Quoted(list));
            }
            entries.push_back(entry);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return entries;
}

std::optional<std::string> OutputPath(const CLI::App& app, const std::string& option,
                                      const std::string& path) {
    if (app.count(option) == 0)
        return std::nullopt;
    if (path.empty())
        Fail(option + ": expected a file name or '-', found an empty name");
    return path;
}

// DMIN,DMAX with 0 <= DMIN < DMAX.
std::pair<double, double> ParseRegressionRange(const std::string& text) {
    const std::string expected = "DMIN,DMAX, two distances with 0 <= DMIN < DMAX";
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        Fail("--regression-range: expected " + expected + ", found " + Quoted(text));
    const double low = ParseDecimal("--regression-range", Trimmed(text.substr(0, comma)), expected);
    const double high =
        ParseDecimal("--regression-range", Trimmed(text.substr(comma + 1)), expected);
    if (!(low >= 0 && low < high && std::isfinite(high)))
        Fail("--regression-range: expected " + expected + ", found " + Quoted(text));
    return {low, high};
}

std::vector<double> ParseLimits(const std::string& text) {
    std::vector<double> limits;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string entry = Trimmed(std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        limits.push_back(ParseDecimal("--limits", entry,
                                      "comma-separated numbers (a decimal point, not a comma)"));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (std::string problem = CheckUserLimits(limits); !problem.empty())
        Fail("--limits: " + problem);
    return limits;
}

// --regions as htslib reads it: chr, chr:from, chr:from- or chr:from-to,
// positions 1-based whole numbers. Checked here so that a typing mistake is
// not reported as a missing index.
std::string CheckedRegions(const std::string& text) {
    const std::string expected = "--regions: expected chr or chr:from-to (positions whole numbers "
                                 "from 1, from <= to), separated by commas, found ";
    const auto position = [](std::string_view digits, long long& value) {
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, value);
        return !digits.empty() && error == std::errc() && stop == end &&
               digits.find_first_not_of("0123456789") == std::string_view::npos && value >= 1;
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view region = std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t colon = region.rfind(':');
        const std::string_view chromosome = region.substr(0, colon);
        bool fits = !chromosome.empty() && chromosome.find_first_of(" \t") == std::string::npos;
        if (fits && colon != std::string_view::npos) {
            const std::string_view span = region.substr(colon + 1);
            const std::size_t dash = span.find('-');
            long long from = 0, to = 0;
            fits = position(span.substr(0, dash), from);
            if (fits && dash != std::string_view::npos && dash + 1 < span.size())
                fits = position(span.substr(dash + 1), to) && from <= to;
        }
        if (!fits)
            Fail(expected + Quoted(std::string(region)) + " in " + Quoted(text));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return text;
}

// --structure-columns: comma-separated roles, at most one label and one pop.
std::vector<StructureColumn> ParseStructureColumns(const std::string& text,
                                                   std::optional<DataFileFormat> format) {
    if (format && *format != DataFileFormat::Structure) {
        Fail("--structure-columns applies to STRUCTURE files only, not to --format " +
             std::string(FormatName(*format)));
    }
    std::vector<StructureColumn> columns;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string entry =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const StructureColumn column = entry == "label" ? StructureColumn::Label
                                       : entry == "pop" ? StructureColumn::Population
                                                        : StructureColumn::Skip;
        if (entry != "label" && entry != "pop" && entry != "skip") {
            Fail("--structure-columns: expected label, pop or skip separated by commas, found " +
                 Quoted(entry));
        }
        if (column != StructureColumn::Skip &&
            std::find(columns.begin(), columns.end(), column) != columns.end()) {
            Fail("--structure-columns: " + entry + " is named twice; a file has one " + entry +
                 " column");
        }
        columns.push_back(column);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return columns;
}

// The options of a VCF file: a sheet is required, the filters are checked
// for range, and none of them goes with a format named other than vcf.
void CheckVcfOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    for (const char* option : {"--samples-subset", "--min-maf", "--max-missing", "--regions"}) {
        if (app.count(option) == 0)
            continue;
        settings.vcfOptionsGiven.emplace_back(option);
        if (settings.format && *settings.format != DataFileFormat::Vcf) {
            Fail(std::string(option) + " applies to VCF files only, not to --format " +
                 FormatName(*settings.format));
        }
    }
    if (settings.format == DataFileFormat::Vcf && !settings.samplesPath) {
        Fail("--format vcf needs --samples SHEET: a VCF file gives no positions, the sheet "
             "gives them (id and x, y or lon, lat)");
    }
    if (raw.samplesSubset && !settings.samplesPath)
        Fail("--samples-subset needs --samples SHEET: it keeps the samples the sheet lists");
    settings.vcf.samplesSubset = raw.samplesSubset;
    if (app.count("--min-maf") > 0) {
        const std::string expected = "a frequency from 0 to 0.5";
        const double maf = ParseDecimal("--min-maf", raw.minMaf, expected);
        if (maf < 0 || maf > 0.5)
            Fail("--min-maf: expected " + expected + ", found " + Quoted(raw.minMaf));
        settings.vcf.minMaf = maf;
    }
    if (app.count("--max-missing") > 0) {
        const std::string expected = "a share from 0 to 1";
        const double share = ParseDecimal("--max-missing", raw.maxMissing, expected);
        if (share < 0 || share > 1)
            Fail("--max-missing: expected " + expected + ", found " + Quoted(raw.maxMissing));
        settings.vcf.maxMissing = share;
    }
    if (app.count("--regions") > 0)
        settings.vcf.regions = CheckedRegions(raw.regions);
}

ClassScheme CheckedScheme(const CLI::App& app, const RawOptions& raw) {
    ClassScheme scheme;
    if (app.count("--class-scheme") > 0) {
        if (raw.classScheme == "width") {
            scheme.Kind = ClassSchemeKind::Width;
        } else if (raw.classScheme == "count") {
            scheme.Kind = ClassSchemeKind::Count;
        } else if (raw.classScheme == "limits") {
            scheme.Kind = ClassSchemeKind::Limits;
        } else {
            Fail("--class-scheme: expected width, count or limits, found " +
                 Quoted(raw.classScheme));
        }
    }
    const bool limits = scheme.Kind == ClassSchemeKind::Limits;
    if (limits != (app.count("--limits") > 0)) {
        Fail(limits ? "--class-scheme limits needs --limits L1,L2,..."
                    : "--limits applies to --class-scheme limits only");
    }
    if (limits)
        scheme.Limits = ParseLimits(raw.limits);
    if (scheme.Kind != ClassSchemeKind::Width) {
        scheme.Boundary = BoundaryRule::Upper;
        for (const char* option : {"--class-size", "--classes"}) {
            const bool allowed = std::string_view(option) == "--classes" && !limits;
            if (app.count(option) > 0 && !allowed) {
                Fail(std::string(option) + " does not apply to --class-scheme " + raw.classScheme);
            }
        }
    }
    if (app.count("--boundary") > 0) {
        if (raw.boundary == "upper") {
            scheme.Boundary = BoundaryRule::Upper;
        } else if (raw.boundary == "strict") {
            if (scheme.Kind != ClassSchemeKind::Width) {
                Fail("--boundary strict applies to --class-scheme width only; count and limits "
                     "use the upper rule");
            }
            scheme.Boundary = BoundaryRule::Strict;
        } else {
            Fail("--boundary: expected strict or upper, found " + Quoted(raw.boundary));
        }
    }
    if (app.count("--max-distance") > 0) {
        std::string text = Trimmed(raw.maxDistance);
        const bool percent = !text.empty() && text.back() == '%';
        if (percent)
            text.pop_back();
        const std::string expected =
            "a distance above 0, or a percentage above 0 and at most 100 followed by %";
        const double value = ParseDecimal("--max-distance", text, expected);
        if (value <= 0 || (percent && value > 100))
            Fail("--max-distance: expected " + expected + ", found " + Quoted(raw.maxDistance));
        scheme.MaxDistance = percent ? value / 100 : value;
        scheme.MaxDistanceIsFraction = percent;
    }
    return scheme;
}

// --shard K/N with --partial FILE: a shard of a run with a fixed seed that
// writes its partial result and nothing else.
void CheckShard(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    settings.partialPath = OutputPath(app, "--partial", raw.partial);
    if (app.count("--shard") == 0) {
        if (settings.partialPath)
            Fail("--partial goes with --shard");
        return;
    }
    // K and N: digits only, 1 <= K <= N <= the largest permutation count.
    const std::size_t slash = raw.shard.find('/');
    const auto number = [&](std::string_view digits) {
        long long value = 0;
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, value);
        const bool fits = !digits.empty() && error == std::errc() && stop == end &&
                          digits.find_first_not_of("0123456789") == std::string_view::npos &&
                          value >= 1 && value <= static_cast<long long>(kMaxPermutationCount);
        return fits ? value : 0;
    };
    const std::string_view text(raw.shard);
    const long long shard = slash == std::string::npos ? 0 : number(text.substr(0, slash));
    const long long count = slash == std::string::npos ? 0 : number(text.substr(slash + 1));
    if (shard == 0 || count == 0 || shard > count) {
        Fail("--shard: expected K/N, shard K of N with 1 <= K <= N, found " + Quoted(raw.shard));
    }
    settings.shard = static_cast<int>(shard);
    settings.shardCount = static_cast<int>(count);
    if (!settings.partialPath)
        Fail("--shard needs --partial FILE for its partial result");
    if (settings.noPermutation)
        Fail("--shard splits the permutations; with --no-permutation there are none");
    if (!settings.seed)
        Fail("--shard needs --seed: every shard must draw the permutations of the same run");
    for (const char* option :
         {"--report", "--csv", "--json", "--plot", "--summary", "--table", "--pairs"}) {
        if (app.count(option) > 0) {
            Fail(std::string(option) +
                 ": a shard writes only its partial result; give the outputs to "
                 "'tolmara-cli merge'");
        }
    }
}

std::vector<RunSetting> NumberSettings(const CLI::App& app) {
    const std::vector<std::string>& excluded = OptionsNotChangingNumbers();
    std::vector<RunSetting> settings;
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        if (option->count() == 0 ||
            std::find(excluded.begin(), excluded.end(), name) != excluded.end()) {
            continue;
        }
        RunSetting setting{name, {}};
        // A flag takes no value: its results ("true") are not typed again.
        if (option->get_expected_max() != 0)
            setting.values = option->results();
        settings.push_back(std::move(setting));
    }
    return settings;
}

CliSettings CheckedSettings(const CLI::App& app, const RawOptions& raw) {
    CliSettings settings;

    // Without --kind the kind follows from the file's format, known only
    // once it is read: the measure is checked then.
    settings.measureName = raw.measure;
    if (app.count("--kind") > 0) {
        settings.kind = FindKind(raw.kind);
        if (!settings.kind) {
            Fail("--kind: expected " + KindNames() + ", found " + Quoted(raw.kind));
        }
        settings.measure = ResolveMeasure(*settings.kind, raw.measure);
    }
    settings.dataFile = raw.dataFile;
    if (app.count("--format") > 0) {
        settings.format = FormatByName(raw.format);
        if (!settings.format) {
            Fail("--format: expected native, genepop, genalex, spagedi, fstat, structure, "
                 "genetix or vcf, found " +
                 Quoted(raw.format));
        }
    }
    if (app.count("--structure-columns") > 0)
        settings.structureColumns = ParseStructureColumns(raw.structureColumns, settings.format);
    if (app.count("--samples") > 0) {
        if (raw.samples.empty())
            Fail("--samples: expected a file name, found an empty name");
        if (settings.format == DataFileFormat::Native)
            Fail("--samples applies to imported files only, not to --format native");
        settings.samplesPath = raw.samples;
    }
    if (app.count("--match-samples") > 0) {
        if (raw.matchSamples != "id" && raw.matchSamples != "order")
            Fail("--match-samples: expected id or order, found " + Quoted(raw.matchSamples));
        if (!settings.samplesPath)
            Fail("--match-samples needs --samples SHEET: it says how the sheet's rows are matched");
        settings.matchSamplesByOrder = raw.matchSamples == "order";
    }
    CheckVcfOptions(app, raw, settings);
    if (app.count("--distances") > 0) {
        if (raw.distances.empty())
            Fail("--distances: expected a file name, found an empty name");
        settings.distancesPath = raw.distances;
    }
    settings.exportNativePath = OutputPath(app, "--export-native", raw.exportNative);
    if (settings.exportNativePath && settings.kind &&
        settings.kind->dataKind != SampleDataKind::Multilocus &&
        settings.kind->dataKind != SampleDataKind::Allel) {
        Fail("--export-native applies to --kind multilocus and frequencies only");
    }

    settings.coordsGiven = app.count("--coords") > 0;
    settings.ploidyGiven = app.count("--ploidy") > 0;
    if (app.count("--coords") > 0) {
        if (raw.coords == "planar") {
            settings.coordKind = 1;
        } else if (raw.coords == "geographic") {
            settings.coordKind = 2;
        } else {
            Fail("--coords: expected planar or geographic, found " + Quoted(raw.coords));
        }
    }
    if (app.count("--classes") > 0) {
        settings.classCount =
            static_cast<int>(ParseWholeNumber("--classes", raw.classes, 1, kMaxClassCount));
    }
    if (app.count("--class-size") > 0) {
        const double size = ParseDecimal("--class-size", raw.classSize, "a number above 0");
        if (size <= 0)
            Fail("--class-size: expected a number above 0, found " + Quoted(raw.classSize));
        settings.classSize = size;
    }
    settings.scheme = CheckedScheme(app, raw);
    if (raw.fileClasses) {
        for (const char* option : {"--class-scheme", "--limits", "--classes", "--class-size"}) {
            if (app.count(option) > 0)
                Fail(std::string("--file-classes takes the data file's classes; ") + option +
                     " does not go with it");
        }
        if (settings.scheme.Boundary == BoundaryRule::Strict && app.count("--boundary") > 0)
            Fail("--boundary strict does not go with --file-classes: the file's classes use the "
                 "upper rule");
        if (settings.format == DataFileFormat::Native)
            Fail("--file-classes applies to imported files only, not to --format native");
        settings.fileClasses = true;
    }
    settings.noPermutation = raw.noPermutation;
    if (app.count("--permutations") > 0) {
        if (settings.noPermutation) {
            Fail("--permutations and --no-permutation exclude each other");
        }
        settings.permutations = ParseWholeNumber("--permutations", raw.permutations, 1,
                                                 static_cast<long long>(kMaxPermutationCount));
    }
    if (app.count("--confidence") > 0) {
        const std::string expected = "a percentage above 0 and at most 100";
        const double confidence = ParseDecimal("--confidence", raw.confidence, expected);
        if (confidence <= 0 || confidence > 100) {
            Fail("--confidence: expected " + expected + ", found " + Quoted(raw.confidence));
        }
        settings.confidencePct = confidence;
    }
    settings.skip = SplitSkipList(raw.skip);

    const bool multilocus = !settings.kind || settings.kind->dataKind == SampleDataKind::Multilocus;
    for (const char* option : {"--ploidy", "--min-allele-freq", "--max-alleles"}) {
        if (app.count(option) > 0 && !multilocus) {
            Fail(std::string(option) + " applies to --kind multilocus only");
        }
    }
    if (app.count("--ploidy") > 0) {
        const std::optional<std::uint64_t> ploidy = WholeNumberOf(raw.ploidy);
        if (ploidy != 1u && ploidy != 2u) {
            Fail("--ploidy: expected 1 (haploid) or 2 (diploid), found " + Quoted(raw.ploidy));
        }
        settings.ploidy = static_cast<int>(*ploidy);
    }
    if (app.count("--min-allele-freq") > 0) {
        const std::string expected = "a frequency from 0 to 1";
        const double frequency = ParseDecimal("--min-allele-freq", raw.minAlleleFreq, expected);
        if (frequency < 0 || frequency > 1) {
            Fail("--min-allele-freq: expected " + expected + ", found " +
                 Quoted(raw.minAlleleFreq));
        }
        settings.minAlleleFreq = frequency;
    }
    if (app.count("--missing") > 0) {
        if (raw.missing != "compare" && raw.missing != "skip" && raw.missing != "mean")
            Fail("--missing: expected compare, skip or mean, found " + Quoted(raw.missing));
        if (raw.missing == "mean") {
            if (!multilocus || (raw.measure != "moran" && raw.measure != "geary"))
                Fail("--missing mean applies to --measure moran and geary of multilocus "
                     "genotypes");
            settings.fillMissingWithMean = true;
        } else {
            if (!multilocus || raw.measure != "common")
                Fail("--missing applies to --measure common of multilocus genotypes (gregorius "
                     "always "
                     "leaves such loci out; moran and geary take --missing mean)");
            settings.skipUntypedLoci = raw.missing == "skip";
        }
    }
    if (app.count("--max-alleles") > 0) {
        settings.maxAlleles =
            static_cast<int>(ParseWholeNumber("--max-alleles", raw.maxAlleles, 1, kMaxAlleleCode));
    }

    if (app.count("--seed") > 0) {
        const std::optional<std::uint64_t> seed = WholeNumberOf(raw.seed);
        if (!seed || *seed > kMaxSeed) {
            Fail("--seed: expected a whole number from 0 to " + std::to_string(kMaxSeed) +
                 ", found " + Quoted(raw.seed));
        }
        settings.seed = *seed;
    }
    if (app.count("--threads") > 0) {
        settings.threads =
            static_cast<int>(ParseWholeNumber("--threads", raw.threads, 1, kMaxThreads));
    }

    settings.reportPath = OutputPath(app, "--report", raw.report);
    settings.csvPath = OutputPath(app, "--csv", raw.csv);
    settings.jsonPath = OutputPath(app, "--json", raw.json);
    settings.plotPath = OutputPath(app, "--plot", raw.plot);
    if (settings.plotPath && !BuildHasPlotting()) {
        Fail("--plot: this build has no plotting (it was built without Qt)");
    }
    if (app.count("--plot-at") > 0) {
        if (raw.plotAt == "middle")
            settings.plotPointPlace = ChartPointPlace::ClassMiddle;
        else if (raw.plotAt == "mean")
            settings.plotPointPlace = ChartPointPlace::MeanDistance;
        else
            Fail("--plot-at: expected middle or mean, found " + Quoted(raw.plotAt));
        if (!settings.plotPath)
            Fail("--plot-at applies to the plot; give --plot FILE");
    }
    settings.summaryPath = OutputPath(app, "--summary", raw.summary);
    settings.tablePath = OutputPath(app, "--table", raw.table);
    if (app.count("--correction") > 0) {
        const std::optional<Correction> correction = CorrectionByName(raw.correction);
        if (!correction) {
            Fail("--correction: expected none, bonferroni, holm or progressive, found " +
                 Quoted(raw.correction));
        }
        settings.correction = *correction;
    }
    settings.mantelLog = raw.mantelLog;
    settings.mantel = raw.mantel || raw.mantelLog;
    settings.jackknife = raw.jackknife;
    if (app.count("--regression-range") > 0) {
        if (!multilocus || (raw.measure != "loiselle" && raw.measure != "ritland"))
            Fail("--regression-range applies to --measure loiselle or ritland (kinship)");
        settings.regressionRange = ParseRegressionRange(raw.regressionRange);
    }
    if (settings.plotPath && !ChartFormatOfPath(*settings.plotPath)) {
        Fail("--plot: expected a file name ending in .svg, .png or .pdf, found " +
             Quoted(*settings.plotPath));
    }
    const auto files = OutputFileOptions(settings);
    for (std::size_t a = 0; a < std::size(files); ++a) {
        for (std::size_t b = a + 1; b < std::size(files); ++b) {
            const auto& first = *files[a].second;
            const auto& second = *files[b].second;
            if (first && second && *first != "-" && *first == *second) {
                Fail(std::string(files[a].first) + " and " + files[b].first +
                     " name the same file " + Quoted(*first));
            }
        }
    }
    settings.printPairs = raw.pairs;
    settings.quiet = raw.quiet;
    settings.pairBlocks = raw.pairBlocks;
    CheckShard(app, raw, settings);
    settings.numberSettings = NumberSettings(app);
    // Without any output asked for, the report goes to standard output.
    if (!settings.shard && !settings.reportPath && !settings.csvPath && !settings.jsonPath &&
        !settings.plotPath && !settings.summaryPath && !settings.tablePath &&
        !settings.printPairs) {
        settings.reportPath = "-";
    }
    return settings;
}

class MergeHelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: tolmara-cli merge PARTIAL... [--report FILE] [--csv FILE] [--json FILE] "
               "[--plot FILE] [--summary FILE] [--table FILE]\n";
    }
};

} // namespace

MergeCommandLine ParseMergeCommandLine(int argc, const char* const* argv) {
    CLI::App app;
    app.name("tolmara-cli merge");
    app.description("Joins the partial results of the shards of one run (--shard K/N --partial\n"
                    "FILE) and writes the outputs of that run, the same as one whole run.\n");
    auto formatter = std::make_shared<MergeHelpFormatter>();
    formatter->column_width(30);
    app.formatter(formatter);
    MergeCommandLine merge;
    app.add_option("PARTIAL", merge.partials, "The partial results, in any order")
        ->type_name("")
        ->required();
    struct Output {
        const char* option;
        const char* help;
        std::string path;
    };
    Output outputs[] = {
        {"--report", "Write the text report to FILE ('-' = standard output)", {}},
        {"--csv", "Write the CSV file to FILE", {}},
        {"--json", "Write the results as JSON to FILE", {}},
        {"--plot", "Draw the chart into FILE (.svg, .png or .pdf)", {}},
        {"--summary", "Write the readable summary to FILE", {}},
        {"--table", "Write one CSV row per class to FILE", {}},
    };
    for (Output& output : outputs)
        app.add_option(output.option, output.path, output.help)->type_name("FILE");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        merge.showHelp = true;
        merge.text = app.help();
        return merge;
    } catch (const CLI::ParseError& error) {
        throw UsageError("merge: " + std::string(error.what()));
    }
    for (const Output& output : outputs) {
        if (app.count(output.option) > 0) {
            merge.outputOptions.push_back(output.option);
            merge.outputOptions.push_back(output.path);
        }
    }
    return merge;
}

const MeasureChoice* ResolveMeasure(const KindChoice& kind, const std::string& name) {
    const MeasureChoice* measure = FindMeasure(kind, name);
    if (!measure) {
        Fail("--measure: " + Quoted(name) + " is not a measure of --kind " + kind.name +
             "; expected " + MeasureNames(kind));
    }
    return measure;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app;
    RawOptions raw;
    BuildApp(app, raw);

    CommandLine result;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = app.help();
        return result;
    } catch (const CLI::CallForVersion& version) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = std::string(version.what()) + "\n";
        return result;
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    result.settings = CheckedSettings(app, raw);
    return result;
}

std::vector<std::string> OptionNames() {
    CLI::App app;
    RawOptions raw;
    BuildApp(app, raw);
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_lnames().empty())
            names.push_back(option->get_name());
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    }
    return names;
}

// Every option not listed here, those added later included, is part of a
// run's identity (CliSettings::numberSettings).
const std::vector<std::string>& OptionsNotChangingNumbers() {
    static const std::vector<std::string> names = {
        "--help",  "--version", "--threads",       "--quiet",   "--report", "--csv",
        "--json",  "--plot",    "--plot-at",       "--summary", "--table",  "--pairs",
        "--shard", "--partial", "--export-native", "DATAFILE"};
    return names;
}

} // namespace tolmara::cli
