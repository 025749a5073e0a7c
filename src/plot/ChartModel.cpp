#include "plot/ChartModel.h"

#include "output/ResultsText.h"
#include "spatial/SpatialDistance.h"

#include <algorithm>
#include <cctype>

namespace tolmara {

std::optional<ChartFormat> ChartFormatOfPath(const std::string& path) {
    const auto dot = path.find_last_of('.');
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
    switch (kind) {
    case SampleDataKind::Multilocus:
        if (option == 1)
            return "Mean genetic distance (Gregorius)";
        if (option == 2)
            return "Moran's I";
        if (option == 3)
            return "Geary's c";
        if (option == 5)
            return "Mean number of alleles in common";
        break;
    case SampleDataKind::Allel:
        if (option == 1)
            return "Mean genetic distance (Gregorius)";
        if (option == 2)
            return "Mean genetic distance (Nei)";
        return "Fst";
    case SampleDataKind::Kontinuierlich:
        return "Mean block distance";
    case SampleDataKind::RAPD:
        if (option == 1)
            return "Mean band-sharing distance";
        if (option == 2)
            return "Mean Tanimoto distance";
        break;
    case SampleDataKind::None:
        break;
    }
    return "Class statistic";
}

ChartModel BuildChartModel(const Results& results) {
    ChartModel model;
    model.title = ReportTitle(results.DataKind, results.AnalysisOption);
    model.dataSet = results.DataSetName;
    model.xLabel = IsPlanar(results.CoordKind) ? "Distance (co-ordinate units)" : "Distance (km)";
    model.yLabel = StatisticLabel(results.DataKind, results.AnalysisOption);
    model.reference = results.ReferenceValue;
    model.permutationTest = results.PermutationsDone > 0;

    const std::size_t classes = std::min({static_cast<std::size_t>(std::max(results.ClassCount, 0)),
                                          results.ClassLower.size(), results.ClassUpper.size(),
                                          results.Observed.size(), results.PairsPerClass.size()});
    for (std::size_t k = 0; k < classes; ++k) {
        ChartClass c;
        c.number = static_cast<int>(k) + 1;
        c.lower = results.ClassLower[k];
        c.upper = results.ClassUpper[k];
        c.midpoint = (c.lower + c.upper) / 2;
        c.pairs = results.PairsPerClass[k];
        c.hasValue = k >= results.NoValue.size() || results.NoValue[k] == 0;
        c.observed = results.Observed[k];
        c.hasEnvelope = model.permutationTest && c.hasValue && k < results.CILower.size() &&
                        k < results.CIUpper.size();
        if (c.hasEnvelope) {
            c.envelopeLower = results.CILower[k];
            c.envelopeUpper = results.CIUpper[k];
            c.significant = c.observed < c.envelopeLower || c.observed > c.envelopeUpper;
        }
        model.classes.push_back(c);
    }
    return model;
}

} // namespace tolmara
