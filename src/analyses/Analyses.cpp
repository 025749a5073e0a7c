#include "analyses/Analyses.h"

#include "analyses/MeasureCatalog.h"

namespace tolmara {

std::unique_ptr<PairMeasure> MakeAnalysis(const DataSetFields& data,
                                          const AnalysisOptions& options) {
    if (data.DataKind == SampleDataKind::None)
        throw AnalysisRefusal("Load data first!");
    const MeasureInfo* measure = MeasureToRun(data.DataKind, options.AnalysisOption);
    if (!measure)
        throw AnalysisRefusal(kNoMeasureChosen, WayOut::ChooseMeasure);
    return measure->makeUnit(data, options);
}

} // namespace tolmara
