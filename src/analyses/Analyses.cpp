#include "analyses/Analyses.h"

namespace tolmara {

std::unique_ptr<PairMeasure> MakeAnalysis(const DataSetFields& data,
                                          const AnalysisOptions& options) {
    const double option = options.AnalysisOption;
    switch (data.DataKind) {
    case SampleDataKind::Multilocus:
        if (option == 5)
            return MakeAllelesInCommonDistogram(data, options);
        return MakeGenotypeSpatialAnalysis(data, options);
    case SampleDataKind::Allel:
        if (option == 1 || option == 2)
            return MakeAlleleFreqDistogram(data, options);
        return MakeFstDistogram(data);
    case SampleDataKind::Kontinuierlich:
        return MakeBlockDistanceDistogram(data);
    case SampleDataKind::RAPD:
        return MakeBandDistogram(data, options);
    case SampleDataKind::None:
        break;
    }
    throw AnalysisRefusal("Load data first!");
}

} // namespace tolmara
