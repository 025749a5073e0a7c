/*
 * Pair rules read straight from the data, comparing allele values with ==, where kMissingAllele
 * marks a missing allele. GenotypeDistance averages the per-locus distance over the loci typed in
 * both individuals. SharedAlleleCount works on one locus. BuildAlleleTable turns allele counts
 * into frequencies over all 2N alleles.
 */
#include "analyses/GenotypeMeasures.h"

#include <cmath>

namespace tolmara {

double AlleleShare(const DataSetFields& data, std::size_t i, std::size_t l, double a) {
    // Worked example: genotype (3,3) gives share 1 for allele 3, (3,5) gives 0.5, and (5,5) gives
    // 0.
    return 0.5 * (data.Allele1(i, l) == a ? 1 : 0) + 0.5 * (data.Allele2(i, l) == a ? 1 : 0);
}

double GenotypeDistance(const DataSetFields& data, const std::vector<std::size_t>& loci,
                        std::size_t i, std::size_t j, int& usableLoci) {
    usableLoci = 0;
    double sum = 0;
    for (std::size_t l : loci) {
        const double alleles[4] = {data.Allele1(i, l), data.Allele2(i, l), data.Allele1(j, l),
                                   data.Allele2(j, l)};
        bool missing = false;
        for (double allele : alleles)
            missing = missing || allele == kMissingAllele;
        if (missing)
            continue;
        // Half the summed differences of the allele shares over the alleles
        // that occur in the two genotypes, each distinct value once.
        double differences = 0;
        // Worked example: i = (1,2) and j = (1,3) have the distinct values 1, 2 and 3; the
        // differences are |0.5-0.5| + |0.5-0| + |0-0.5| = 1, so the locus adds 0.5.
        for (int v = 0; v < 4; ++v) {
            bool seen = false;
            for (int u = 0; u < v; ++u)
                seen = seen || alleles[u] == alleles[v];
            if (seen)
                continue;
            differences += std::fabs(AlleleShare(data, i, l, alleles[v]) -
                                     AlleleShare(data, j, l, alleles[v]));
        }
        ++usableLoci;
        sum += 0.5 * differences;
    }
    // Averages over the usable loci only: distances of 0.5 and 0 at two usable loci give 0.25.
    return usableLoci > 0 ? sum / usableLoci : 0;
}

int SharedAlleleCount(const DataSetFields& data, std::size_t i, std::size_t j, std::size_t l) {
    const double a1 = data.Allele1(i, l), a2 = data.Allele2(i, l);
    const double b1 = data.Allele1(j, l), b2 = data.Allele2(j, l);
    int c = 0;
    if (a1 == b1 || a1 == b2)
        c = 1;
    if (a2 == b1 || a2 == b2)
        c = 1;
    // Overrides the match found above to 2 for two homozygotes of the same allele, such as (1,1)
    // and (1,1); (1,1) against (1,2) stays 1.
    if (a1 == a2 && b1 == b2 && a1 == b1)
        c = 2;
    // Two identical heterozygotes in either order, such as (1,2) and (2,1), also count 2.
    if (a1 != a2 && b1 != b2 && ((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1)))
        c = 2;
    return c;
}

Table<double> BuildAlleleTable(const DataSetFields& data, int maxCode) {
    const std::size_t loci = static_cast<std::size_t>(data.LocusCount);
    Table<double> table(loci, static_cast<std::size_t>(maxCode) + 1, 0.0);
    const auto count = [&](double allele, std::size_t l) {
        // Values are rounded to the nearest code; values outside 0..maxCode, kMissingAllele among
        // them, are not counted.
        const double code = std::round(allele);
        if (code >= 0 && code <= maxCode)
            table(l, static_cast<std::size_t>(code)) += 1;
    };
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t l = 0; l < loci; ++l) {
            count(data.Allele1(i, l), l);
            count(data.Allele2(i, l), l);
        }
    }
    // The divisor is always 2N, even where alleles are missing or skipped, so the frequencies at a
    // locus can add up to less than 1.
    const double alleles = 2.0 * static_cast<double>(n);
    for (std::size_t l = 0; l < loci; ++l) {
        for (int a = 1; a <= maxCode; ++a) {
            if (table(l, a) > 0)
                table(l, a) = table(l, a) / alleles;
        }
    }
    return table;
}

} // namespace tolmara
