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
// - VCF/BCF: biallelic SNPs through htslib (VcfReader.h); the sample sheet
//   is required, as the file gives no positions.

#include "input/GenotypeImport.h"
#include "input/VcfReader.h"

#include <optional>
#include <string>
#include <string_view>

namespace tolmara {

enum class DataFileFormat { Native, Genepop, Genalex, Spagedi, Vcf };

// "native", "genepop", "genalex", "spagedi", "vcf": the names of --format.
const char* FormatName(DataFileFormat format);
// "Genepop", "GenAlEx", "SPAGeDi", "VCF", "native": for messages and menus.
const char* FormatTitle(DataFileFormat format);
std::optional<DataFileFormat> FormatByName(std::string_view name);

// The format of a file, from its content. A file that matches none is an
// InputError that says, format by format, why it was not taken for it.
DataFileFormat RecognizeFormat(std::string_view text, const std::string& fileName);

ImportedGenotypes ParseGenepopFile(std::string_view text, const std::string& fileName);
ImportedGenotypes ParseGenalexFile(std::string_view text, const std::string& fileName);
ImportedGenotypes ParseSpagediFile(std::string_view text, const std::string& fileName);

// One of the three text readers above, by format (not Native or Vcf).
ImportedGenotypes ParseImportedFile(DataFileFormat format, std::string_view text,
                                    const std::string& fileName);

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
// VCF file (its pooling follows `kind`).
ImportedDataSet ImportDataFile(const std::string& path, DataFileFormat format, SampleDataKind kind,
                               const std::optional<std::string>& sheetPath,
                               std::optional<double> coordKind, bool applyFileClasses = false,
                               const VcfReadOptions& vcf = {});

// The VCF/BCF part of ImportDataFile: the sheet gives the samples, their
// positions and populations; the summary lists what was read and left out.
ImportedDataSet ImportVcfFile(const std::string& path, SampleDataKind kind,
                              const std::optional<std::string>& sheetPath,
                              std::optional<double> coordKind, bool applyFileClasses,
                              const VcfReadOptions& options);

} // namespace tolmara
