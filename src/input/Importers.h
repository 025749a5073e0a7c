#pragma once
// The readers of other programs' genotype files and the recognition of a
// data file's format from its content. Each reader returns the genotypes
// with the file's own allele codes; BuildImportedDataSet (GenotypeImport.h)
// makes them a data set. Every mismatch with the format throws an
// InputError naming the file, the line and what was expected.
//
// - Genepop: title; locus names, one per line or comma-separated; a line
//   "Pop" (any case) before each population; "name , genotypes" with 2 or 3
//   digits per allele (4 or 6 digits per diploid genotype, 2 or 3 per
//   haploid one), the width decided per locus; all zeros missing.
// - GenAlEx: a CSV, semicolon- or tab-separated sheet with three header
//   rows (counts and population sizes; title and population names; sample,
//   pop and locus names), then one row per sample; codominant diploid (two
//   columns per locus) or haploid (one); 0 missing; optional X/Y or
//   Lat/Long columns after an empty column.
// - SPAGeDi: a line of six counts, the class-limits line, the column
//   labels, one row per individual and a line "END"; codominant markers,
//   ploidy 1 or 2, at most two co-ordinates (latitude before longitude when
//   the co-ordinate count is -2).
// - FSTAT (FstatReader.cpp), GENETIX (GenetixReader.cpp) and STRUCTURE
//   (StructureReader.cpp): the layouts are described there.
// - VCF/BCF: biallelic SNPs through htslib (VcfReader.h); the sample sheet
//   is required, as the file gives no positions.

#include "input/GenotypeImport.h"
#include "input/InputError.h"
#include "input/TextLines.h"
#include "input/VcfReader.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmara {

enum class DataFileFormat { Native, Genepop, Genalex, Spagedi, Vcf, Fstat, Structure, Genetix };

// The columns of a STRUCTURE file before the genotypes, as the user names
// them: the label, the population (PopData), or one to ignore.
enum class StructureColumn { Label, Population, Skip };

// A STRUCTURE file whose leading columns cannot be told from its content:
// the front ends say how to name them.
class StructureColumnsUnknownError : public InputError {
  public:
    using InputError::InputError;
};

// The user's choices for an import beyond the format, the kind and the
// sheet.
struct ImportOptions {
    // The sheet's rows are the file's samples in file order, not matched by
    // id (SheetForm::SamplesInOrder).
    bool matchSamplesByOrder = false;
    // If given, applies the user's own selection of loci (--skip) to the
    // data set before pooled loci of unknown frequencies are left out
    // (LeaveOutLociOfUnknownFrequency), so that those are not reported.
    std::function<void(DataSetFields&)> selectLoci;
    // The columns before the genotypes of a STRUCTURE file; empty: inferred
    // from the content.
    std::vector<StructureColumn> structureColumns;
};

// "native", "genepop", "genalex", "spagedi", "vcf", "fstat", "structure",
// "genetix": the names of --format.
const char* FormatName(DataFileFormat format);
// "Genepop", "GenAlEx", "SPAGeDi", "VCF", "FSTAT", "STRUCTURE", "GENETIX",
// "native": for messages and menus.
const char* FormatTitle(DataFileFormat format);
std::optional<DataFileFormat> FormatByName(std::string_view name);

// The format of a file, from its content. A file that matches none is an
// InputError that says, format by format, why it was not taken for it.
DataFileFormat RecognizeFormat(std::string_view text, const std::string& fileName);

ImportedGenotypes ParseGenepopFile(std::string_view text, const std::string& fileName);
ImportedGenotypes ParseGenalexFile(std::string_view text, const std::string& fileName);
ImportedGenotypes ParseSpagediFile(std::string_view text, const std::string& fileName);
ImportedGenotypes ParseFstatFile(std::string_view text, const std::string& fileName);
ImportedGenotypes ParseGenetixFile(std::string_view text, const std::string& fileName);
ImportedGenotypes ParseStructureFile(std::string_view text, const std::string& fileName,
                                     const std::vector<StructureColumn>& columns = {});

// Whether lines have the signature of FSTAT, GENETIX or STRUCTURE files
// (next to their readers): "" when they have, else why not. STRUCTURE is
// recognised only with its row of marker names.
std::string FstatMismatch(const std::vector<TextLine>& lines);
std::string GenetixMismatch(const std::vector<TextLine>& lines);
std::string StructureMismatch(const std::vector<TextLine>& lines);

// One of the text readers above, by format (not Native or Vcf).
ImportedGenotypes ParseImportedFile(DataFileFormat format, std::string_view text,
                                    const std::string& fileName, const ImportOptions& options = {});

// The format of a file on disk: VCF or BCF as htslib detects it or by its
// name (.vcf, .vcf.gz, .bcf), else from its content (RecognizeFormat).
DataFileFormat RecognizeFileFormat(const std::string& path);

// The format of a file the user gave a data kind for: a file of another
// program as RecognizeFileFormat finds it, else native, so that the native
// reader of the kind names the line and what was expected there instead of
// the list of formats tried.
DataFileFormat RecognizeFileFormatOfKind(const std::string& path);

// Reads a file of another program and, when `sheetPath` is given, its
// sample sheet, and builds the data set of `kind` (Multilocus, or Allel for
// the frequencies pooled per population). `coordKind` is the user's explicit
// choice of co-ordinates, if any. With `applyFileClasses` the file must give
// distance classes of its own (ImportedDataSet::fileClasses), which the
// caller then applies. `vcf` holds the filters and the sample subset of a
// VCF file (its pooling follows `kind`); `options` the user's further
// choices.
ImportedDataSet ImportDataFile(const std::string& path, DataFileFormat format, SampleDataKind kind,
                               const std::optional<std::string>& sheetPath,
                               std::optional<double> coordKind, bool applyFileClasses = false,
                               const VcfReadOptions& vcf = {}, const ImportOptions& options = {});

// The part of ImportDataFile for the text formats of other programs: the
// reader of the format, the sheet and the common import steps.
ImportedDataSet ImportGenotypeFile(const std::string& path, DataFileFormat format,
                                   SampleDataKind kind, const std::optional<std::string>& sheetPath,
                                   std::optional<double> coordKind, bool applyFileClasses,
                                   const ImportOptions& options);

// The VCF/BCF part of ImportDataFile: the sheet gives the samples, their
// positions and populations; the summary lists what was read and left out.
ImportedDataSet ImportVcfFile(const std::string& path, SampleDataKind kind,
                              const std::optional<std::string>& sheetPath,
                              std::optional<double> coordKind, bool applyFileClasses,
                              const VcfReadOptions& options);

} // namespace tolmara
