/*
 * Parses the tolmara-cli command line with CLI11 into raw option text, then checks that text group
 * by group into a CliSettings: data and import, distance classes, the permutation test, genotype
 * selection, the random stream, outputs and, last, sharding. The groups run in a fixed order
 * because later checks read what earlier ones set, such as the kind, the format, the seed and
 * --no-permutation. A rejected value goes to Fail with a message that names the option, and
 * CLI11's own parse errors become UsageError. The merge subcommand has a parser of its own, and
 * OptionsNotChangingNumbers decides which of the given options make up a run's identity.
 */
#include "cli/CommandLine.h"

#include "analyses/RunDriver.h"
#include "cli/OptionDeclarations.h"
#include "cli/OptionValues.h"
#include "cli/PlotOutput.h"
#include "input/Importers.h"
#include "input/ListDirectedReader.h"
#include "plot/ChartModel.h"
#include "spatial/PairBearing.h"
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

// Returns the path only when the option was given: an absent option gives nullopt, a given but
// empty name is refused, and "-" passes through to mean standard output.
std::optional<std::string> OutputPath(const CLI::App& app, const std::string& option,
                                      const std::string& path) {
    if (app.count(option) == 0)
        return std::nullopt;
    if (path.empty())
        Fail(option + ": expected a file name or '-', found an empty name");
    return path;
}

// Without --kind the data may still be multilocus genotypes: the options of
// that kind are accepted and checked once the file is read.
bool MultilocusOrUnknownKind(const CliSettings& settings) {
    return !settings.kind || settings.kind->dataKind == SampleDataKind::Multilocus;
}

// The options of a VCF file: a sheet is required, the filters are checked
// for range, and none of them goes with a format named other than vcf.
void CheckVcfOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    // Each VCF option given is recorded in vcfOptionsGiven whatever the format, so it can still be
    // refused once a format recognised from the content turns out not to be VCF.
    for (const char* option : {"--samples-subset", "--min-maf", "--max-missing", "--regions"}) {
        if (app.count(option) == 0)
            continue;
        settings.vcfOptionsGiven.emplace_back(option);
        if (settings.format && *settings.format != DataFileFormat::Vcf) {
            Fail(std::string(option) + " applies to VCF files only, not to --format " +
                 FormatName(*settings.format));
        }
    }
    // Comparing the optional with DataFileFormat::Vcf is false when --format is absent, so here
    // the sheet is required only when vcf is named explicitly.
    if (settings.format == DataFileFormat::Vcf && !settings.samplesPath) {
        Fail("--format vcf needs --samples SHEET: a VCF file gives no positions, the sheet "
             "gives them (id and x, y or lon, lat)");
    }
    if (raw.samplesSubset && !settings.samplesPath)
        Fail("--samples-subset needs --samples SHEET: it keeps the samples the sheet lists");
    // The flag is copied even when false, so it replaces whatever default VcfReadOptions holds.
    settings.vcf.samplesSubset = raw.samplesSubset;
    if (app.count("--min-maf") > 0) {
        const std::string expected = "a frequency from 0 to 0.5";
        // A value that parses but lies out of range, such as --min-maf 0.6, fails the range check
        // that follows and is quoted back as typed.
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
    // Without --class-scheme the kind stays at ClassScheme's default and raw.classScheme is not
    // looked at.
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
    // --limits is required with the limits scheme and refused with every other kind, so a mismatch
    // in either direction fails here.
    if (limits != (app.count("--limits") > 0)) {
        Fail(limits ? "--class-scheme limits needs --limits L1,L2,..."
                    : "--limits applies to --class-scheme limits only");
    }
    if (limits)
        scheme.Limits = ParseLimits(raw.limits);
    // Count and limits schemes always take the upper boundary rule. --classes stays allowed for
    // count, while --class-size is refused for both and --classes is refused for limits.
    if (scheme.Kind != ClassSchemeKind::Width) {
        scheme.Boundary = BoundaryRule::Upper;
        for (const char* option : {"--class-size", "--classes"}) {
            const bool allowed = std::string_view(option) == "--classes" && !limits;
            if (app.count(option) > 0 && !allowed) {
                Fail(std::string(option) + " does not apply to --class-scheme " + raw.classScheme);
            }
        }
    }
    // Boundary is already set to upper above before --boundary is read, so an explicit upper is
    // accepted for any kind and only strict is checked against the kind.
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
    // A trailing % turns the value into a fraction: "25%" gives MaxDistance 0.25 with
    // MaxDistanceIsFraction set, "150%" and "0%" fail, and "150" is a plain distance of 150.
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
    // --partial is read first so that it can be refused without --shard and required with it.
    settings.partialPath = OutputPath(app, "--partial", raw.partial);
    if (app.count("--shard") == 0) {
        if (settings.partialPath)
            Fail("--partial goes with --shard");
        return;
    }
    // K and N: digits only, 1 <= K <= N <= the largest permutation count.
    const std::size_t slash = raw.shard.find('/');
    // Returns 0 for text that is empty, not all digits, not fully read or out of range; valid
    // parts are at least 1, so 0 marks a failure.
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
    // Without a slash both parts are 0. "3/8" gives shard 3 of 8, while "8/3", "0/4" and "3" are
    // refused.
    const long long shard = slash == std::string::npos ? 0 : number(text.substr(0, slash));
    const long long count = slash == std::string::npos ? 0 : number(text.substr(slash + 1));
    if (shard == 0 || count == 0 || shard > count) {
        Fail("--shard: expected K/N, shard K of N with 1 <= K <= N, found " + Quoted(raw.shard));
    }
    settings.shard = static_cast<int>(shard);
    settings.shardCount = static_cast<int>(count);
    if (!settings.partialPath)
        Fail("--shard needs --partial FILE for its partial result");
    // noPermutation and seed were set by earlier checks in CheckedSettings, which is why
    // CheckShard runs after them.
    if (settings.noPermutation)
        Fail("--shard splits the permutations; with --no-permutation there are none");
    if (!settings.seed)
        Fail("--shard needs --seed: every shard must draw the permutations of the same run");
    // Any of these outputs given at all is refused, whatever its path, since the merge writes
    // them.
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
    // The exclusion list is matched against each option's CLI11 name, so every entry must be
    // spelled as get_name returns it, such as "--threads" or the positional "DATAFILE".
    const std::vector<std::string>& excluded = OptionsNotChangingNumbers();
    std::vector<RunSetting> settings;
    // Options are kept in declaration order with their values as typed, so --permutations 999
    // becomes {"--permutations", {"999"}}; options not given are skipped.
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

// The kind, the measure, the data file and how it is imported.
void CheckDataOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    // Without --kind the kind follows from the file's format, known only
    // once it is read: the measure is checked then.
    settings.measureName = raw.measure;
    // For a named kind, an unknown --measure is refused here through ResolveMeasure, before any
    // file is read.
    if (app.count("--kind") > 0) {
        settings.kind = FindKind(raw.kind);
        if (!settings.kind) {
            Fail("--kind: expected " + KindNames() + ", found " + Quoted(raw.kind));
        }
        settings.measure = ResolveMeasure(*settings.kind, raw.measure);
    }
    settings.dataFile = raw.dataFile;
    // FormatByName gives an empty result for an unknown name, which is refused together with the
    // list of formats.
    if (app.count("--format") > 0) {
        settings.format = FormatByName(raw.format);
        if (!settings.format) {
            Fail("--format: expected native, genepop, genalex, spagedi, fstat, structure, "
                 "genetix or vcf, found " +
                 Quoted(raw.format));
        }
    }
    // The columns are parsed with the format, which is still absent when --format was not given.
    if (app.count("--structure-columns") > 0)
        settings.structureColumns = ParseStructureColumns(raw.structureColumns, settings.format);
    if (app.count("--samples") > 0) {
        if (raw.samples.empty())
            Fail("--samples: expected a file name, found an empty name");
        // Only a format named on the command line as native is refused here; a native file
        // recognised from its content is not known at this point.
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
    // Runs after --format and --samples are read, because it checks both.
    CheckVcfOptions(app, raw, settings);
    if (app.count("--distances") > 0) {
        if (raw.distances.empty())
            Fail("--distances: expected a file name, found an empty name");
        settings.distancesPath = raw.distances;
    }
    settings.exportNativePath = OutputPath(app, "--export-native", raw.exportNative);
    // An unknown kind passes this check; only a named kind other than these two data kinds is
    // refused.
    if (settings.exportNativePath && settings.kind &&
        settings.kind->dataKind != SampleDataKind::Multilocus &&
        settings.kind->dataKind != SampleDataKind::Allel) {
        Fail("--export-native applies to --kind multilocus and frequencies only");
    }
}

// Distances and distance classes.
void CheckClassOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    // Whether --coords and --ploidy were typed is kept apart from their values, so that when they
    // are absent a value from an imported file can take their place.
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
    // The scheme is checked after --classes and --class-size are stored; CheckedScheme refuses
    // them for schemes they do not fit.
    settings.scheme = CheckedScheme(app, raw);
    // With --file-classes every option that shapes the classes is refused, and so is --boundary
    // strict, while --boundary upper is allowed.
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
}

// The permutation test and the entries left out.
void CheckTestOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    // Set before --permutations is read, so that the two options can be refused when both are
    // given.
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
    // The --skip text is split even when the option was not given; names and numbers stay as text
    // until the data is loaded.
    settings.skip = SplitSkipList(raw.skip);
}

// The options of multilocus genotypes: ploidy, alleles, missing data.
void CheckDataSelectionOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    // The measure is compared as typed in raw.measure, so these checks also apply when --kind is
    // absent and no measure has been resolved.
    const bool multilocus = MultilocusOrUnknownKind(settings);
    for (const char* option : {"--ploidy", "--min-allele-freq", "--max-alleles"}) {
        if (app.count(option) > 0 && !multilocus) {
            Fail(std::string(option) + " applies to --kind multilocus only");
        }
    }
    if (app.count("--ploidy") > 0) {
        const std::optional<std::uint64_t> ploidy = WholeNumberOf(raw.ploidy);
        // An unparsable value gives an empty optional, which compares unequal to both 1 and 2 and
        // so is refused before the dereference below.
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
        // mean is accepted only for moran and geary, compare and skip only for common; compare
        // leaves skipUntypedLoci false and skip sets it.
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
}

// The random stream and the threads.
void CheckRunOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    // WholeNumberOf gives an empty result for text that is not a whole number. Seeds from 0 to
    // kMaxSeed are accepted, and without --seed the seed stays unset.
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
}

// The directional analysis: sectors or bearing weights, not both.
void CheckDirectionOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    const bool sectors = app.count("--directions") > 0;
    const bool weights = app.count("--bearing-weights") > 0;
    if (sectors && weights)
        Fail("--directions and --bearing-weights exclude each other; give one of them");
    // Sectors need at least 1 direction and bearing weights at least 2, both at most
    // kMostDirections.
    if (sectors) {
        settings.directions.Mode = DirectionMode::Sectors;
        settings.directions.Count =
            static_cast<int>(ParseWholeNumber("--directions", raw.directions, 1, kMostDirections));
    } else if (weights) {
        settings.directions.Mode = DirectionMode::Weights;
        settings.directions.Count = static_cast<int>(
            ParseWholeNumber("--bearing-weights", raw.bearingWeights, 2, kMostDirections));
    } else if (raw.compass) {
        Fail("--compass applies to a directional analysis; give --directions or "
             "--bearing-weights");
    }
    settings.directions.Compass = raw.compass;
}

// The outputs, the statistics beyond the classes, and no two outputs to one file.
void CheckOutputOptions(const CLI::App& app, const RawOptions& raw, CliSettings& settings) {
    settings.reportPath = OutputPath(app, "--report", raw.report);
    settings.csvPath = OutputPath(app, "--csv", raw.csv);
    settings.jsonPath = OutputPath(app, "--json", raw.json);
    settings.plotPath = OutputPath(app, "--plot", raw.plot);
    // The build check comes first, so in a build without plotting a plot request is refused before
    // its file name is looked at.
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
    // --mantel-log turns on the Mantel test as well, so --mantel is not needed with it.
    settings.mantel = raw.mantel || raw.mantelLog;
    settings.jackknife = raw.jackknife;
    if (app.count("--regression-range") > 0) {
        if (!MultilocusOrUnknownKind(settings) ||
            (raw.measure != "loiselle" && raw.measure != "ritland"))
            Fail("--regression-range applies to --measure loiselle or ritland (kinship)");
        settings.regressionRange = ParseRegressionRange(raw.regressionRange);
    }
    CheckDirectionOptions(app, raw, settings);
    // Computed once, after the kind is known, for both --r-corrected and --bootstrap.
    const bool smousePeakall = MultilocusOrUnknownKind(settings) && raw.measure == "smouse-peakall";
    if (raw.rCorrected) {
        if (!smousePeakall)
            Fail("--r-corrected applies to --measure smouse-peakall");
        settings.correctedR = true;
    }
    if (app.count("--bootstrap") > 0) {
        if (!smousePeakall)
            Fail("--bootstrap applies to --measure smouse-peakall");
        settings.bootstraps = static_cast<int>(ParseWholeNumber(
            "--bootstrap", raw.bootstrap, 1, static_cast<long long>(kMaxPermutationCount)));
    }
    // ChartFormatOfPath takes the chart format from the extension; a path without .svg, .png or
    // .pdf is refused.
    if (settings.plotPath && !ChartFormatOfPath(*settings.plotPath)) {
        Fail("--plot: expected a file name ending in .svg, .png or .pdf, found " +
             Quoted(*settings.plotPath));
    }
    const auto files = OutputFileOptions(settings);
    // Every pair of output files is compared once by its path as typed. "-" may be shared, so
    // --report - --csv - passes, while --csv out.csv --json out.csv fails and names --csv and
    // --json.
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
}

// Group order matters: the data group sets kind and format for the class, selection and output
// checks, the test and run groups set noPermutation and seed for CheckShard, and all outputs are
// known before the default report is chosen.
CliSettings CheckedSettings(const CLI::App& app, const RawOptions& raw) {
    CliSettings settings;
    CheckDataOptions(app, raw, settings);
    CheckClassOptions(app, raw, settings);
    CheckTestOptions(app, raw, settings);
    CheckDataSelectionOptions(app, raw, settings);
    CheckRunOptions(app, raw, settings);
    CheckOutputOptions(app, raw, settings);
    settings.printPairs = raw.pairs;
    settings.quiet = raw.quiet;
    settings.pairBlocks = raw.pairBlocks;
    CheckShard(app, raw, settings);
    // Read from the CLI11 app rather than from settings, so the options are listed as typed.
    settings.numberSettings = NumberSettings(app);
    // Without any output asked for, the report goes to standard output.
    if (!settings.shard && !settings.reportPath && !settings.csvPath && !settings.jsonPath &&
        !settings.plotPath && !settings.summaryPath && !settings.tablePath &&
        !settings.printPairs) {
        // A shard never gets the default report, and --export-native alone does not prevent it,
        // since it is not among the outputs tested here.
        settings.reportPath = "-";
    }
    return settings;
}

// Replaces CLI11's generated usage line with a fixed one that lists the merge outputs.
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
    // The partials are required, so a merge with no files is a parse error and becomes a
    // UsageError.
    app.add_option("PARTIAL", merge.partials, "The partial results, in any order")
        ->type_name("")
        ->required();
    struct Output {
        const char* option;
        const char* help;
        std::string path;
    };
    // Each Output's path is bound to its option by reference, so the array must stay alive until
    // the options are read back below.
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
        // Help is returned with its text before any output option is collected.
        merge.showHelp = true;
        merge.text = app.help();
        return merge;
    } catch (const CLI::ParseError& error) {
        throw UsageError("merge: " + std::string(error.what()));
    }
    // Output words are stored as option then path, in the order of this table and not as typed:
    // --csv a.csv --report - gives {"--report", "-", "--csv", "a.csv"}.
    for (const Output& output : outputs) {
        if (app.count(output.option) > 0) {
            merge.outputOptions.push_back(output.option);
            merge.outputOptions.push_back(output.path);
        }
    }
    return merge;
}

// An unknown name is refused with the list of the kind's measures.
const MeasureChoice* ResolveMeasure(const KindChoice& kind, const std::string& name) {
    const MeasureChoice* measure = FindMeasure(kind, name);
    if (!measure) {
        Fail("--measure: " + Quoted(name) + " is not a measure of --kind " + kind.name +
             "; expected " + MeasureNames(kind));
    }
    return measure;
}

// Help and version end parsing early with their text and no settings; any other parse error
// becomes a UsageError that carries CLI11's message, and a parsed line goes through
// CheckedSettings.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app;
    RawOptions raw;
    DeclareOptions(app, raw);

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

// Builds a separate app from the same DeclareOptions, so the names match those ParseCommandLine
// accepts. An option without long names, such as the positional data file, gives its single name;
// any other option gives each of its long names with -- in front.
std::vector<std::string> OptionNames() {
    CLI::App app;
    RawOptions raw;
    DeclareOptions(app, raw);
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
    // A function-local static, so the list is built once and the returned reference stays valid.
    static const std::vector<std::string> names = {
        "--help",  "--version", "--threads",       "--quiet",   "--report", "--csv",
        "--json",  "--plot",    "--plot-at",       "--summary", "--table",  "--pairs",
        "--shard", "--partial", "--export-native", "DATAFILE"};
    return names;
}

} // namespace tolmara::cli
