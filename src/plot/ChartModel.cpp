/*
 * Turns a run's results into a ChartModel and resolves the chart's format and labels.
 * ChartFormatOfPath maps a file extension to a format, and StatisticLabel asks the measure
 * catalogue for the axis label. BuildChartModel fills the header fields and builds one ChartClass
 * per class. It reads the optional result vectors only where their length covers the class, and
 * adds the envelope, significance and bootstrap interval where they exist.
 */
#include "plot/ChartModel.h"

#include "analyses/MeasureCatalog.h"
#include "output/ResultsText.h"
#include "output/RunInference.h"
#include "spatial/SpatialDistance.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tolmara {

std::optional<ChartFormat> ChartFormatOfPath(const std::string& path) {
    const auto dot = path.find_last_of('.');
    // A dot followed later by '/' belongs to a directory name, not to an extension: "out.d/chart"
    // gives none, while "Chart.PNG" gives Png after lower-casing.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "svg")
        return ChartFormat::Svg;
    if (extension == "png")
        return ChartFormat::Png;
    if (extension == "pdf")
        return ChartFormat::Pdf;
    return std::nullopt;
}

std::string StatisticLabel(SampleDataKind kind, double option) {
    const MeasureInfo* measure = MeasureToRun(kind, option);
    // When no measure is catalogued for the kind and option, a generic label is used.
    return measure ? measure->axisLabel : "Class statistic";
}

namespace {

std::string SignificantLabel(Correction correction) {
    switch (correction) {
    case Correction::Bonferroni:
        return "Significant (Bonferroni)";
    case Correction::Holm:
        return "Significant (Holm)";
    case Correction::Progressive:
        return "Significant (progressive)";
    case Correction::None:
        break;
    }
    // Correction::None falls through to the uncorrected label.
    return "Significant (uncorrected)";
}

} // namespace

ChartModel BuildChartModel(const Results& results) {
    return BuildChartModel(results, kDefaultCorrection);
}

ChartModel BuildChartModel(const Results& results, Correction correction, ChartPointPlace place) {
    if (place == ChartPointPlace::Default) {
        // Equal-count classes can differ greatly in width, so their points go to the mean pair
        // distance by default.
        place = results.Scheme == ClassSchemeKind::Count ? ChartPointPlace::MeanDistance
                                                         : ChartPointPlace::ClassMiddle;
    }
    // The inference is computed once for the chosen correction; IsSignificant then reads it per
    // class.
    const RunInference inference = InferFromResults(results, correction);
    ChartModel model;
    model.significantLabel = SignificantLabel(correction);
    model.title = RunTitle(results);
    model.dataSet = results.DataSetName;
    model.xLabel = IsPlanar(results.CoordKind) ? "Distance (co-ordinate units)" : "Distance (km)";
    model.yLabel = StatisticLabel(results.DataKind, results.AnalysisOption);
    if (results.Autocorrelation.Run && results.Autocorrelation.Corrected)
        model.yLabel += " (r_corr = r + 1/(n - 1))";
    model.reference = results.ReferenceValue;
    model.permutationTest = results.PermutationsDone > 0;
    const AutocorrelationResults& r = results.Autocorrelation;
    model.dashedEnvelope = r.Run;

    // The class count is the smallest of ClassCount (a negative one counts as 0) and the lengths
    // of the vectors read unconditionally below, so no index leaves their range. For example,
    // ClassCount 10 with 9 observed values draws 9 classes.
    const std::size_t classes = std::min({static_cast<std::size_t>(std::max(results.ClassCount, 0)),
                                          results.ClassLower.size(), results.ClassUpper.size(),
                                          results.Observed.size(), results.PairsPerClass.size()});
    for (std::size_t k = 0; k < classes; ++k) {
        ChartClass c;
        c.number = static_cast<int>(k) + 1;
        c.lower = results.ClassLower[k];
        c.upper = results.ClassUpper[k];
        // The class beyond the last given limit has no upper limit: it
        // reaches to its farthest pair.
        if (!std::isfinite(c.upper)) {
            // Without a finite farthest distance, the open class collapses to its lower limit,
            // giving it zero width.
            c.upper = k < results.MaxDistanceInClass.size() &&
                              std::isfinite(results.MaxDistanceInClass[k])
                          ? results.MaxDistanceInClass[k]
                          : c.lower;
        }
        // With limits 0 and 5 the point stands at 2.5, unless mean-distance placement has a finite
        // mean for the class.
        c.midpoint = (c.lower + c.upper) / 2;
        if (place == ChartPointPlace::MeanDistance && k < results.MeanDistance.size() &&
            std::isfinite(results.MeanDistance[k]))
            c.midpoint = results.MeanDistance[k];
        c.pairs = results.PairsPerClass[k];
        // A NoValue vector shorter than the class list counts the remaining classes as having a
        // value.
        c.hasValue = k >= results.NoValue.size() || results.NoValue[k] == 0;
        c.observed = results.Observed[k];
        // The envelope needs a permutation test, a value and both bounds; significance is only set
        // inside, so a class without an envelope is never marked significant.
        c.hasEnvelope = model.permutationTest && c.hasValue && k < results.CILower.size() &&
                        k < results.CIUpper.size();
        if (c.hasEnvelope) {
            c.envelopeLower = results.CILower[k];
            c.envelopeUpper = results.CIUpper[k];
            c.significant = IsSignificant(inference, k);
        }
        // Each bootstrap bound is optional; a bar is drawn only when both ends are present.
        if (r.Run && c.hasValue && k < r.BootLower.size() && r.BootLower[k] && r.BootUpper[k]) {
            c.hasBootstrap = true;
            c.bootLower = *r.BootLower[k];
            c.bootUpper = *r.BootUpper[k];
        }
        model.classes.push_back(c);
    }
    return model;
}

} // namespace tolmara
