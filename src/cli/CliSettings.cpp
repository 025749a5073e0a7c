/*
 * Turns a filled CliSettings into text in three ways. DescribeSettings writes one line per setting
 * after the core's own lines. OutputFileOptions pairs each output option name with the settings
 * field it fills. OutputOptionWords rebuilds the command-line words of the options that do not
 * change numbers, which a split run passes on to its merged run. OnlyPairsList tells whether
 * --pairs is the sole output asked for.
 */
#include "cli/CliSettings.h"

#include <sstream>

namespace tolmara::cli {

namespace {

// An absent path prints as "none" and "-" prints as "standard output"; any other path prints as
// typed.
std::string Destination(const std::optional<std::string>& path) {
    if (!path)
        return "none";
    return *path == "-" ? "standard output" : *path;
}

} // namespace

std::string DescribeSettings(const CliSettings& settings) {
    std::ostringstream text;
    text << DescribeRunSettings(settings);
    text << "data file: " << settings.dataFile << '\n';
    text << "skip: ";
    // An empty list prints "none" and the loop then adds nothing; a list {"3", "locus7"} prints
    // "skip: 3, locus7".
    if (settings.skip.empty())
        text << "none";
    for (std::size_t i = 0; i < settings.skip.size(); ++i) {
        text << (i > 0 ? ", " : "") << settings.skip[i];
    }
    text << '\n';
    text << "report: " << Destination(settings.reportPath) << '\n';
    text << "csv: " << Destination(settings.csvPath) << '\n';
    text << "json: " << Destination(settings.jsonPath) << '\n';
    text << "plot: " << Destination(settings.plotPath) << '\n';
    // Any place other than the two named ones prints as the scheme's default.
    text << "plot at: "
         << (settings.plotPointPlace == ChartPointPlace::ClassMiddle    ? "middle"
             : settings.plotPointPlace == ChartPointPlace::MeanDistance ? "mean"
                                                                        : "scheme's default")
         << '\n';
    text << "summary: " << Destination(settings.summaryPath) << '\n';
    text << "table: " << Destination(settings.tablePath) << '\n';
    text << "pairs: " << (settings.printPairs ? "yes" : "no") << '\n';
    text << "quiet: " << (settings.quiet ? "yes" : "no") << '\n';
    text << "format: " << (settings.format ? FormatName(*settings.format) : "recognised") << '\n';
    text << "samples: " << settings.samplesPath.value_or("none") << '\n';
    text << "match samples: " << (settings.matchSamplesByOrder ? "order" : "id") << '\n';
    text << "structure columns: " << settings.structureColumns.size() << '\n';
    text << "distances: " << settings.distancesPath.value_or("positions") << '\n';
    text << "file classes: " << (settings.fileClasses ? "yes" : "no") << '\n';
    text << "export native: " << settings.exportNativePath.value_or("none") << '\n';
    text << "samples subset: " << (settings.vcf.samplesSubset ? "yes" : "no") << '\n';
    text << "min maf: " << settings.vcf.minMaf << '\n';
    text << "max missing: ";
    if (settings.vcf.maxMissing)
        text << *settings.vcf.maxMissing << '\n';
    else
        text << "none\n";
    text << "regions: " << (settings.vcf.regions.empty() ? "none" : settings.vcf.regions) << '\n';
    return text.str();
}

// --export-native counts as an output here, so --pairs given together with --export-native is not
// treated as a pairs-only run.
bool OnlyPairsList(const CliSettings& settings) {
    return settings.printPairs && !settings.reportPath && !settings.csvPath && !settings.jsonPath &&
           !settings.plotPath && !settings.summaryPath && !settings.tablePath &&
           !settings.exportNativePath;
}

// The pointers point into `settings`, so the array is usable only while those settings live; the
// order is the one OutputOptionWords writes in and the one CheckOutputOptions compares in.
std::array<std::pair<const char*, const std::optional<std::string>*>, 7>
OutputFileOptions(const CliSettings& settings) {
    return {{{"--report", &settings.reportPath},
             {"--csv", &settings.csvPath},
             {"--json", &settings.jsonPath},
             {"--plot", &settings.plotPath},
             {"--summary", &settings.summaryPath},
             {"--table", &settings.tablePath},
             {"--export-native", &settings.exportNativePath}}};
}

std::vector<std::string> OutputOptionWords(const CliSettings& settings) {
    std::vector<std::string> words;
    if (settings.printPairs)
        words.push_back("--pairs");
    if (settings.quiet)
        words.push_back("--quiet");
    // threads stays 0 unless --threads was given, because the parser accepts only 1 and above, so
    // 0 adds no words.
    if (settings.threads > 0)
        words.insert(words.end(), {"--threads", std::to_string(settings.threads)});
    // Words come out in a fixed order, not as typed: --pairs, --quiet, --threads, then the files
    // in help order, then --plot-at; for example --csv out.csv with --quiet gives {"--quiet",
    // "--csv", "out.csv"}.
    for (const auto& [option, path] : OutputFileOptions(settings)) {
        if (*path)
            words.insert(words.end(), {option, **path});
    }
    if (settings.plotPointPlace != ChartPointPlace::Default) {
        words.insert(words.end(),
                     {"--plot-at", settings.plotPointPlace == ChartPointPlace::MeanDistance
                                       ? "mean"
                                       : "middle"});
    }
    return words;
}

} // namespace tolmara::cli
