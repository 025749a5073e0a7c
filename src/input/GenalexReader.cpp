// GenAlEx sheet saved as CSV, semicolon- or tab-separated text: row 1 the
// counts of loci, samples and populations and the size of each population;
// row 2 the title and the population names (from the fourth cell); row 3
// the column titles, each locus named above its first allele column; then
// one row per sample: id, population, alleles. Codominant diploid data have
// two columns per locus, haploid data one. X and Y (or Lat and Long)
// columns may follow the alleles after one empty column. Spreadsheets add
// empty rows and trailing empty cells; both are ignored.

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace tolmara {

namespace {

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

// Each byte goes through unsigned char before std::tolower, because passing a negative char value
// to tolower is undefined behaviour.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// A row that kept at least one cell after trailing empty cells were removed, with its line number
// in the file, so errors point at the real line even though empty rows are dropped.
struct Row {
    int line = 0;
    std::vector<std::string> cells;
};

class GenalexReader {
  public:
    // The separator comes from the first non-blank line and is then used for every line. Rows left
    // with no cells are not stored, so rows_[0], rows_[1] and rows_[2] are the first three
    // non-empty rows, however many empty rows come between them.
    GenalexReader(std::string_view text, const std::string& fileName) : fileName_(fileName) {
        const std::vector<TextLine> lines = SplitTextLines(text);
        char separator = ',';
        bool separatorKnown = false;
        for (const TextLine& line : lines) {
            if (!separatorKnown && !IsBlankText(line.text)) {
                separator = DetectCellSeparator(line.text);
                separatorKnown = true;
            }
            std::vector<std::string> cells =
                WithoutTrailingEmptyCells(SplitCells(line.text, separator));
            if (!cells.empty())
                rows_.push_back({line.number, std::move(cells)});
        }
    }

    ImportedGenotypes Read();

  private:
    // Columns are 1-based in messages; column 0 leaves the column out of the message.
    [[noreturn]] void Fail(int line, std::size_t column, const std::string& text) const {
        throw InputError(fileName_ + ", line " + std::to_string(line) +
                         (column > 0 ? ", column " + std::to_string(column) : std::string()) +
                         ": " + text);
    }
    // Indexes the non-empty rows only; running past them reports what was expected instead of
    // reading out of range.
    const Row& RowAt(std::size_t index, const char* what) const {
        if (index >= rows_.size()) {
            throw InputError(fileName_ + ": expected " + what + ", found the end of the file");
        }
        return rows_[index];
    }
    // A column beyond the end of the row is read as an empty cell. The value must be whole, at
    // least minimum, and at most 1e8, so the cast to int cannot overflow; for example "2.5", "0"
    // with minimum 1, and an empty cell all fail.
    int Count(const Row& row, std::size_t column, const std::string& what, int minimum) const {
        const std::string cell = column < row.cells.size() ? row.cells[column] : std::string();
        const std::optional<double> number = NumberFromText(cell);
        if (!number || *number != std::floor(*number) || *number < minimum || *number > 1e8) {
            Fail(row.line, column + 1,
                 "expected " + what + " (a whole number of at least " + std::to_string(minimum) +
                     "), found " + (cell.empty() ? "an empty cell" : Quoted(cell)));
        }
        return static_cast<int>(*number);
    }

    std::string fileName_;
    std::vector<Row> rows_;
};

ImportedGenotypes GenalexReader::Read() {
    ImportedGenotypes genotypes;
    genotypes.fileName = fileName_;
    genotypes.formatName = "genalex";

    // Row 0 is read first, because every later check compares against its counts.
    const Row& counts = RowAt(0, "the first row: the counts of loci, samples and populations");
    const int loci = Count(counts, 0, "the number of loci", 1);
    const int samples = Count(counts, 1, "the number of samples", 1);
    const int populations = Count(counts, 2, "the number of populations", 1);
    // Count already demanded a cell at index 2, so the row has at least three cells and the
    // subtraction in the message cannot wrap. For example, 2 populations need at least 5 cells.
    if (counts.cells.size() < 3 + static_cast<std::size_t>(populations)) {
        Fail(counts.line, 0,
             "expected the sizes of the " + std::to_string(populations) +
                 " populations after the counts, found " + std::to_string(counts.cells.size() - 3));
    }
    // The sizes are kept so that, after all sample rows are read, each population's row count can
    // be compared with them.
    std::vector<int> sizes(populations);
    int sizeTotal = 0;
    for (int p = 0; p < populations; ++p) {
        sizes[p] = Count(counts, 3 + p, "the size of population " + std::to_string(p + 1), 1);
        sizeTotal += sizes[p];
    }
    if (sizeTotal != samples) {
        Fail(counts.line, 0,
             "the population sizes add up to " + std::to_string(sizeTotal) + ", expected the " +
                 std::to_string(samples) + " samples the row announces");
    }
    // Cells after the population sizes are ignored, and a note records that.
    if (counts.cells.size() > 3 + static_cast<std::size_t>(populations)) {
        genotypes.notes.push_back("the regions of the first row were not taken over");
    }

    const Row& titles = RowAt(1, "the second row: the title and the population names");
    // Stored rows are never empty, so cells[0] exists.
    genotypes.title = titles.cells[0];
    // Maps each population name to its 0-based index; sample rows find their population through
    // it.
    std::map<std::string, int> populationIndex;
    for (int p = 0; p < populations; ++p) {
        const std::size_t column = 3 + static_cast<std::size_t>(p);
        const std::string name = column < titles.cells.size() ? titles.cells[column] : "";
        if (name.empty()) {
            Fail(titles.line, column + 1,
                 "expected the name of population " + std::to_string(p + 1) +
                     ", found an empty cell");
        }
        // emplace does not insert when the name is already present, and that case is reported as a
        // duplicate.
        if (!populationIndex.emplace(name, p).second) {
            Fail(titles.line, column + 1,
                 "the population name " + Quoted(name) + " stands twice; expected unique names");
        }
        genotypes.populationNames.push_back(name);
    }

    // Row 3: locus names from the third column; positions after a gap.
    const Row& header = RowAt(2, "the third row: the column titles");
    // Search for the first pair X,Y or Lat,Long/Lon (in any case) that directly follows an empty
    // cell. The search starts at index 3 so that cells[c - 1] is at least index 2, the first
    // allele column.
    std::size_t positionColumn = 0; // first position column, 0 = none
    bool geographic = false;
    for (std::size_t c = 3; c + 1 < header.cells.size(); ++c) {
        const std::string first = Lowered(header.cells[c]);
        const std::string second = Lowered(header.cells[c + 1]);
        if (header.cells[c - 1].empty() &&
            ((first == "x" && second == "y") ||
             (first == "lat" && (second == "long" || second == "lon")))) {
            positionColumn = c;
            geographic = first == "lat";
            break;
        }
    }
    // The empty gap cell before the positions is excluded. For example, with titles id, pop, L1,
    // "", L2, "", "", X, Y, positionColumn is 7, genotypeEnd is 6, and the names are found at 2
    // and 4.
    const std::size_t genotypeEnd =
        positionColumn > 0 ? positionColumn - 1 : header.cells.size(); // past the last
    // Every non-empty title from index 2 up to genotypeEnd counts as a locus name.
    std::vector<std::size_t> nameColumns;
    for (std::size_t c = 2; c < genotypeEnd; ++c) {
        if (!header.cells[c].empty())
            nameColumns.push_back(c);
    }
    if (nameColumns.size() != static_cast<std::size_t>(loci)) {
        Fail(header.line, 0,
             "expected " + std::to_string(loci) +
                 " locus names from the third column, as the "
                 "first row gives, found " +
                 std::to_string(nameColumns.size()));
    }
    // Haploid sheets name consecutive columns, diploid ones every second.
    bool diploid = loci > 1 && nameColumns[1] == nameColumns[0] + 2;
    // With one locus, the spacing of names shows nothing. The first sample row (rows_[3]) decides:
    // diploid when its index-3 cell is filled, and the position columns, if any, start at index 5
    // or later. If positionColumn is 4, the gap is at index 3, so the locus must be haploid.
    if (loci == 1) {
        const Row* firstSample = rows_.size() > 3 ? &rows_[3] : nullptr;
        diploid = firstSample != nullptr && firstSample->cells.size() > 3 &&
                  (positionColumn == 0 || positionColumn > 4) && !firstSample->cells[3].empty();
    }
    const std::size_t width = diploid ? 2 : 1;
    for (int l = 0; l < loci; ++l) {
        // Locus l must be named at index 2 + width*l. For example, in a diploid sheet the third
        // locus sits at index 6, which the message reports as column 7.
        if (nameColumns[l] != 2 + width * l) {
            Fail(header.line, nameColumns[l] + 1,
                 "expected the name of locus " + std::to_string(l + 1) + " in column " +
                     std::to_string(2 + width * l + 1) + " (" +
                     (diploid ? "two columns" : "one column") + " per locus), found " +
                     Quoted(header.cells[nameColumns[l]]));
        }
        genotypes.locusNames.push_back(header.cells[nameColumns[l]]);
    }
    genotypes.ploidy = diploid ? 2 : 1;
    genotypes.hasPositions = positionColumn > 0;
    if (geographic)
        genotypes.coordKind = 2;

    // RowAt(2) succeeded, so there are at least three rows and this cannot wrap.
    const std::size_t sampleRows = rows_.size() - 3;
    if (sampleRows != static_cast<std::size_t>(samples)) {
        // Column 2 here is the 1-based column of the sample count.
        Fail(counts.line, 2,
             "the first row announces " + std::to_string(samples) + " samples, but " +
                 std::to_string(sampleRows) + " sample rows follow");
    }
    const std::size_t n = sampleRows;
    genotypes.allele1 = Table<int>(n, static_cast<std::size_t>(loci));
    genotypes.allele2 = Table<int>(n, static_cast<std::size_t>(loci));
    // Counts the rows naming each population, for the check against sizes after the loop.
    std::vector<int> found(populations, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Row& row = rows_[3 + i];
        // Trailing empty cells were removed from the row, so a missing column reads as an empty
        // cell here.
        const auto cellAt = [&](std::size_t c) {
            return c < row.cells.size() ? row.cells[c] : std::string();
        };
        const std::string id = cellAt(0);
        if (id.empty())
            Fail(row.line, 1, "expected the sample id, found an empty cell");
        const std::string population = cellAt(1);
        const auto known = populationIndex.find(population);
        if (known == populationIndex.end()) {
            Fail(row.line, 2,
                 "expected the population of " + Quoted(id) +
                     ", one of those named in row 2, "
                     "found " +
                     (population.empty() ? "an empty cell" : Quoted(population)));
        }
        ++found[known->second];
        genotypes.samples.push_back({id, row.line});
        genotypes.populationOfSample.push_back(known->second);
        for (int l = 0; l < loci; ++l) {
            for (std::size_t a = 0; a < width; ++a) {
                const std::size_t column = 2 + width * l + a;
                const std::string cell = cellAt(column);
                const std::optional<double> number = NumberFromText(cell);
                // Each allele must be a whole number from -1 to 1e9. For example, "0" and "-1" are
                // stored as kMissingAllele, "152" as 152, and "15.5" is an error.
                if (!number || *number != std::floor(*number) || *number < -1 || *number > 1e9) {
                    Fail(row.line, column + 1,
                         "expected an allele of " + Quoted(id) + " at locus " +
                             Quoted(genotypes.locusNames[l]) +
                             " (a whole number, 0 for missing), found " +
                             (cell.empty() ? "an empty cell" : Quoted(cell)));
                }
                const int code = *number <= 0 ? kMissingAllele : static_cast<int>(*number);
                (a == 0 ? genotypes.allele1 : genotypes.allele2)(i, l) = code;
            }
            // A haploid locus fills allele2 with the same code, so both tables hold a value for
            // every cell.
            if (!diploid)
                genotypes.allele2(i, l) = genotypes.allele1(i, l);
        }
        // When the header has position columns, every sample must give both numbers.
        if (positionColumn > 0) {
            double position[2] = {0, 0};
            for (std::size_t k = 0; k < 2; ++k) {
                const std::string cell = cellAt(positionColumn + k);
                const std::optional<double> number = NumberFromText(cell);
                if (!number) {
                    Fail(row.line, positionColumn + k + 1,
                         "expected the " + Lowered(header.cells[positionColumn + k]) + " of " +
                             Quoted(id) + " (a number with a period as decimal point), found " +
                             (cell.empty() ? "an empty cell" : Quoted(cell)));
                }
                position[k] = *number;
            }
            // Lat/Long columns: longitude is the x of this program.
            genotypes.posX.push_back(geographic ? position[1] : position[0]);
            genotypes.posY.push_back(geographic ? position[0] : position[1]);
        }
    }
    // Each population's row count must match its size in row 1. The message reports column 4 + p,
    // the 1-based column of size cell 3 + p.
    for (int p = 0; p < populations; ++p) {
        if (found[p] != sizes[p]) {
            Fail(counts.line, 4 + static_cast<std::size_t>(p),
                 "the first row gives population " + Quoted(genotypes.populationNames[p]) + " " +
                     std::to_string(sizes[p]) + " samples, but " + std::to_string(found[p]) +
                     " rows name it");
        }
    }
    return genotypes;
}

} // namespace

// Builds a reader over the whole text and reads it once; any format error comes out as an
// InputError.
ImportedGenotypes ParseGenalexFile(std::string_view text, const std::string& fileName) {
    return GenalexReader(text, fileName).Read();
}

} // namespace tolmara
