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
                               const VcfReadOptions& vcf) {
    if (format == DataFileFormat::Vcf)
        return ImportVcfFile(path, kind, sheetPath, coordKind, applyFileClasses, vcf);
    ImportedGenotypes genotypes = ParseImportedFile(format, ReadWholeFile(path), path);
    std::optional<SampleSheet> sheet;
    if (sheetPath)
        sheet = LoadSampleSheet(*sheetPath);
    ImportChoices choices;
    choices.kind = kind;
    choices.sheet = sheet ? &*sheet : nullptr;
    choices.coordKind = coordKind;
    choices.applyFileClasses = applyFileClasses;
    return BuildImportedDataSet(std::move(genotypes), choices);
}

} // namespace tolmara
