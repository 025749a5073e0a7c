#pragma once
// The analyses of the four data kinds and the dispatch from the loaded data
// kind and the chosen measure (AnalysisOption) to one of them. Each factory
// checks that its statistic is defined on the data and throws
// AnalysisRefusal otherwise.

#include "analyses/PairMeasure.h"

#include <memory>

namespace tolmara {

// Multilocus genotypes: option 1 Gregorius distance, 2 Moran's I, 3 Geary's c.
std::unique_ptr<PairMeasure> MakeGenotypeSpatialAnalysis(const DataSetFields& data,
                                                         const AnalysisOptions& options);
// Multilocus genotypes, option 5: alleles in common.
std::unique_ptr<PairMeasure> MakeAllelesInCommonDistogram(const DataSetFields& data,
                                                          const AnalysisOptions& options);
// Allele frequencies: option 1 Gregorius, 2 Nei.
std::unique_ptr<PairMeasure> MakeAlleleFreqDistogram(const DataSetFields& data,
                                                     const AnalysisOptions& options);
// Allele frequencies, every other option: Fst.
std::unique_ptr<PairMeasure> MakeFstDistogram(const DataSetFields& data);
// Quantitative traits: block distance, whatever the option.
std::unique_ptr<PairMeasure> MakeBlockDistanceDistogram(const DataSetFields& data);
// Bands: option 1 band sharing, 2 Tanimoto.
std::unique_ptr<PairMeasure> MakeBandDistogram(const DataSetFields& data,
                                               const AnalysisOptions& options);

// The analysis for the loaded data kind and AnalysisOption.
std::unique_ptr<PairMeasure> MakeAnalysis(const DataSetFields& data,
                                          const AnalysisOptions& options);

inline constexpr const char* kChooseMeasureMessage =
    "No measure is chosen: pick one of the options in the analysis dialog before Calculate.";

} // namespace tolmara
