/*
 * Moves run settings between a RunSettings value and a Workspace's GeneralSettings and
 * AnalysisOptions, and writes them out as readable text. ApplyRunSettings copies a RunSettings
 * into the Workspace. When no class size is given, it derives one from the data's pair distances.
 * RunSettingsOf reads the Workspace back and maps unset options to their defaults.
 * DescribeRunSettings prints one "name: value" line per setting, printing the optional ones only
 * when set.
 */
#include "analyses/RunSettings.h"

#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"

#include <cstdio>
#include <sstream>

namespace tolmara {

namespace {

std::string NumberText(double value) {
    char text[64];
    // Up to 15 significant digits, without trailing zeros: 0.25 prints as 0.25, 1e20 as 1e+20.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string SchemeText(const ClassScheme& scheme) {
    std::string text = scheme.Kind == ClassSchemeKind::Count    ? "count"
                       : scheme.Kind == ClassSchemeKind::Limits ? "limits"
                                                                : "width";
    // A space precedes the first limit and a comma each later one, so limits {100, 250} with the
    // upper rule give "limits 100,250, upper".
    for (std::size_t k = 0; k < scheme.Limits.size(); ++k) {
        text += k == 0 ? ' ' : ',';
        text += NumberText(scheme.Limits[k]);
    }
    text += scheme.Boundary == BoundaryRule::Upper ? ", upper" : ", strict";
    // A cap of 0 or less is not printed; a fractional cap prints as a percentage, 0.5 as "50 %".
    if (scheme.MaxDistance > 0) {
        text += ", max distance " + (scheme.MaxDistanceIsFraction
                                         ? NumberText(scheme.MaxDistance * 100) + " %"
                                         : NumberText(scheme.MaxDistance));
    }
    return text;
}

// The largest distance within the cap, the base of the default class size.
double LargestAnalysedDistance(const RunSettings& settings, const DataSetFields& data) {
    const PairDistances distances = PairDistances::Of(data, settings.coordKind);
    // The first pass, with a cap of 0, finds the largest distance that ResolvedCap needs to turn
    // the scheme's cap into a distance; the second pass finds the largest distance within that
    // cap.
    const double largest = DistanceRange(distances, 0, settings.threads).high;
    const double cap = ResolvedCap(settings.scheme, largest);
    if (cap <= 0)
        return largest;
    return DistanceRange(distances, cap, settings.threads).high;
}

} // namespace

std::string DescribeRunSettings(const RunSettings& settings) {
    std::ostringstream text;
    // An absent kind or measure prints as "none".
    text << "kind: " << (settings.kind ? settings.kind->name : "none") << '\n';
    text << "measure: " << (settings.measure ? settings.measure->name : "none") << '\n';
    // Only coordKind 1 is planar; every other value prints as geographic.
    text << "coordinates: " << (settings.coordKind == 1 ? "planar" : "geographic") << '\n';
    text << "classes: " << settings.classCount << '\n';
    // Without a class size, the line shows a rule in place of a number, since the size is derived
    // only when the settings are applied.
    text << "class size: "
         << (settings.classSize ? NumberText(*settings.classSize)
                                : std::string("largest pair distance / 15"))
         << '\n';
    text << "class scheme: " << SchemeText(settings.scheme) << '\n';
    text << "permutations: "
         << (settings.noPermutation ? std::string("off") : std::to_string(settings.permutations))
         << '\n';
    text << "confidence: " << NumberText(settings.confidencePct) << " %\n";
    text << "ploidy: " << settings.ploidy << '\n';
    text << "min allele freq: " << NumberText(settings.minAlleleFreq) << '\n';
    text << "max alleles: " << settings.maxAlleles << '\n';
    // Filling with the mean wins when both missing-allele flags are set.
    text << "missing alleles: "
         << (settings.fillMissingWithMean ? "mean"
             : settings.skipUntypedLoci   ? "skip"
                                          : "compare")
         << '\n';
    text << "correction: " << CorrectionName(settings.correction) << '\n';
    // The ln form wins over the plain one.
    text << "mantel: "
         << (settings.mantelLog ? "ln distance"
             : settings.mantel  ? "distance"
                                : "off")
         << '\n';
    text << "jackknife: " << (settings.jackknife ? "over loci" : "off") << '\n';
    // Regression range, directions, corrected r and bootstrap lines appear only when set.
    if (settings.regressionRange) {
        text << "regression range: " << NumberText(settings.regressionRange->first) << " to "
             << NumberText(settings.regressionRange->second) << '\n';
    }
    if (settings.directions.Mode != DirectionMode::None) {
        text << "directions: " << settings.directions.Count
             << (settings.directions.Mode == DirectionMode::Weights ? " bearing weights"
                                                                    : " sectors")
             << (settings.directions.Compass ? ", compass" : "") << '\n';
    }
    if (settings.correctedR)
        text << "r: corrected, r + 1/(n - 1)\n";
    if (settings.bootstraps > 0)
        text << "bootstrap: " << settings.bootstraps << " resamples of each class's pairs\n";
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
    general.Scheme = settings.scheme;
    // Deriving the size reads every pair distance of workspace.Data, so the data must be loaded
    // first. The derived number is stored, so RunSettingsOf later returns it as a set size.
    general.ClassSize = settings.classSize
                            ? *settings.classSize
                            : DefaultClassSize(LargestAnalysedDistance(settings, workspace.Data));
    general.NoPermutation = settings.noPermutation ? 1 : 0;
    // With permutations off, the count is stored as 0.
    general.PermutationCount =
        settings.noPermutation ? 0 : static_cast<double>(settings.permutations);
    // The Workspace keeps the error rate: 95 % confidence is stored as AlphaPct 5.
    general.AlphaPct = 100 - settings.confidencePct;
    general.Inference.MarkedCorrection = settings.correction;
    // MantelTest is set for either form; MantelLogDistance alone marks the ln form.
    general.Inference.MantelTest = settings.mantel || settings.mantelLog;
    general.Inference.MantelLogDistance = settings.mantelLog;
    general.Inference.JackknifeOverLoci = settings.jackknife;
    general.Inference.RegressionRange = settings.regressionRange;
    general.Inference.Directions = settings.directions;

    AnalysisOptions& options = workspace.Options;
    // Without a measure, the Workspace keeps its current AnalysisOption.
    if (settings.measure)
        options.AnalysisOption = settings.measure->analysisOption;
    options.Ploidy = settings.ploidy;
    options.MinAlleleFreq = settings.minAlleleFreq;
    options.MaxAllelesPerLocus = settings.maxAlleles;
    options.SkipUntypedLoci = settings.skipUntypedLoci;
    options.FillMissingWithMean = settings.fillMissingWithMean;
    options.CorrectedR = settings.correctedR;
    options.Bootstraps = settings.bootstraps;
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
    settings.scheme = general.Scheme;
    settings.noPermutation = general.NoPermutation == 1;
    // The stored double is truncated to a whole count.
    settings.permutations = static_cast<long long>(general.PermutationCount);
    // AlphaPct 5 reads back as 95 % confidence.
    settings.confidencePct = 100 - general.AlphaPct;
    settings.correction = general.Inference.MarkedCorrection;
    settings.mantel = general.Inference.MantelTest || general.Inference.MantelLogDistance;
    settings.mantelLog = general.Inference.MantelLogDistance;
    settings.jackknife = general.Inference.JackknifeOverLoci;
    // A range kept for kinship runs does not belong to a run of another measure.
    if (settings.measure && HasKinshipSummary(*settings.measure))
        settings.regressionRange = general.Inference.RegressionRange;
    settings.directions = general.Inference.Directions;
    // Unset (0) analysis options run as their defaults.
    settings.ploidy = options.Ploidy == 1 ? 1 : kDefaultPloidy;
    settings.minAlleleFreq = options.MinAlleleFreq;
    settings.maxAlleles = static_cast<int>(options.MaxAllelesPerLocus);
    settings.skipUntypedLoci = options.SkipUntypedLoci;
    settings.fillMissingWithMean = options.FillMissingWithMean;
    settings.correctedR = options.CorrectedR;
    settings.bootstraps = options.Bootstraps;
    return settings;
}

} // namespace tolmara
