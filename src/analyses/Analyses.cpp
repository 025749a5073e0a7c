/*
 * Picks the measure unit for a run: it refuses when no data are loaded or when no measure fits the
 * data kind and option, sends multilocus SNP data to the SNP analyses, and otherwise calls the
 * factory named by the catalog row.
 */
#include "analyses/Analyses.h"

#include "analyses/MeasureCatalog.h"
#include "analyses/SnpAnalyses.h"

namespace tolmara {

std::unique_ptr<PairMeasure> MakeAnalysis(const DataSetFields& data,
                                          const AnalysisOptions& options) {
    if (data.DataKind == SampleDataKind::None)
        throw AnalysisRefusal("Load data first!");
    const MeasureInfo* measure = MeasureToRun(data.DataKind, options.AnalysisOption);
    if (!measure)
        throw AnalysisRefusal(kNoMeasureChosen, WayOut::ChooseMeasure);
    // SNP genotypes have analyses of their own, with the same numbers.
    if (data.Snps && data.DataKind == SampleDataKind::Multilocus)
        return MakeSnpAnalysis(data, options);
    return measure->makeUnit(data, options);
}

} // namespace tolmara
