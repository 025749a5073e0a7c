#pragma once
// Pair comparisons of multilocus genotypes: the Gregorius distance, the
// number of shared alleles, and the allele shares and frequencies behind the
// Moran and Geary correlograms. Samples and loci are 0-based here.

#include "workspace/Workspace.h"

#include <cstddef>
#include <vector>

namespace tolmara {

inline constexpr double kMissingAllele = -1;

// Gregorius distance of individuals i and j over the selected loci where
// neither carries a missing allele; `usableLoci` receives how many counted.
// Meaningless (0) when usableLoci is 0.
double GenotypeDistance(const DataSetFields& data, const std::vector<std::size_t>& loci,
                        std::size_t i, std::size_t j, int& usableLoci);

// Alleles individuals i and j have in common at locus l: 0, 1 or 2.
int SharedAlleleCount(const DataSetFields& data, std::size_t i, std::size_t j, std::size_t l);

// Share of allele code a in the genotype of individual i at locus l: 0, .5, 1.
double AlleleShare(const DataSetFields& data, std::size_t i, std::size_t l, double a);

// Relative frequency of every allele code 0..maxCode at every locus among
// all 2N alleles; codes outside 0..maxCode at loci not selected are skipped.
Table<double> BuildAlleleTable(const DataSetFields& data, int maxCode);

} // namespace tolmara
