#pragma once
// The units of the measures, one factory each (the MeasureCatalog row of a
// measure names its factory), and the dispatch from the loaded data kind and
// the chosen measure (AnalysisOption) to one of them. Each factory checks
// that its statistic is defined on the data and throws AnalysisRefusal
// otherwise.

#include "analyses/PairMeasure.h"

#include <memory>

namespace tolmara {

// Multilocus genotypes (GenotypeSpatialAnalysis.cpp, AllelesInCommonDistogram.cpp).
std::unique_ptr<PairMeasure> MakeGregoriusGenotypeDistogram(const DataSetFields& data,
                                                            const AnalysisOptions& options);
std::unique_ptr<PairMeasure> MakeMoranCorrelogram(const DataSetFields& data,
                                                  const AnalysisOptions& options);
std::unique_ptr<PairMeasure> MakeGearyCorrelogram(const DataSetFields& data,
                                                  const AnalysisOptions& options);
std::unique_ptr<PairMeasure> MakeAllelesInCommonDistogram(const DataSetFields& data,
                                                          const AnalysisOptions& options);
// Kinship coefficients (KinshipDistogram.cpp).
std::unique_ptr<PairMeasure> MakeLoiselleKinship(const DataSetFields& data,
                                                 const AnalysisOptions& options);
std::unique_ptr<PairMeasure> MakeRitlandKinship(const DataSetFields& data,
                                                const AnalysisOptions& options);
// Smouse & Peakall's autocorrelation coefficient r (AutocorrelationCorrelogram.cpp).
std::unique_ptr<PairMeasure> MakeAutocorrelationCorrelogram(const DataSetFields& data,
                                                            const AnalysisOptions& options);
// Allele frequencies (AlleleFreqDistogram.cpp, FstDistogram.cpp).
std::unique_ptr<PairMeasure> MakeGregoriusFrequencyDistogram(const DataSetFields& data,
                                                             const AnalysisOptions& options);
std::unique_ptr<PairMeasure> MakeNeiDistogram(const DataSetFields& data,
                                              const AnalysisOptions& options);
std::unique_ptr<PairMeasure> MakeFstDistogram(const DataSetFields& data,
                                              const AnalysisOptions& options);
// Quantitative traits (BlockDistanceDistogram.cpp).
std::unique_ptr<PairMeasure> MakeBlockDistanceDistogram(const DataSetFields& data,
                                                        const AnalysisOptions& options);
// Bands (BandDistogram.cpp).
std::unique_ptr<PairMeasure> MakeBandSharingDistogram(const DataSetFields& data,
                                                      const AnalysisOptions& options);
std::unique_ptr<PairMeasure> MakeTanimotoDistogram(const DataSetFields& data,
                                                   const AnalysisOptions& options);

// The analysis for the loaded data kind and AnalysisOption (MeasureToRun).
std::unique_ptr<PairMeasure> MakeAnalysis(const DataSetFields& data,
                                          const AnalysisOptions& options);

inline constexpr const char* kNoMeasureChosen = "No measure is chosen";

} // namespace tolmara
