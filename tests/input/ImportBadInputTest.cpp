// Files of other programs and sample sheets that break their format's
// rules: each gives one message naming the file, the line (and the column
// or field where it helps) and what was expected, and the Workspace in use
// stays exactly as it was.

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/Loaders.h"
#include "input/WorkspaceDifferences.h"
#include "workspace/DataSetInstall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolmara {
namespace {

// ImportFixture("") yields the folder prefix itself, which is stripped from messages before they
// are compared.
std::string ImportFixture(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/" + name;
}

// One refused import: the data file, its format, an optional sample sheet, the kind of data wanted
// and the exact message.
struct BadCase {
    const char* file; // under import/
    DataFileFormat format;
    const char* sheet; // under import/ or import/bad/; nullptr for none
    SampleDataKind kind;
    // Paths inside the message are written relative to the import folder, because the test erases
    // that folder from the actual text.
    const char* message;  // with the fixture folder left out of the paths
    // Defaults to matching sheet rows by sample id. Only the last case sets it, so that rows are
    // taken in file order.
    bool byOrder = false; // the sheet's rows in file order
};

// Imports the whole file first and installs the result only when the import returns, as a front
// end would. It returns the InputError text, or "loaded" when nothing was refused.
std::string Attempt(Workspace& workspace, const BadCase& c) {
    try {
        // A null sheet becomes std::nullopt. The GenAlEx and SPAGeDi cases pass none, so their
        // positions come from the file itself.
        const std::optional<std::string> sheet =
            c.sheet ? std::optional<std::string>(ImportFixture(c.sheet)) : std::nullopt;
        ImportOptions options;
        options.matchSamplesByOrder = c.byOrder;
        // The arguments after the sheet are held fixed for every case. Only the file, format,
        // kind, sheet and byOrder vary.
        ImportedDataSet imported = ImportDataFile(ImportFixture(c.file), c.format, c.kind, sheet,
                                                  std::nullopt, false, {}, options);
        InstallDataSet(workspace, std::move(imported.data));
    } catch (const InputError& error) {
        return error.what();
    }
    return "loaded";
}

TEST(ImportBadInputTest, EveryFaultGivesOneMessageAndLeavesTheWorkspaceAsItWas) {
    constexpr auto genepop = DataFileFormat::Genepop;
    constexpr auto genalex = DataFileFormat::Genalex;
    constexpr auto spagedi = DataFileFormat::Spagedi;
    constexpr auto fstat = DataFileFormat::Fstat;
    constexpr auto structure = DataFileFormat::Structure;
    constexpr auto genetix = DataFileFormat::Genetix;
    constexpr auto genotypes = SampleDataKind::Multilocus;
    constexpr auto frequencies = SampleDataKind::Allel;
    // The default sheet for formats that carry no positions. The cases that test faults in a sheet
    // name their own sheet instead.
    const char* sheet = "beech-sheet.csv";
    // Some messages cite no line, because the fault spans the file: mixed ploidy, samples missing
    // from the sheet, or the wrong sheet kind. Faults found inside a sheet name the sheet's path,
    // not the data file's.
    const BadCase cases[] = {
        {"bad/genepop-letters.gen", genepop, sheet, genotypes,
         "bad/genepop-letters.gen, line 5: expected the genotype of 't1' at locus 'Fs01' as "
         "digits, 2 or 3 per allele (4 or 6 digits, or 2 or 3 for a haploid locus), found "
         "'15a158'"},
        {"bad/genepop-width.gen", genepop, sheet, genotypes,
         "bad/genepop-width.gen, line 7: expected the genotype of 't3' at locus 'Fs01' as digits, "
         "2 or 3 per allele (4 or 6 digits, or 2 or 3 for a haploid locus), found '15816'"},
        {"bad/genepop-width-mixed.gen", genepop, sheet, genotypes,
         "bad/genepop-width-mixed.gen, line 6: expected the genotype of 't2' at locus 'Fs01' with "
         "6 digits, as on line 5, found '1515'"},
        {"bad/genepop-fewer-loci.gen", genepop, sheet, genotypes,
         "bad/genepop-fewer-loci.gen, line 8: expected 3 genotypes for 't4' (one per locus), found "
         "2"},
        {"bad/genepop-more-loci.gen", genepop, sheet, genotypes,
         "bad/genepop-more-loci.gen, line 8: expected 3 genotypes for 't4' (one per locus), found "
         "more: '1414'"},
        {"bad/genepop-empty-pop.gen", genepop, sheet, genotypes,
         "bad/genepop-empty-pop.gen, line 9: expected individuals after the line 'Pop', found "
         "none: the population is empty"},
        {"bad/genepop-no-pop.gen", genepop, sheet, genotypes,
         "bad/genepop-no-pop.gen, line 3: expected a line 'Pop' before the first individual, found "
         "the end of the file"},
        {"bad/genepop-mixed-ploidy.gen", genepop, sheet, genotypes,
         "bad/genepop-mixed-ploidy.gen: locus 'Fs03' is haploid (line 5) and locus 'Fs01' diploid "
         "(line 5); expected one ploidy for all loci"},
        {"bad/genepop-no-comma.gen", genepop, sheet, genotypes,
         "bad/genepop-no-comma.gen, line 10: expected an individual as 'name , genotypes' (or a "
         "line 'Pop'), found no comma in 't5    154160 203203 1216'"},
        {"beech.gen", genepop, "bad/sheet-missing-t8.csv", genotypes,
         "beech.gen: 1 of 8 samples have no row in the sheet bad/sheet-missing-t8.csv: 't8'; every "
         "sample needs a position"},
        {"beech.gen", genepop, "bad/sheet-duplicate.csv", genotypes,
         "bad/sheet-duplicate.csv, line 4: the sample id 't6' already stands on line 3; every id "
         "must be unique"},
        {"beech.gen", genepop, "bad/sheet-text-position.csv", genotypes,
         "bad/sheet-text-position.csv, line 3, column 'Y': expected the y position of 't7' (a "
         "number with a period as decimal point), found 'ninety'"},
        {"bad/genalex-sample-count.csv", genalex, nullptr, genotypes,
         "bad/genalex-sample-count.csv, line 1, column 2: the first row announces 9 samples, but 8 "
         "sample rows follow"},
        {"bad/genalex-pop-size.csv", genalex, nullptr, genotypes,
         "bad/genalex-pop-size.csv, line 1, column 4: the first row gives population 'B1' 5 "
         "samples, but 4 rows name it"},
        {"bad/genalex-empty-pop.csv", genalex, nullptr, genotypes,
         "bad/genalex-empty-pop.csv, line 1, column 6: expected the size of population 3 (a whole "
         "number of at least 1), found '0'"},
        {"bad/genalex-locus-names.csv", genalex, nullptr, genotypes,
         "bad/genalex-locus-names.csv, line 3: expected 3 locus names from the third column, as "
         "the first row gives, found 4"},
        {"bad/genalex-allele-text.csv", genalex, nullptr, genotypes,
         "bad/genalex-allele-text.csv, line 6, column 4: expected an allele of 't3' at locus "
         "'Fs01' (a whole number, 0 for missing), found '16O'"},
        {"bad/genalex-unknown-pop.csv", genalex, nullptr, genotypes,
         "bad/genalex-unknown-pop.csv, line 9, column 2: expected the population of 't6', one of "
         "those named in row 2, found 'B3'"},
        {"bad/spagedi-no-end.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-no-end.txt, line 12: expected a line 'END' after the 8 individuals that line "
         "1 announces, found the end of the file"},
        {"bad/spagedi-dominant.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-dominant.txt, line 2: the file holds dominant markers (digits per allele "
         "-1); only codominant genotypes can be imported from SPAGeDi files"},
        {"bad/spagedi-three-coordinates.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-three-coordinates.txt, line 2: the file gives 3 spatial co-ordinates; "
         "expected 0, 1, 2 or -2 (latitude and longitude): more than two co-ordinates cannot be "
         "analysed here"},
        {"bad/spagedi-tetraploid.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-tetraploid.txt, line 2: the file gives ploidy 4; expected 1 or 2: only "
         "haploid and diploid genotypes can be analysed"},
        {"bad/spagedi-letters.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-letters.txt, line 5: expected the genotype of 't1' at locus 'Fs02' (2 "
         "alleles of up to 3 digits, 0 for missing), found '201/2O1', letters where alleles are "
         "numbers"},
        {"bad/spagedi-comma-decimal.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-comma-decimal.txt, line 6: expected the co-ordinate 'X' of 't2' (a number "
         "with a period as decimal point), found '1297,6'"},
        {"bad/spagedi-too-few-individuals.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-too-few-individuals.txt, line 13: expected individual 9 of the 9 that line 1 "
         "announces, found 'END'"},
        {"bad/spagedi-empty-genotype.txt", spagedi, nullptr, genotypes,
         "bad/spagedi-empty-genotype.txt, line 6: expected the genotype of 't2' at locus 'Fs02' (2 "
         "alleles of up to 3 digits, 0 for missing), found an empty field; a missing genotype is "
         "written 0"},
        {"bad/fstat-header.dat", fstat, sheet, genotypes,
         "bad/fstat-header.dat, line 1: expected four whole numbers: populations, loci, highest "
         "allele code and digits per allele, found '2 3 203'"},
        {"bad/fstat-digits.dat", fstat, sheet, genotypes,
         "bad/fstat-digits.dat, line 1: expected 1, 2 or 3 digits per allele (the fourth number), "
         "found 4"},
        {"bad/fstat-pop-number.dat", fstat, sheet, genotypes,
         "bad/fstat-pop-number.dat, line 8: expected the population of an individual, a number "
         "from 1 to 2, found '3'"},
        {"bad/fstat-fewer-genotypes.dat", fstat, sheet, genotypes,
         "bad/fstat-fewer-genotypes.dat, line 10: expected the population number and 3 genotypes "
         "(one per locus), found 2 genotypes"},
        {"bad/fstat-letters.dat", fstat, sheet, genotypes,
         "bad/fstat-letters.dat, line 5: expected the genotype at locus 'Fs01' as digits, 3 per "
         "allele (up to 6 for two alleles), found '15a158'"},
        {"bad/structure-row-length.str", structure, sheet, genotypes,
         "bad/structure-row-length.str, line 5: expected 5 entries, as in every genotype row, "
         "found 4"},
        {"bad/structure-allele-text.str", structure, sheet, genotypes,
         "bad/structure-allele-text.str, line 4: expected an allele at locus 'Fs01' (a whole "
         "number, -9 for missing), found '15x'"},
        {"bad/structure-pop-differs.str", structure, sheet, genotypes,
         "bad/structure-pop-differs.str, line 5: expected the population '1' of 't2', as on line "
         "4, found '2'"},
        {"beech-no-markers.str", structure, sheet, genotypes,
         "beech-no-markers.str, line 1: the file has no row of marker names, so the columns "
         "before the genotypes (label, population, others) cannot be told from the content"},
        {"bad/genetix-allele-count.gtx", genetix, sheet, genotypes,
         "bad/genetix-allele-count.gtx, line 4: expected the number of alleles of locus 'Fs01' "
         "followed by their 3-digit codes: 3 codes announced, 2 found"},
        {"bad/genetix-short-genotype.gtx", genetix, sheet, genotypes,
         "bad/genetix-short-genotype.gtx, line 12: expected the genotype of 't2' at locus 'Fs01' "
         "as 6 digits (two 3-digit alleles, 000000 missing), found '15415'"},
        {"bad/genetix-unlisted-allele.gtx", genetix, sheet, genotypes,
         "bad/genetix-unlisted-allele.gtx, line 11: the genotype '154156' of 't1' at locus "
         "'Fs01' has the allele 156, which the locus does not list"},
        {"beech.gen", genepop, "beech-populations.csv", genotypes,
         "beech-populations.csv: the sheet gives positions of populations (columns pop and x, y or "
         "lon, lat, no id column); it serves allele frequencies pooled per population, and the "
         "positions of samples need a sheet with an id column"},
        {"beech-named-by-pop.gen", genepop, "bad/populations-without-b2.csv", frequencies,
         "beech-named-by-pop.gen: population 'Pop 2' (number 2 in the file) has no row in the "
         "sheet bad/populations-without-b2.csv; a sheet of populations gives each population's "
         "position, its row found by the population's name, its last sample's id or its number"},
        {"beech.gen", genepop, "bad/sheet-in-order-short.csv", genotypes,
         "beech.gen: the file holds 8 samples but the sheet bad/sheet-in-order-short.csv has 2 "
         "rows; matched by order, row k of the sheet is sample k of the file",
         true},
    };
    // A Workspace in use: a native multilocus file installed, settings, observed results and a
    // completed run set, so any field a failed import altered would show as a difference.
    Workspace inUse;
    InstallDataSet(inUse, LoadMultilocusFile(ImportFixture("beech-native.txt")));
    inUse.Settings = {1, 99, 0, 5, 3, 1.5, 1, 0};
    inUse.Result.Observed = {0.1, 0.2, 0.3};
    inUse.Flags.RunCompleted = 1;
    // The absolute folder prefix, with its trailing slash, as it appears inside the messages.
    const std::string folder = ImportFixture("");
    for (const BadCase& c : cases) {
        // Names the data file and, when there is one, the sheet, so a failing case can be told
        // apart.
        SCOPED_TRACE(std::string(c.file) + (c.sheet ? std::string(" ") + c.sheet : ""));
        // A fresh copy for each case, so leftovers from one case cannot hide a change made by the
        // next.
        Workspace workspace = inUse;
        std::string message = Attempt(workspace, c);
        // Erases every occurrence, since one message can name both the data file and the sheet.
        // For example, "beech.gen: ... the sheet bad/sheet-missing-t8.csv" starts with two full
        // paths.
        for (std::size_t at; (at = message.find(folder)) != std::string::npos;)
            message.erase(at, folder.size());
        EXPECT_EQ(message, c.message);
        // Compares against the untouched original rather than a copy taken after the load, so any
        // field changed by the refused import is listed.
        EXPECT_THAT(test::DifferingFields(inUse, workspace), testing::IsEmpty());
    }
}

} // namespace
} // namespace tolmara
