#pragma once
// Reading biallelic SNP genotypes from VCF (plain or bgzipped) and BCF files
// through htslib. Only the GT field is read. Records that are not biallelic
// SNPs (more than one ALT, an indel or a symbolic allele, no ALT) and
// records without GT are skipped and counted; the filters of VcfReadOptions
// leave out SNPs and count them too. Calls may be diploid or haploid, phased
// or not; a call with a missing allele ('.', './.', './1') is missing; a
// polyploid call or a GT that names an allele the record does not have is an
// InputError naming the file, the record (chromosome:position) and the
// sample, and so is a value that is not a number in a numeric FORMAT field
// (named). Any fault leaves nothing loaded. Chromosomes and FORMAT or INFO
// tags the header does not declare are read as bcftools reads them (htslib
// adds them to the header); the data set's LoadWarnings count them.
//
// Samples are matched to the analysed samples (from a sample table) by id;
// the data set keeps the file's sample order. As multilocus genotypes the
// result holds a SnpData (ALT dosages; positions from the table); pooled, it
// is an allele-frequency data set with one population per population name
// of the table (REF and ALT frequency = allele count / called alleles).
// Either way its ImportOrigin names the samples (or populations) and holds
// the counts of the summary.

#include "workspace/Workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolmara {

// A sample of the analysis: its id as the file names it, its position and
// its population (may be empty).
struct VcfSample {
    std::string id;
    std::string population;
    double x = 0;            // x, or longitude in decimal degrees
    double y = 0;            // y, or latitude in decimal degrees
    bool hasPosition = true; // an analysed sample without one is an error
};

struct VcfReadOptions {
    // Samples of the file that are not in the table: an error without this,
    // left out and counted with it.
    bool samplesSubset = false;
    double minMaf = 0;                // leave out SNPs whose minor allele frequency is below
    std::optional<double> maxMissing; // leave out SNPs with a larger share of missing calls
    std::string regions;              // "chr:from-to,chr,..."; needs an index of the file
    bool poolPopulations = false;     // allele frequencies per population
};

struct VcfImportSummary {
    long long recordsRead = 0;
    long long snpsKept = 0;
    long long multiallelic = 0;    // more than one ALT allele
    long long notSnp = 0;          // indels, symbolic alleles, records without ALT
    long long noGenotype = 0;      // records without GT
    long long belowMinMaf = 0;     // left out by --min-maf
    long long aboveMaxMissing = 0; // left out by --max-missing
    int samplesInFile = 0;
    int samplesAnalysed = 0;
    int samplesLeftOut = 0; // in the file, not in the table (with samplesSubset)
    std::vector<std::string> tableSamplesNotInFile;
    int populations = 0; // pooled
    // Pooled: per SNP the first population without a call, -1 for none.
    std::vector<int> untypedPopulation;

    // The import summary, one line each.
    std::vector<std::string> Lines() const;
    // The counts the JSON results give.
    SnpImportCounts Counts() const;
};

// Whether a file is VCF or BCF, from its content (what htslib detects), or
// else from its name (.vcf, .vcf.gz, .bcf).
bool LooksLikeVcf(const std::string& path);

DataSetFields LoadVcfFile(const std::string& path, const std::vector<VcfSample>& samples,
                          const VcfReadOptions& options, VcfImportSummary& summary);

} // namespace tolmara
