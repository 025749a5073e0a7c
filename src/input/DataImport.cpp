// Importing a file of another program from disk: the file and its sample
// sheet are read whole, then the reader of the format and the common import
// steps run; nothing is kept unless all of it succeeded.

#include "input/FileText.h"
#include "input/Importers.h"
#include "input/InputError.h"

namespace tolmara {

DataFileFormat RecognizeFileFormat(const std::string& path) {
    // Before the text is read whole: a genomic file may be large, and
    // compressed or binary.
    if (LooksLikeVcf(path))
        return DataFileFormat::Vcf;
    return RecognizeFormat(ReadWholeFile(path), path);
}

DataFileFormat RecognizeFileFormatOfKind(const std::string& path) {
    try {
        return RecognizeFileFormat(path);
    } catch (const InputError&) {
        // An unreadable file, too, is left to the native reader's message.
        return DataFileFormat::Native;
    }
}

ImportedDataSet ImportDataFile(const std::string& path, DataFileFormat format, SampleDataKind kind,
                               const std::optional<std::string>& sheetPath,
                               std::optional<double> coordKind, bool applyFileClasses,
                               const VcfReadOptions& vcf, const ImportOptions& options) {
    if (format == DataFileFormat::Vcf && options.matchSamplesByOrder) {
        throw InputError(path + ": a VCF file names its samples in the #CHROM line, each once, so "
                                "they are matched to the sheet by id, not by order");
    }
    ImportedDataSet imported =
        format == DataFileFormat::Vcf
            ? ImportVcfFile(path, kind, sheetPath, coordKind, applyFileClasses, vcf)
            : ImportGenotypeFile(path, format, kind, sheetPath, coordKind, applyFileClasses,
                                 options);
    if (options.selectLoci)
        options.selectLoci(imported.data);
    LeaveOutLociOfUnknownFrequency(imported);
    imported.data.Source.DataFile = path;
    imported.data.Source.SampleSheet = sheetPath.value_or("");
    return imported;
}

ImportedDataSet ImportGenotypeFile(const std::string& path, DataFileFormat format,
                                   SampleDataKind kind, const std::optional<std::string>& sheetPath,
                                   std::optional<double> coordKind, bool applyFileClasses,
                                   const ImportOptions& options) {
    ImportedGenotypes genotypes = ParseImportedFile(format, ReadWholeFile(path), path, options);
    std::optional<SampleSheet> sheet;
    if (sheetPath)
        sheet = LoadSampleSheet(*sheetPath, options.matchSamplesByOrder);
    ImportChoices choices;
    choices.kind = kind;
    choices.sheet = sheet ? &*sheet : nullptr;
    choices.coordKind = coordKind;
    choices.applyFileClasses = applyFileClasses;
    return BuildImportedDataSet(std::move(genotypes), choices);
}

} // namespace tolmara
