// Importing a VCF or BCF file with its sample sheet: the sheet gives the
// samples to analyse, their positions and populations; the reader does the
// rest. The summary words what the reader kept and left out.

#include "input/Importers.h"
#include "input/InputError.h"

namespace tolmara {

ImportedDataSet ImportVcfFile(const std::string& path, SampleDataKind kind,
                              const std::optional<std::string>& sheetPath,
                              std::optional<double> coordKind, bool applyFileClasses,
                              const VcfReadOptions& options) {
    if (applyFileClasses) {
        throw InputError(path + ": the file gives no distance classes to apply (only a SPAGeDi "
                                "file whose second line is not 0 gives them)");
    }
    if (!sheetPath) {
        throw InputError(path + ": a VCF file gives no positions; a sample sheet with the columns "
                                "id and x, y (or lon, lat) has to go with it");
    }
    const SampleSheet sheet = LoadSampleSheet(*sheetPath);
    if (sheet.form == SheetForm::Populations) {
        throw InputError(sheet.fileName + ": a sheet of populations (no id column) cannot go "
                                          "with a VCF file, which names no populations; the "
                                          "sheet needs an id column giving each sample's "
                                          "population and position");
    }
    if (sheet.positions == SheetPositionKind::None) {
        throw InputError(path + ": a VCF file gives no positions and the sheet " + sheet.fileName +
                         " has no position columns (x and y, or lon and lat)");
    }
    std::vector<VcfSample> samples;
    samples.reserve(sheet.rows.size());
    for (const SampleSheetRow& row : sheet.rows)
        samples.push_back({row.id, row.population, row.x, row.y, row.hasPosition});

    ImportedDataSet result;
    result.coordKind = CoordKindForSheet(sheet, coordKind);
    // A haploid call is read as two copies of its allele, so the genotypes
    // are diploid to the measures unless the user says otherwise.
    result.ploidy = 2;
    VcfReadOptions read = options;
    read.poolPopulations = kind == SampleDataKind::Allel;
    VcfImportSummary summary;
    result.data = LoadVcfFile(path, samples, read, summary);
    result.untypedPopulation = std::move(summary.untypedPopulation);
    result.snps = true;
    result.summary.push_back("imported " + path + " (vcf)");
    for (std::string& line : summary.Lines())
        result.summary.push_back(std::move(line));
    return result;
}

} // namespace tolmara
