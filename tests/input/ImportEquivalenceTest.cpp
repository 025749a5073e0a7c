// The same small data set written natively and in the formats of other
// programs gives bit-identical results for every measure of its kind: the
// importers, the allele recoding, the sheet matching and the pooling into
// population frequencies lose and change nothing the analyses see.

#include "analyses/MeasureCatalog.h"
#include "analyses/RunDriver.h"
#include "input/Importers.h"
#include "input/Loaders.h"
#include "output/NativeDataText.h"
#include "spatial/SettingsConfirmation.h"
#include "workspace/DataSetInstall.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolmara {
namespace {

// Import fixtures live in the input/import folder under the test data directory, whose path the
// build supplies as TOLMARA_TEST_DATA_DIR.
std::string ImportFixture(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/input/import/" + name;
}

// One import to check against the native file: the file, the format it is read as and an optional
// sample sheet. The other fields default to the common case, so most entries need only the first
// three.
struct ImportCase {
    const char* file;
    DataFileFormat format;
    const char* sheet;    // nullptr: positions from the file
    bool byOrder = false; // the sheet's rows in file order (FSTAT names no individual)
    std::vector<StructureColumn> columns = {}; // STRUCTURE without marker names
    bool recognised = true;                    // the content shows the format (and names the loci)
};

// Every entry holds the same beech data in another program's layout. Only the FSTAT entry matches
// sheet rows by order. Only the last STRUCTURE entry gives its columns by hand and is not expected
// to be recognised from its content.
const ImportCase kImportCases[] = {
    {"beech.gen", DataFileFormat::Genepop, "beech-sheet.csv"},
    {"beech-genalex-xy.csv", DataFileFormat::Genalex, nullptr},
    {"beech-genalex.txt", DataFileFormat::Genalex, "beech-sheet.csv"},
    {"beech-spagedi.txt", DataFileFormat::Spagedi, nullptr},
    {"beech.dat", DataFileFormat::Fstat, "beech-sheet-in-order.csv", true},
    {"beech.gtx", DataFileFormat::Genetix, "beech-sheet.csv"},
    {"beech-two-rows.str", DataFileFormat::Structure, "beech-sheet.csv"},
    {"beech-one-row.str", DataFileFormat::Structure, "beech-sheet.csv"},
    {"beech-no-markers.str",
     DataFileFormat::Structure,
     "beech-sheet.csv",
     false,
     {StructureColumn::Label, StructureColumn::Population},
     false},
};

// Moran's I and Geary's c need every allele typed: they run on Fs02 alone.
bool NeedsTypedAlleles(const DataSetFields& data, double analysisOption) {
    // A measure not found for the option gives an empty name, and so false.
    const MeasureInfo* measure = FindMeasureOf(*FindKindOf(data.DataKind), analysisOption);
    const std::string name = measure ? measure->name : "";
    return name == "moran" || name == "geary";
}

// Takes the data by value so the locus selection can be narrowed here without touching the
// caller's copy. Every setting, the seed and the thread count are fixed, so the native run and the
// imported run of one measure draw the same permutations and can be compared exactly.
Results RunMeasure(DataSetFields data, double analysisOption) {
    if (NeedsTypedAlleles(data, analysisOption))
        data.LocusSelected = {0, 1, 0};
    Workspace workspace;
    InstallDataSet(workspace, std::move(data));
    workspace.Settings.CoordKind = 1;
    workspace.Settings.ClassCount = 4;
    workspace.Settings.ClassSize = 350;
    workspace.Settings.PermutationCount = 49;
    workspace.Settings.AlphaPct = 5;
    workspace.Options = {analysisOption, 0.05, 20, 2};
    const SettingsConfirmation confirmation = ConfirmGeneralSettings(workspace);
    // An empty error means the settings were accepted. Anything else would make the two runs
    // differ for reasons other than the import.
    EXPECT_EQ(confirmation.error, "");
    RunControl control;
    RunRequest request;
    request.seed = 20261213;
    request.threads = 2;
    // The outcome's message is printed when the run did not finish, so a failure names its cause.
    RunOutcome outcome = RunAnalysis(workspace, request, control);
    EXPECT_EQ(outcome.status, RunStatus::Finished) << outcome.message;
    return std::move(outcome.results);
}

// Keeps everything from the first newline on, the newline included. The text must contain a
// newline, or substr receives npos and throws std::out_of_range.
std::string AfterTitle(const std::string& text) {
    return text.substr(text.find('\n'));
}

// Each comparison is exact rather than near. A changed sample order or allele numbering that only
// shifts the rounding of a sum is still caught.
void ExpectSameNumbers(const Results& native, const Results& imported) {
    EXPECT_EQ(imported.SampleCount, native.SampleCount);
    EXPECT_EQ(imported.ClassLower, native.ClassLower);
    EXPECT_EQ(imported.ClassUpper, native.ClassUpper);
    EXPECT_EQ(imported.PairsPerClass, native.PairsPerClass);
    EXPECT_EQ(imported.Observed, native.Observed);
    EXPECT_EQ(imported.NoValue, native.NoValue);
    EXPECT_EQ(imported.ReferenceValue, native.ReferenceValue);
    EXPECT_EQ(imported.PermStats.cells, native.PermStats.cells);
    EXPECT_EQ(imported.CILower, native.CILower);
    EXPECT_EQ(imported.CIUpper, native.CIUpper);
    EXPECT_EQ(imported.PAboveUpper, native.PAboveUpper);
    EXPECT_EQ(imported.PBelowLower, native.PBelowLower);
    EXPECT_EQ(imported.LeftOutPairs, native.LeftOutPairs);
}

// The native file is loaded once, and each import is checked against it in turn: format
// recognition, coordinate kind and ploidy, sample names, the first locus's allele codes, the
// native text and then every multilocus measure.
TEST(ImportEquivalenceTest, EveryFormatGivesTheNativeResultsForEveryGenotypeMeasure) {
    const DataSetFields native = LoadMultilocusFile(ImportFixture("beech-native.txt"));
    const KindInfo& kind = *FindKindOf(SampleDataKind::Multilocus);
    for (const ImportCase& c : kImportCases) {
        const std::optional<std::string> sheet =
            c.sheet ? std::optional<std::string>(ImportFixture(c.sheet)) : std::nullopt;
        ImportOptions options;
        options.matchSamplesByOrder = c.byOrder;
        options.structureColumns = c.columns;
        ImportedDataSet imported =
            ImportDataFile(ImportFixture(c.file), c.format, SampleDataKind::Multilocus, sheet,
                           std::nullopt, false, {}, options);
        // Only files whose content shows the format are expected to be recognised without being
        // told.
        if (c.recognised) {
            EXPECT_EQ(RecognizeFileFormat(ImportFixture(c.file)), c.format) << c.file;
        } else {
            // Without marker names the loci are "Locus 1", "Locus 2", ...
            imported.data.LocusNames = native.LocusNames;
        }
        EXPECT_EQ(imported.coordKind, 1);
        EXPECT_EQ(imported.ploidy, 2);
        // FSTAT names no individual, so its names come from the in-order sheet. All other cases
        // keep t1 to t8.
        const std::vector<std::string> names =
            c.byOrder
                ? std::vector<std::string>{"1-1", "1-2", "1-3", "1-4", "2-1", "2-2", "2-3", "2-4"}
                : std::vector<std::string>{"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
        EXPECT_EQ(imported.data.Origin.SampleNames, names) << c.file;
        // All formats must recode the first locus to the same three allele codes, in the same
        // order.
        EXPECT_EQ(imported.data.Origin.AlleleCodes[0],
                  (std::vector<std::string>{"154", "158", "160"}));
        // Written as a native file, the import is the native file (titles
        // differ: SPAGeDi and GenAlEx files have their own, the others are
        // named after the file).
        EXPECT_EQ(AfterTitle(FormatNativeDataFile(imported.data)),
                  AfterTitle(FormatNativeDataFile(native)))
            << c.file;
        // SCOPED_TRACE puts the file and the measure in any failure message from the comparisons
        // below.
        for (const MeasureInfo& measure : kind.measures) {
            SCOPED_TRACE(std::string(c.file) + " " + measure.name);
            ExpectSameNumbers(RunMeasure(native, measure.analysisOption),
                              RunMeasure(imported.data, measure.analysisOption));
        }
    }
}

// Two blocks of one individual each are both headed A. They must pool into the single population
// 0, with one note saying so.
TEST(ImportEquivalenceTest, GenetixBlocksOfOneNameAreOnePopulation) {
    const ImportedGenotypes genotypes =
        ParseGenetixFile("1\n2\nL1\n2 101 103\nA\n1\n        a1 101103\n"
                         "A\n1\n        a2 103103\n",
                         "two-blocks.gtx");
    EXPECT_EQ(genotypes.populationNames, (std::vector<std::string>{"A"}));
    EXPECT_EQ(genotypes.populationOfSample, (std::vector<int>{0, 0}));
    EXPECT_EQ(genotypes.notes, (std::vector<std::string>{"population 'A' has more than one block "
                                                         "of individuals; they were read as one "
                                                         "population"}));
}

// Read with the allele frequency kind, the genepop file's individuals are pooled into the sheet's
// two populations, B1 and B2. The result must then match a hand-written frequency file.
TEST(ImportEquivalenceTest, PooledGenotypesGiveTheNativeFrequencyResultsForEveryMeasure) {
    const DataSetFields native = LoadAlleleFrequencyFile(ImportFixture("beech-pooled-native.txt"));
    const ImportedDataSet pooled =
        ImportDataFile(ImportFixture("beech.gen"), DataFileFormat::Genepop, SampleDataKind::Allel,
                       ImportFixture("beech-sheet.csv"), std::nullopt);
    EXPECT_EQ(pooled.data.Origin.SampleNames, (std::vector<std::string>{"B1", "B2"}));
    // Compared whole, title included, unlike the genotype imports above.
    EXPECT_EQ(FormatNativeDataFile(pooled.data), FormatNativeDataFile(native));
    const KindInfo& kind = *FindKindOf(SampleDataKind::Allel);
    for (const MeasureInfo& measure : kind.measures) {
        SCOPED_TRACE(measure.name);
        ExpectSameNumbers(RunMeasure(native, measure.analysisOption),
                          RunMeasure(pooled.data, measure.analysisOption));
    }
}

} // namespace
} // namespace tolmara
