#include "cli/CliSettings.h"

#include <cstdio>
#include <sstream>

namespace tolmara::cli {

namespace {

std::string NumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string Destination(const std::optional<std::string>& path) {
    if (!path)
        return "none";
    return *path == "-" ? "standard output" : *path;
}

} // namespace

std::string DescribeSettings(const CliSettings& settings) {
    std::ostringstream text;
    text << "kind: " << (settings.kind ? settings.kind->name : "none") << '\n';
    text << "measure: " << (settings.measure ? settings.measure->name : "none") << '\n';
    text << "data file: " << settings.dataFile << '\n';
    text << "coordinates: " << (settings.coordKind == 1 ? "planar" : "geographic") << '\n';
    text << "classes: " << settings.classCount << '\n';
    text << "class size: "
         << (settings.classSize ? NumberText(*settings.classSize)
                                : std::string("largest pair distance / 15"))
         << '\n';
    text << "permutations: "
         << (settings.noPermutation ? std::string("off") : std::to_string(settings.permutations))
         << '\n';
    text << "confidence: " << NumberText(settings.confidencePct) << " %\n";
    text << "skip: ";
    if (settings.skip.empty())
        text << "none";
    for (std::size_t i = 0; i < settings.skip.size(); ++i) {
        text << (i > 0 ? ", " : "") << settings.skip[i];
    }
    text << '\n';
    text << "ploidy: " << settings.ploidy << '\n';
    text << "min allele freq: " << NumberText(settings.minAlleleFreq) << '\n';
    text << "max alleles: " << settings.maxAlleles << '\n';
    text << "seed: " << (settings.seed ? std::to_string(*settings.seed) : std::string("drawn"))
         << '\n';
    text << "threads: "
         << (settings.threads > 0 ? std::to_string(settings.threads) : std::string("all cores"))
         << '\n';
    text << "report: " << Destination(settings.reportPath) << '\n';
    text << "csv: " << Destination(settings.csvPath) << '\n';
    text << "json: " << Destination(settings.jsonPath) << '\n';
    text << "plot: " << Destination(settings.plotPath) << '\n';
    text << "pairs: " << (settings.printPairs ? "yes" : "no") << '\n';
    text << "quiet: " << (settings.quiet ? "yes" : "no") << '\n';
    return text.str();
}

} // namespace tolmara::cli
