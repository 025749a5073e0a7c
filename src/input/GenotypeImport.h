#pragma once
// Genotypes read from another program's file, and how they become a data set
// of this program. The Genepop, GenAlEx, SPAGeDi, FSTAT, STRUCTURE and
// GENETIX readers each fill an ImportedGenotypes with the file's own allele
// codes; BuildImportedDataSet then, the same way for all of them:
// - takes positions from the sample sheet (matched by id or by order) or
//   the file, or, pooled, the populations' from a sheet of populations;
// - recodes the alleles of every locus to 1..k in ascending order of the
//   original codes (so that Moran's I and Geary's c, which index alleles by
//   code, accept microsatellite sizes), keeping the original codes;
// - for the multilocus kind, writes one genotype per sample; for the
//   frequency kind, pools the typed alleles of each population into its
//   allele frequencies (NaN, unknown, where it has none typed at a locus),
//   placed at the population's sheet row or at the mean of its samples'
//   positions;
// - words the import summary.
// Every fault is an InputError naming the file; nothing is returned half.

#include "input/SampleSheet.h"
#include "workspace/Workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace tolmara {

inline constexpr int kMissingAllele = -1;

// Distance classes a file of another program sets out for its own analyses
// (SPAGeDi's class line): not applied unless the user asks for them.
struct FileClasses {
    ClassScheme scheme;  // Limits or Count, with the upper boundary rule
    int classCount = 0;  // K of the Count scheme
    std::string wording; // "the distance classes of line 2 (upper limits 10, 50, 200)"
};

struct ImportedGenotypes {
    std::string fileName;   // as the user gave it, for messages
    std::string formatName; // "genepop", "genalex", "spagedi", "fstat", "structure", "genetix"
    std::string title;
    std::vector<std::string> locusNames;
    std::vector<SampleKey> samples;           // id and line of every sample, in file order
    std::vector<int> populationOfSample;      // index into populationNames
    std::vector<std::string> populationNames; // "" where the file names none
    int ploidy = 2;                           // 1: allele2 repeats allele1
    Table<int> allele1;                       // [sample][locus] original code; -1 missing
    Table<int> allele2;
    bool hasPositions = false;       // the file gave every sample a position
    std::vector<double> posX;        // x, or longitude
    std::vector<double> posY;        // y, or latitude
    std::optional<double> coordKind; // the file says which: 1 planar, 2 geographic
    std::vector<std::string> notes;  // for the summary, e.g. what was not taken over
    std::optional<FileClasses> fileClasses;
};

struct ImportChoices {
    SampleDataKind kind = SampleDataKind::Multilocus; // or Allel: pooled per population
    const SampleSheet* sheet = nullptr;
    std::optional<double> coordKind; // the user's explicit choice
    bool applyFileClasses = false;   // the file must give classes; the summary says they apply
};

struct ImportedDataSet {
    DataSetFields data; // with its ImportOrigin filled
    double coordKind = 1;
    int ploidy = 2;
    std::vector<std::string> summary; // lines of the import summary
    std::optional<FileClasses> fileClasses;
    // Pooled data: per locus the first population without a typed allele
    // there (its frequencies are unknown, written as NaN), -1 where every
    // population has one. Empty for genotypes.
    std::vector<int> untypedPopulation;
    bool snps = false; // the loci are SNPs of a VCF file (counted, not named)
};

ImportedDataSet BuildImportedDataSet(ImportedGenotypes&& genotypes, const ImportChoices& choices);

// The rule for unknown frequencies, the same for every format: a selected
// locus at which some population has no typed allele is left out of the
// pooled analysis (LocusSelected 0, ImportOrigin::LociLeftOut), with a
// warning naming it (or, for SNPs, counting them) and a line in the
// summary. Runs after the user's own selection of loci, so that a locus the
// user leaves out anyway is not reported.
void LeaveOutLociOfUnknownFrequency(ImportedDataSet& imported);

} // namespace tolmara
