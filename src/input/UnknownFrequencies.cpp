// Pooled data where a population has no typed allele at a locus: its
// allele frequencies there are unknown, and a frequency of 0 would be a
// wrong number, so the locus is left out of the pooled analysis. One rule
// for every importer, the VCF reader included.

#include "input/GenotypeImport.h"
#include "input/ListDirectedReader.h"

namespace tolmara {

void LeaveOutLociOfUnknownFrequency(ImportedDataSet& imported) {
    DataSetFields& data = imported.data;
    const std::vector<int>& untyped = imported.untypedPopulation;
    std::vector<std::string> names;
    for (std::size_t l = 0; l < untyped.size() && l < data.LocusSelected.size(); ++l) {
        if (untyped[l] < 0 || data.LocusSelected[l] == 0)
            continue;
        data.LocusSelected[l] = 0;
        data.Origin.LociLeftOut.push_back(static_cast<int>(l));
        names.push_back(data.LocusNames[l]);
        if (imported.snps)
            continue;
        const std::string& population =
            data.Origin.SampleNames[static_cast<std::size_t>(untyped[l])];
        data.LoadWarnings.push_back(
            "locus " + ListDirectedReader::QuotedForMessage(data.LocusNames[l]) +
            " is left out of the pooled analysis: population " +
            ListDirectedReader::QuotedForMessage(population) +
            " has no typed allele at it, so its allele frequencies there are unknown");
    }
    if (names.empty())
        return;
    if (imported.snps) {
        data.LoadWarnings.push_back(
            std::to_string(names.size()) +
            " SNPs are left out of the pooled analysis: some population has no call at them, so "
            "its allele frequencies there are unknown (" +
            FirstFewNames(names) + ")");
        imported.summary.push_back(
            "left out, no call in some population: " + std::to_string(names.size()) + " SNPs");
        return;
    }
    imported.summary.push_back("left out of the pooled analysis, no typed allele in some "
                               "population: " +
                               std::to_string(names.size()) + " loci (" + FirstFewNames(names) +
                               ")");
}

} // namespace tolmara
