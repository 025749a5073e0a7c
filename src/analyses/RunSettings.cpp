#include "analyses/RunSettings.h"

#include "spatial/DistanceClasses.h"

#include <cstdio>
#include <sstream>

namespace tolmara {

namespace {

std::string NumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

} // namespace

std::string DescribeRunSettings(const RunSettings& settings) {
    std::ostringstream text;
    text << "kind: " << (settings.kind ? settings.kind->name : "none") << '\n';
    text << "measure: " << (settings.measure ? settings.measure->name : "none") << '\n';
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
    text << "ploidy: " << settings.ploidy << '\n';
    text << "min allele freq: " << NumberText(settings.minAlleleFreq) << '\n';
    text << "max alleles: " << settings.maxAlleles << '\n';
    text << "seed: " << (settings.seed ? std::to_string(*settings.seed) : std::string("drawn"))
         << '\n';
    text << "threads: "
         << (settings.threads > 0 ? std::to_string(settings.threads) : std::string("all cores"))
         << '\n';
    return text.str();
}

void ApplyRunSettings(const RunSettings& settings, Workspace& workspace) {
    GeneralSettings& general = workspace.Settings;
    general.CoordKind = settings.coordKind;
    general.ClassCount = settings.classCount;
    general.ClassSize =
        settings.classSize
            ? *settings.classSize
            : DefaultClassSize(
                  DistanceRange(workspace.Data.PosX, workspace.Data.PosY, settings.coordKind).high);
    general.NoPermutation = settings.noPermutation ? 1 : 0;
    general.PermutationCount =
        settings.noPermutation ? 0 : static_cast<double>(settings.permutations);
    general.AlphaPct = 100 - settings.confidencePct;

    AnalysisOptions& options = workspace.Options;
    if (settings.measure)
        options.AnalysisOption = settings.measure->analysisOption;
    options.Ploidy = settings.ploidy;
    options.MinAlleleFreq = settings.minAlleleFreq;
    options.MaxAllelesPerLocus = settings.maxAlleles;
}

RunSettings RunSettingsOf(const Workspace& workspace) {
    const GeneralSettings& general = workspace.Settings;
    const AnalysisOptions& options = workspace.Options;
    RunSettings settings;
    settings.kind = FindKindOf(workspace.Data.DataKind);
    settings.measure = MeasureToRun(workspace.Data.DataKind, options.AnalysisOption);
    settings.coordKind = general.CoordKind;
    settings.classCount = static_cast<int>(general.ClassCount);
    settings.classSize = general.ClassSize;
    settings.noPermutation = general.NoPermutation == 1;
    settings.permutations = static_cast<long long>(general.PermutationCount);
    settings.confidencePct = 100 - general.AlphaPct;
    // Unset (0) analysis options run as their defaults.
    settings.ploidy = options.Ploidy == 1 ? 1 : kDefaultPloidy;
    settings.minAlleleFreq = options.MinAlleleFreq;
    settings.maxAlleles = static_cast<int>(options.MaxAllelesPerLocus);
    return settings;
}

} // namespace tolmara
