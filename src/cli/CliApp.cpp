/*
 * Drives the command-line program: a run parses its options, loads or imports the data file,
 * checks every output destination and the memory before any analysis, runs the analysis and
 * composes all outputs before writing any of them. A run can instead be a shard that writes only a
 * partial result, or a merge that reads partial results, rebuilds the shards' command line and
 * reruns it with their permutations supplied. BatchRun carries the settings through Run, and
 * LoadData completes them from the data file. Known errors become one message on err and an exit
 * code.
 */
#include "cli/CliApp.h"

#include "cli/CommandLine.h"
#include "cli/PlotOutput.h"
#include "cli/ProgressDisplay.h"
#include "cli/RunMessages.h"
#include "cli/ShardMerge.h"
#include "input/DistanceMatrixReader.h"
#include "input/InputError.h"
#include "input/Loaders.h"
#include "output/FileOutput.h"
#include "output/NativeDataText.h"
#include "output/ResultsText.h"
#include "output/RunSummary.h"
#include "permutation/RandomStreams.h"
#include "spatial/DistanceClasses.h"
#include "spatial/SettingsConfirmation.h"
#include "spatial/SpatialDistance.h"
#include "workspace/DataSetInstall.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace tolmara::cli {

namespace {

// Every problem or warning line on err starts with one of these, apart from the importer's summary
// lines, which start with "import: ".
constexpr const char* kErrorPrefix = "tolmara-cli: error: ";
constexpr const char* kWarningPrefix = "tolmara-cli: warning: ";
constexpr const char* kLooksGeographicWarning =
    "these positions look like longitude/latitude (every x within -180..180, every y within "
    "-90..90, in degrees' decimals) but are read as X/Y; give --coords geographic for "
    "great-circle distances in km, or --coords planar to keep X/Y without this warning";

// Writes a single error line and returns the code for a failed run, so a caller can return the
// call's value directly.
int Failure(std::ostream& err, const std::string& message) {
    err << kErrorPrefix << message << '\n';
    return kExitFailure;
}

// Adds a pointer to --help and returns kExitUsage rather than kExitFailure, so a wrong option can
// be told apart from a run that failed.
int UsageFailure(std::ostream& err, const std::string& message) {
    err << kErrorPrefix << message << "\nRun 'tolmara-cli --help' for the options.\n";
    return kExitUsage;
}

// Continuous traits and RAPD bands take their names from TraitNames and every other kind from
// LocusNames; ApplySkipList picks its list with this.
bool UsesTraitNames(SampleDataKind kind) {
    return kind == SampleDataKind::Kontinuierlich || kind == SampleDataKind::RAPD;
}

// Used only in --skip messages; the default branch words every kind other than the two named ones
// as loci.
const char* EntryWord(SampleDataKind kind, bool plural) {
    switch (kind) {
    case SampleDataKind::Kontinuierlich:
        return plural ? "traits" : "trait";
    case SampleDataKind::RAPD:
        return plural ? "bands" : "band";
    default:
        return plural ? "loci" : "locus";
    }
}

// Strips spaces, tabs and carriage returns from both ends, so a name read with trailing whitespace
// still matches a --skip entry; an all-blank name gives an empty string.
std::string TrimmedName(const std::string& name) {
    const auto first = name.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = name.find_last_not_of(" \t\r");
    return name.substr(first, last - first + 1);
}

// Leaves out the loci, traits or bands named by --skip: an entry of digits
// only is a 1-based number, any other entry a name (all entries of that
// name). An entry that matches nothing is a usage error.
void ApplySkipList(const CliSettings& settings, DataSetFields& data) {
    const std::vector<std::string>& names =
        UsesTraitNames(data.DataKind) ? data.TraitNames : data.LocusNames;
    const std::size_t count = data.LocusSelected.size();
    for (const std::string& entry : settings.skip) {
        // An empty entry also counts as digits only: from_chars reads nothing, number stays 0, and
        // the entry is refused as out of range.
        const bool isNumber = entry.find_first_not_of("0123456789") == std::string::npos;
        if (isNumber) {
            std::size_t number = 0; // stays 0 when too large to read: out of range either way
            std::from_chars(entry.data(), entry.data() + entry.size(), number);
            // With 12 loci, entries 0 and 13 are refused, while entry 3 clears LocusSelected[2].
            if (number < 1 || number > count) {
                throw UsageError("--skip: there is no " +
                                 std::string(EntryWord(data.DataKind, false)) + " " + entry + "; " +
                                 settings.dataFile + " has " + std::to_string(count) + " " +
                                 EntryWord(data.DataKind, true));
            }
            data.LocusSelected[number - 1] = 0;
            continue;
        }
        bool found = false;
        // The loop is bounded by both sizes, so a names list longer than the selection is never
        // read past it; a name shared by several entries clears all of them, and clearing an entry
        // that is already cleared is no error.
        for (std::size_t k = 0; k < names.size() && k < count; ++k) {
            if (TrimmedName(names[k]) == entry) {
                data.LocusSelected[k] = 0;
                found = true;
            }
        }
        if (!found) {
            throw UsageError("--skip: no " + std::string(EntryWord(data.DataKind, false)) + " of " +
                             settings.dataFile + " is named '" + entry + "'");
        }
    }
}

// Hands the skip list to the importer as a callback, so imported entries are left out by the same
// rules; the lambda holds a reference to settings, which must outlive the import.
ImportOptions ImportOptionsOf(const CliSettings& settings) {
    ImportOptions options;
    options.matchSamplesByOrder = settings.matchSamplesByOrder;
    options.structureColumns = settings.structureColumns;
    options.selectLoci = [&settings](DataSetFields& data) { ApplySkipList(settings, data); };
    return options;
}

// path is a reference, so a NamedOutput must not outlive the optional it names; each use here
// builds it and uses it within the same function.
struct NamedOutput {
    const char* what; // "report", "CSV file", "JSON file"
    const std::optional<std::string>& path;
};

// Why a file output could not be written, found before the run so that a
// mistyped folder does not cost a long run; empty when it looks writable.
std::string DestinationProblem(const NamedOutput& output) {
    // No path means the output was not asked for, and "-" means standard output; neither has a
    // folder to check.
    if (!output.path || *output.path == "-")
        return {};
    namespace fs = std::filesystem;
    const fs::path path(*output.path);
    std::error_code error;
    const std::string prefix =
        std::string("cannot write the ") + output.what + " to '" + *output.path + "': ";
    // Passing error makes a failing status query return false instead of throwing.
    if (fs::is_directory(path, error))
        return prefix + "it is a folder";
    // A bare file name has no parent path, so its folder is the working directory.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
        return prefix + "the folder '" + folder.string() + "' does not exist";
    }
    // A folder that exists but cannot take new files is refused as well.
    if (::access(folder.c_str(), W_OK) != 0) {
        return prefix + "no permission to create files in '" + folder.string() + "'";
    }
    // An existing file without write permission is refused, as writing it
    // would be: no output is written when another one cannot be.
    const fs::file_status status = fs::status(path, error);
    const auto writeBits =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // The file is refused when no write bit is set at all, even if access reports it writable, or
    // when access denies writing.
    if (fs::is_regular_file(status) && ((status.permissions() & writeBits) == fs::perms::none ||
                                        ::access(path.c_str(), W_OK) != 0)) {
        return prefix + "the file is read-only";
    }
    return {};
}

// The file's bytes; empty when it cannot be read (the loader has read it).
std::string FileBytes(const std::string& path) {
    // An unreadable file gives an empty string, whose size 0 and fingerprint then stand for it in
    // the run identity.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string AbsolutePath(const std::string& path) {
    // Made absolute and lexically normalised, so that "./a/../d.txt" and "d.txt" give the same
    // path.
    return std::filesystem::absolute(path).lexically_normal().string();
}

// What the shards of one run share: the settings that change numbers and the
// contents of the data file and of the other files the run reads.
RunIdentity IdentityOfRun(const CliSettings& settings) {
    // The whole data file is read into memory so its size and fingerprint can go into the
    // identity.
    const std::string bytes = FileBytes(settings.dataFile);
    RunIdentity run;
    run.programVersion = TOLMARA_VERSION;
    run.settings = settings.numberSettings;
    run.dataFile = AbsolutePath(settings.dataFile);
    run.dataBytes = bytes.size();
    run.dataFingerprint = ContentFingerprint(bytes);
    std::vector<RunSetting> contents;
    for (RunSetting& setting : run.settings) {
        // Only settings whose option is one of the input-file options get a contents entry; every
        // other setting is kept as it is.
        const std::vector<std::string>& inputs = InputFileOptions();
        if (std::find(inputs.begin(), inputs.end(), setting.option) == inputs.end())
            continue;
        // One entry per input option, holding one size-and-fingerprint value per path, in the same
        // order as the paths.
        RunSetting entry{ContentsEntryName(setting.option), {}};
        for (std::string& path : setting.values) {
            const std::string fileBytes = FileBytes(path);
            entry.values.push_back(std::to_string(fileBytes.size()) + " bytes, fingerprint " +
                                   ContentFingerprint(fileBytes));
            // The file is read under the path as given, and only then is the setting's path
            // replaced by its absolute form.
            path = AbsolutePath(path);
        }
        contents.push_back(std::move(entry));
    }
    // Contents entries go after all the settings, so the settings keep their order and the entries
    // follow in the same order.
    run.settings.insert(run.settings.end(), contents.begin(), contents.end());
    return run;
}

// The input file of the merged run that differs from the one the shards read.
std::optional<std::string> ChangedInputFile(const RunIdentity& now, const RunIdentity& shards) {
    // The data file is compared by size and fingerprint, not by path, so the same bytes under
    // another path still match.
    if (now.dataBytes != shards.dataBytes || now.dataFingerprint != shards.dataFingerprint)
        return "the data file '" + shards.dataFile + "'";
    for (const RunSetting& setting : shards.settings) {
        // Only contents entries are compared; one found unchanged among the current run's settings
        // means that file has not changed.
        if (!IsContentsEntry(setting))
            continue;
        if (std::find(now.settings.begin(), now.settings.end(), setting) != now.settings.end())
            continue;
        // The option is recovered by dropping as many leading characters as ContentsEntryName
        // produces for an empty option.
        const std::string option = setting.option.substr(ContentsEntryName("").size());
        for (const RunSetting& file : shards.settings) {
            // The shards' own setting of that option gives the path for the message; without one,
            // only the option is named.
            if (file.option == option && !file.values.empty())
                return "the file '" + file.values.front() + "' of " + option;
        }
        return "the file of " + option;
    }
    return std::nullopt;
}

// Nothing happens for an output that was not asked for; "-" goes to out and is flushed at once, so
// a failed write is reported for this output.
void WriteOutput(const NamedOutput& output, const std::string& content, std::ostream& out) {
    if (!output.path)
        return;
    if (*output.path == "-") {
        out << content << std::flush;
        if (!out)
            throw OutputError(std::string("cannot write the ") + output.what +
                              " to standard output");
        return;
    }
    WriteTextFile(*output.path, content);
}

// The settings a summary lists beyond those the results record.
SummaryOptions SummaryOptionsOf(const CliSettings& settings) {
    SummaryOptions options;
    options.correction = settings.correction;
    std::string skipped;
    // Entries are joined in the order given, so 3 and ATP2 give "3, ATP2".
    for (const std::string& entry : settings.skip)
        skipped += (skipped.empty() ? "" : ", ") + entry;
    options.extraSettings.emplace_back("left out", skipped.empty() ? "none" : skipped);
    // Ploidy, minimum allele frequency and maximum alleles are listed only for the multilocus
    // kind; kind is checked first because it can still be empty.
    if (settings.kind && settings.kind->dataKind == SampleDataKind::Multilocus) {
        options.extraSettings.emplace_back("ploidy", std::to_string(settings.ploidy));
        char text[32];
        // %.15g prints up to 15 significant digits without trailing zeros, so 0.05 prints as 0.05.
        std::snprintf(text, sizeof text, "%.15g", settings.minAlleleFreq);
        options.extraSettings.emplace_back("min allele freq", text);
        options.extraSettings.emplace_back("max alleles", std::to_string(settings.maxAlleles));
    }
    return options;
}

// One batch run from its settings to its outputs. Run loads the data first, which completes
// settings_, and every later step uses the completed settings; out_, err_ and environment_ are
// references that must outlive Run.
class BatchRun {
  public:
    // `merged`: the permutations of the shards of this run, for a merge.
    // `partialText`: where a shard's partial result goes instead of its file.
    BatchRun(const CliSettings& settings, std::ostream& out, std::ostream& err,
             const CliEnvironment& environment, const MergedRun* merged = nullptr,
             std::string* partialText = nullptr)
        : settings_(settings), out_(out), err_(err), environment_(environment), merged_(merged),
          partialText_(partialText) {}

    int Run();

  private:
    void Warn(const std::string& message) { err_ << kWarningPrefix << message << '\n'; }
    int WriteOutputs(const Workspace& workspace);
    void WritePairsList(const Workspace& workspace);
    DataSetFields LoadData();
    // The request of the run but for its seed and progress display.
    RunRequest PlannedRequest() const;

    // The settings as given, completed once the data file is read: the kind
    // and measure when --kind was left out, the co-ordinates and ploidy an
    // imported file brings.
    CliSettings settings_;
    std::ostream& out_;
    std::ostream& err_;
    const CliEnvironment& environment_;
    // Set only for a merge: its permutation statistics replace newly drawn ones, and its recorded
    // run is checked against the current inputs.
    const MergedRun* merged_;
    // Set by RunShard: a shard's partial result is stored here instead of being written to the
    // --partial path.
    std::string* partialText_;
};

// A native file is read by the loader of its kind; a file of another
// program is imported, its summary written to stderr.
DataSetFields BatchRun::LoadData() {
    // Leading columns named: the file is a STRUCTURE file, which its
    // content may not show. With --kind, content no importer recognises is
    // read as a native file of the kind.
    const DataFileFormat format = settings_.format                      ? *settings_.format
                                  : !settings_.structureColumns.empty() ? DataFileFormat::Structure
                                  : settings_.kind ? RecognizeFileFormatOfKind(settings_.dataFile)
                                                   : RecognizeFileFormat(settings_.dataFile);
    // VCF-only options are refused for any other format before the data is read; only the first
    // one given is named.
    if (format != DataFileFormat::Vcf && !settings_.vcfOptionsGiven.empty()) {
        throw UsageError(settings_.vcfOptionsGiven.front() + " applies to VCF files only; " +
                         settings_.dataFile + " is a " + FormatTitle(format) + " file");
    }
    // A native file needs --kind because its content does not say the kind, and it has no sample
    // sheet or file classes to take.
    if (format == DataFileFormat::Native) {
        if (!settings_.kind) {
            throw UsageError("--kind is required for a native data file (" +
                             std::string(settings_.dataFile) +
                             "): multilocus, frequencies, traits or bands");
        }
        if (settings_.samplesPath)
            throw UsageError("--samples applies to imported files only; " + settings_.dataFile +
                             " is a native file");
        if (settings_.fileClasses)
            throw UsageError("--file-classes applies to imported files only; " +
                             settings_.dataFile + " is a native file");
        DataSetFields data = LoadDataFile(settings_.kind->dataKind, settings_.dataFile);
        // A native file does not say how its positions are meant.
        if (!settings_.coordsGiven && !settings_.distancesPath &&
            PositionsLookGeographic(data.PosX, data.PosY)) {
            Warn(kLooksGeographicWarning);
        }
        return data;
    }
    // A VCF file holds no positions, so the sample sheet is required.
    if (format == DataFileFormat::Vcf && !settings_.samplesPath) {
        throw UsageError("--samples is required for a VCF file (" + settings_.dataFile +
                         "): the sample sheet gives the positions (id and x, y or lon, lat)");
    }
    // An imported file given without --kind is analysed as multilocus, with the measure name
    // resolved for that kind.
    if (!settings_.kind) {
        settings_.kind = FindKindOf(SampleDataKind::Multilocus);
        settings_.measure = ResolveMeasure(*settings_.kind, settings_.measureName);
    }
    const SampleDataKind kind = settings_.kind->dataKind;
    // Imported genotypes can only be analysed as multilocus data or allele frequencies.
    if (kind != SampleDataKind::Multilocus && kind != SampleDataKind::Allel) {
        throw UsageError(std::string("--kind: the genotypes of a ") + FormatTitle(format) +
                         " file are analysed as multilocus or frequencies, not " +
                         settings_.kind->name);
    }
    // Co-ordinates are passed only when --coords was given; otherwise the importer decides, and
    // coordKind takes its choice.
    ImportedDataSet imported = ImportDataFile(
        settings_.dataFile, format, kind, settings_.samplesPath,
        settings_.coordsGiven ? std::optional<double>(settings_.coordKind) : std::nullopt,
        settings_.fileClasses, settings_.vcf, ImportOptionsOf(settings_));
    settings_.coordKind = imported.coordKind;
    // Classes from the file replace the scheme, but the maximum-distance cap from the command line
    // is kept; the class count is taken only for a count scheme.
    if (settings_.fileClasses) {
        const ClassScheme cap = settings_.scheme;
        settings_.scheme = imported.fileClasses->scheme;
        settings_.scheme.MaxDistance = cap.MaxDistance;
        settings_.scheme.MaxDistanceIsFraction = cap.MaxDistanceIsFraction;
        if (settings_.scheme.Kind == ClassSchemeKind::Count)
            settings_.classCount = imported.fileClasses->classCount;
    }
    // The file's ploidy is used unless --ploidy was given.
    if (!settings_.ploidyGiven)
        settings_.ploidy = imported.ploidy;
    for (const std::string& line : imported.summary)
        err_ << "import: " << line << '\n';
    err_ << std::flush;
    // The data is moved out of the import result, which is not used afterwards.
    return std::move(imported.data);
}

// Builds what both the memory check and the run need, without the seed or progress display. A
// merge supplies the shards' permutation statistics, a shard with pair blocks gets a block share,
// and any other shard gets its share of the permutations.
RunRequest BatchRun::PlannedRequest() const {
    RunRequest request;
    request.threads = settings_.threads;
    if (merged_) {
        request.permutationStatistics = &merged_->statistics;
        request.permutedMantelR = &merged_->mantelStatistics;
    }
    request.pairBlocks = settings_.pairBlocks;
    if (merged_ && merged_->blockParts)
        request.blockParts = &*merged_->blockParts;
    // With --shard 2 of 4 and pair blocks, blockShard becomes {2, 4}; without pair blocks,
    // ShardPermutations picks this shard's permutations instead.
    if (settings_.shard > 0 && settings_.pairBlocks) {
        request.blockShard = {settings_.shard, settings_.shardCount};
    } else if (settings_.shard > 0) {
        request.onlyPermutations = ShardPermutations(static_cast<int>(settings_.permutations),
                                                     settings_.shard, settings_.shardCount);
    }
    return request;
}

int BatchRun::Run() {
    Workspace workspace;
    try {
        // LoadData can change settings_, so every step after this sees the completed kind,
        // co-ordinates and ploidy. Each error type maps to its exit code, and two of them add a
        // hint on how to resolve them.
        InstallDataSet(workspace, LoadData());
    } catch (const RepeatedSampleIdError& error) {
        return Failure(err_, std::string(error.what()) +
                                 "; if the sheet lists the samples in the file's order, give "
                                 "--match-samples order");
    } catch (const StructureColumnsUnknownError& error) {
        return Failure(err_, std::string(error.what()) +
                                 "; name them with --structure-columns, e.g. label,pop");
    } catch (const InputError& error) {
        return Failure(err_, error.what());
    } catch (const UsageError& error) {
        return UsageFailure(err_, error.what());
    }
    for (const std::string& warning : workspace.Data.LoadWarnings)
        Warn(warning);
    try {
        // The skip list is applied to the installed data; for an imported file the importer has
        // already applied it, and clearing an entry twice leaves it cleared.
        ApplySkipList(settings_, workspace.Data);
    } catch (const UsageError& error) {
        return UsageFailure(err_, error.what());
    }
    if (settings_.distancesPath) {
        try {
            // The user's distance matrix is read with the data's sample names and replaces nothing
            // else in the data.
            workspace.Data.UserDistances =
                std::make_shared<const DistanceMatrix>(ReadDistanceMatrix(
                    *settings_.distancesPath, MatrixSampleNames(workspace.Data.Origin.SampleNames,
                                                                workspace.Data.SampleCount)));
        } catch (const InputError& error) {
            return Failure(err_, error.what());
        }
    }
    std::optional<RunIdentity> identity;
    // Only shards and merges need the identity, and building it reads every input file again.
    if (settings_.shard > 0 || merged_) {
        identity = IdentityOfRun(settings_);
        // A merge stops if any input differs from what the shards read, since their permutations
        // would not belong to this data.
        if (merged_) {
            if (const auto changed = ChangedInputFile(*identity, merged_->run))
                return Failure(err_,
                               *changed + " has changed since the partial results were written");
        }
    }

    // Every destination, the partial result included, is checked before the long run, so a
    // mistyped path fails at once.
    const NamedOutput outputs[] = {{"report", settings_.reportPath},
                                   {"CSV file", settings_.csvPath},
                                   {"JSON file", settings_.jsonPath},
                                   {"plot", settings_.plotPath},
                                   {"partial result", settings_.partialPath},
                                   {"summary", settings_.summaryPath},
                                   {"table", settings_.tablePath},
                                   {"native data file", settings_.exportNativePath}};
    // The first problem found in this order ends the run.
    for (const NamedOutput& output : outputs) {
        const std::string problem = DestinationProblem(output);
        if (!problem.empty())
            return Failure(err_, problem);
    }

    // A run the memory cannot hold is refused before any pass over the pairs
    // (the default class size and the settings step each take one).
    if (!OnlyPairsList(settings_)) {
        // The memory check runs on a copy of the settings applied to a throwaway workspace, so the
        // real workspace goes through the settings step only once, below.
        RunSettings planned = settings_;
        planned.classSize = settings_.classSize.value_or(1.0); // the memory does not depend on it
        Workspace plan;
        ApplyRunSettings(planned, plan);
        // A refusal is reported with the same message text used for a run that did not finish.
        if (const std::optional<RunOutcome> refusal = RefuseRunBeyondMemory(
                workspace.Data, plan.Settings, plan.Options, PlannedRequest()))
            return Failure(err_, RunMessageText(*refusal, settings_));
    }
    ApplyRunSettings(settings_, workspace);

    // The general settings are checked once they have been applied to the data; an error ends the
    // run, while warnings are only printed.
    const SettingsConfirmation confirmation = ConfirmGeneralSettings(workspace, settings_.threads);
    if (!confirmation.error.empty())
        return Failure(err_, DataFileMessage(settings_, confirmation.error));
    for (const std::string& warning : confirmation.warnings)
        Warn(warning);
    // The pairs list alone needs only the settings step, not an analysis.
    if (OnlyPairsList(settings_)) {
        try {
            WritePairsList(workspace);
        } catch (const OutputError& error) {
            return Failure(err_, error.what());
        }
        return kExitSuccess;
    }

    RunRequest request = PlannedRequest();
    // Saved now so that, after the run, it still tells a permutation shard apart from a full run.
    std::optional<PermutationRange> shardRange = request.onlyPermutations;
    // The seed comes from --seed first, then is 0 when nothing is permuted, and is otherwise drawn
    // and printed so the run can be repeated with --seed.
    if (settings_.seed) {
        request.seed = *settings_.seed;
    } else if (settings_.noPermutation) {
        request.seed = 0; // nothing is drawn: the outputs stay the same from run to run
    } else {
        request.seed = DrawSeed(environment_);
        err_ << "seed: " << *request.seed << '\n' << std::flush;
    }

    std::optional<ProgressDisplay> progress;
    // Progress is shown only on a terminal, not with --quiet and not without permutations; the
    // lambda refers to the optional, which lives until Run returns.
    if (environment_.stderrIsTerminal && !settings_.quiet && !settings_.noPermutation) {
        progress.emplace(err_);
        request.progress = [&progress](int done, int total) { progress->Update(done, total); };
    }

    RunControl ownControl;
    // An embedding program can pass its own control to cancel the run from outside; otherwise a
    // local control is used that nothing here cancels.
    RunControl& control = environment_.control ? *environment_.control : ownControl;
    // Checked before starting, so a cancel that arrived during loading ends the run without any
    // analysis.
    if (control.CancelRequested.load())
        return Failure(err_, "cancelled");

    RunOutcome outcome = RunAnalysis(workspace, request, control);
    if (progress)
        progress->Finish();
    for (const std::string& warning : outcome.warnings) {
        Warn(warning);
        // The hint follows only a warning that starts with that text, and only when untyped loci
        // are not already skipped.
        if (warning.rfind("Missing alleles (-1)", 0) == 0 && !settings_.skipUntypedLoci)
            Warn("--missing skip leaves a locus with a missing allele out of each pair's mean.");
    }
    if (outcome.status == RunStatus::Cancelled)
        return Failure(err_, "cancelled");
    // Any status other than finished or cancelled gets its own message from RunMessageText.
    if (outcome.status != RunStatus::Finished)
        return Failure(err_, RunMessageText(outcome, settings_));
    // A run that returns block parts writes them as its partial result and skips ApplyRunOutcome
    // and all reports; it relies on the identity made above for shards and merges.
    if (outcome.blockParts) {
        try {
            const std::string partial = FormatPartialResult(
                BlockShardPartial(*identity, *outcome.blockParts, *request.seed));
            // RunShard collects the text; a command-line shard writes it to the --partial path.
            if (partialText_)
                *partialText_ = partial;
            else
                WriteTextFile(*settings_.partialPath, partial);
        } catch (const OutputError& error) {
            return Failure(err_, error.what());
        }
        return kExitSuccess;
    }
    // The outcome is moved into the workspace and is not used after this.
    ApplyRunOutcome(workspace, std::move(outcome));

    // A permutation shard writes only its partial result, built from the identity and its
    // permutation range, and no reports.
    if (shardRange) {
        try {
            const std::string partial =
                FormatPartialResult(ShardPartial(*identity, workspace.Result, *shardRange));
            if (partialText_)
                *partialText_ = partial;
            else
                WriteTextFile(*settings_.partialPath, partial);
        } catch (const OutputError& error) {
            return Failure(err_, error.what());
        }
        return kExitSuccess;
    }
    return WriteOutputs(workspace);
}

void BatchRun::WritePairsList(const Workspace& workspace) {
    std::string list;
    // The classes formed, which with given limits or equal counts need not
    // be the number asked for.
    const int classes = static_cast<int>(workspace.Classes.ClassUpper.size());
    for (const std::string& line :
         PairsPerClassLines(workspace.Classes, classes, environment_.decimalSymbol)) {
        list += line + '\n';
    }
    // The pairs list always goes to standard output, whatever output paths were given.
    const std::optional<std::string> standardOutput = "-";
    WriteOutput({"pairs list", standardOutput}, list, out_);
}

int BatchRun::WriteOutputs(const Workspace& workspace) {
    const Results& results = workspace.Result;
    const char decimal = environment_.decimalSymbol;
    try {
        // Everything is composed before the first file is written.
        const std::string report = settings_.reportPath ? FormatReport(results, decimal) : "";
        const std::string csv = settings_.csvPath ? FormatCsv(results, decimal) : "";
        const Correction correction = settings_.correction;
        const std::string json =
            settings_.jsonPath ? FormatResultsJson(results, correction, &workspace.Data) : "";
        const std::string plot =
            settings_.plotPath
                ? RenderPlot(results, *settings_.plotPath, correction, settings_.plotPointPlace)
                : "";
        const std::string summary =
            settings_.summaryPath ? FormatSummary(results, SummaryOptionsOf(settings_)) : "";
        const std::string table = settings_.tablePath ? FormatTidyTable(results, correction) : "";
        const std::string native =
            settings_.exportNativePath ? FormatNativeDataFile(workspace.Data) : "";
        // The outputs are written in a fixed order; if one fails, those before it are already
        // written and the rest are not.
        WriteOutput({"report", settings_.reportPath}, report, out_);
        WriteOutput({"CSV file", settings_.csvPath}, csv, out_);
        WriteOutput({"JSON file", settings_.jsonPath}, json, out_);
        WriteOutput({"summary", settings_.summaryPath}, summary, out_);
        WriteOutput({"table", settings_.tablePath}, table, out_);
        // The plot is written to its file by WriteTextFile directly, not through WriteOutput.
        if (settings_.plotPath)
            WriteTextFile(*settings_.plotPath, plot);
        WriteOutput({"native data file", settings_.exportNativePath}, native, out_);
        // The pairs list comes last, after every other output.
        if (settings_.printPairs)
            WritePairsList(workspace);
    } catch (const OutputError& error) {
        return Failure(err_, error.what());
    }
    return kExitSuccess;
}

// tolmara-cli merge: the shards' run again, its permutations from the
// partial results.
int RunMerge(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             const CliEnvironment& environment) {
    MergeCommandLine merge;
    try {
        merge = ParseMergeCommandLine(argc, argv);
    } catch (const UsageError& error) {
        return UsageFailure(err, error.what());
    }
    if (merge.showHelp) {
        out << merge.text << std::flush;
        return kExitSuccess;
    }
    std::vector<NamedPartial> partials;
    // Each partial result is read whole; the first one that is unreadable or cannot be parsed ends
    // the merge, naming its path.
    for (const std::string& path : merge.partials) {
        const std::string prefix = "cannot read the partial result '" + path + "': ";
        std::ifstream in(path, std::ios::binary);
        // A folder is refused here as unreadable too.
        if (!in || std::filesystem::is_directory(path))
            return Failure(err, prefix + "no such file or not readable");
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        try {
            partials.push_back({path, ParsePartialResult(text)});
        } catch (const PartialResultError& error) {
            return Failure(err, prefix + error.what());
        }
    }
    return WriteMergedRun(std::move(partials), merge.outputOptions, out, err, environment);
}

} // namespace

// Merges the partial results, turns the shards' recorded run back into a command line with the new
// output options, parses it like user input and reruns it with the merged permutations.
int WriteMergedRun(std::vector<NamedPartial> partials,
                   const std::vector<std::string>& outputOptions, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment) {
    MergedRun merged;
    try {
        merged = MergePartials(std::move(partials));
    } catch (const MergeRefusal& refusal) {
        return Failure(err, refusal.what());
    }
    std::vector<std::string> words = MergedCommandLine(merged.run, outputOptions);
    // A program name comes first, so the words take the same form as a real argv; the pointers
    // refer into words, which lives until this function returns.
    std::vector<const char*> mergedArgv = {"tolmara-cli"};
    for (const std::string& word : words)
        mergedArgv.push_back(word.c_str());
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(static_cast<int>(mergedArgv.size()), mergedArgv.data());
    } catch (const UsageError& error) {
        return UsageFailure(err, error.what());
    }
    return BatchRun(commandLine.settings, out, err, environment, &merged).Run();
}

// An environment can supply its own seed source, whose value is cut to the bits set in kMaxSeed.
std::uint64_t DrawSeed(const CliEnvironment& environment) {
    if (environment.drawSeed)
        return environment.drawSeed() & kMaxSeed;
    return DrawRunSeed();
}

// Runs one shard in-process, returning its partial result through partial instead of a file; any
// exception becomes one error message and an exit code.
int RunShard(const CliSettings& settings, std::string& partial, std::ostream& out,
             std::ostream& err, const CliEnvironment& environment) {
    try {
        return BatchRun(settings, out, err, environment, nullptr, &partial).Run();
    } catch (const std::exception& error) {
        return Failure(err, error.what());
    }
}

// "merge" as the first word switches to the merge command with its own options; anything else is
// parsed as a run or a text action such as help.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment) {
    if (argc > 1 && std::string_view(argv[1]) == "merge") {
        try {
            return RunMerge(argc - 1, argv + 1, out, err, environment);
        } catch (const std::exception& error) {
            return Failure(err, error.what());
        }
    }
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(argc, argv);
    } catch (const UsageError& error) {
        return UsageFailure(err, error.what());
    }
    // Help and the other non-run actions print their text and succeed.
    if (commandLine.action != CommandLine::Action::Run) {
        out << commandLine.text << std::flush;
        return kExitSuccess;
    }
    try {
        return BatchRun(commandLine.settings, out, err, environment).Run();
    } catch (const std::exception& error) {
        // Out of memory and the like: still one clear message, not an abort.
        return Failure(err, error.what());
    }
}

} // namespace tolmara::cli
