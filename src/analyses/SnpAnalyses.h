#pragma once
// The multilocus analyses on SNP data (a data set whose genotypes are a
// SnpMatrix): Gregorius distance (option 1), Moran's I (2), Geary's c (3)
// and alleles in common (5). They give the numbers of the same data written
// as a multilocus genotype file with REF as allele 1, ALT as allele 2 and -1
// for a missing call: Gregorius, alleles in common and Geary's c bit for bit
// (their pair values are whole counts, or quarters, before one division),
// Moran's I to rounding, as its dot products are summed in blocks.

#include "analyses/PairMeasure.h"

#include <memory>

namespace tolmara {

std::unique_ptr<PairMeasure> MakeSnpAnalysis(const DataSetFields& data,
                                             const AnalysisOptions& options);

} // namespace tolmara
