// STRUCTURE data file (.str): optional rows before the genotypes (marker
// names first, then recessive alleles or map distances), each with fewer
// entries than a genotype row; then one row per individual (two alleles of
// a locus side by side) or two rows per individual (one allele of each
// locus per row, the leading columns repeated). Each row opens with the
// columns before the genotypes: a label, the population (PopData) and
// others (PopFlag, LocData, ...), which the file does not name; the user
// names them, or they are inferred when a row of marker names tells how many
// there are (the first a label, the second the population). Alleles are
// whole numbers, -9 missing.

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <map>

namespace tolmara {

namespace {

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

// The file's code for a missing allele; Allele maps it to kMissingAllele and refuses every other
// negative number.
constexpr int kStructureMissing = -9;

// A whole number of up to 9 digits with an optional minus sign.
std::optional<int> AlleleNumber(std::string_view text) {
    // Nine digits at most keep the value*10 accumulation inside int, since 999999999 is below
    // 2^31-1. A lone "-" leaves the digits empty and is refused. For example, "-12" gives the
    // digits "12", the value 12 and the result -12.
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// These names are used in the note Read adds about the leading columns; Skip, and any value the
// switch does not match, falls through to "skip".
const char* ColumnName(StructureColumn column) {
    switch (column) {
    case StructureColumn::Label:
        return "label";
    case StructureColumn::Population:
        return "pop";
    case StructureColumn::Skip:
        break;
    }
    return "skip";
}

// A non-blank line of the file. It keeps its editor line number for messages, and its words are
// views into the text given to the reader.
struct Row {
    int line = 0;
    std::vector<std::string_view> words;
};

class StructureReader {
  public:
    // Blank lines are dropped here, so every later row index counts only rows with words, while
    // each row keeps its own line number.
    StructureReader(std::string_view text, const std::string& fileName,
                    const std::vector<StructureColumn>& columns)
        : fileName_(fileName), columns_(columns) {
        for (const TextLine& line : SplitTextLines(text)) {
            if (!IsBlankText(line.text))
                rows_.push_back({line.number, BlankSeparatedWords(line.text)});
        }
    }

    ImportedGenotypes Read();

  private:
    // The file name and line number are prefixed so every complaint points at a place an editor
    // can find.
    [[noreturn]] void Fail(int line, const std::string& text) const {
        throw InputError(fileName_ + ", line " + std::to_string(line) + ": " + text);
    }
    void Layout();
    bool LabelsComeInPairs() const;
    void ReadIndividual(std::size_t first);
    int Allele(const Row& row, std::size_t column, std::size_t locus) const;

    std::string fileName_;
    std::vector<StructureColumn> columns_; // as given; inferred when empty
    // Set by Layout when it fills columns_ itself; Read reports it in its closing note.
    bool columnsInferred_ = false;
    std::vector<Row> rows_;
    std::size_t dataStart_ = 0; // the first genotype row
    std::size_t width_ = 0;     // entries per genotype row
    // Taken from the marker row when there is one, else derived in Layout from the width of a
    // genotype row.
    std::size_t loci_ = 0;
    // Becomes 2 when LabelsComeInPairs finds each consecutive pair of genotype rows sharing a
    // label.
    std::size_t rowsPerIndividual_ = 1;
    // Becomes 1 only with one row per individual and one allele column per locus; ReadIndividual
    // then copies the single allele into both tables.
    int ploidy_ = 2;
    ImportedGenotypes genotypes_;
    // Maps a population word to its index in populationNames, with indices assigned in order of
    // first appearance.
    std::map<std::string, int, std::less<>> populationIndex_;
    // Set when any allele reads as 0, which this format does not treat as missing; Read then adds
    // a note.
    bool alleleZero_ = false;
};

// Returns columns.size() when the role is absent, and callers test for exactly that.
std::size_t IndexOf(const std::vector<StructureColumn>& columns, StructureColumn role) {
    const auto found = std::find(columns.begin(), columns.end(), role);
    return found == columns.end() ? columns.size()
                                  : static_cast<std::size_t>(found - columns.begin());
}

// With no columns given, the label is taken to be the first word; with columns given but no label
// column, no pairs can be told. For example, genotype rows labelled a, a, b, b give true, while a,
// a, b, c or any odd count gives false. Only the two words within each pair are compared, so a, a,
// a, a also counts.
bool StructureReader::LabelsComeInPairs() const {
    const std::size_t label = columns_.empty() ? 0 : IndexOf(columns_, StructureColumn::Label);
    const std::size_t count = rows_.size() - dataStart_;
    if ((!columns_.empty() && label == columns_.size()) || count < 2 || count % 2 != 0)
        return false;
    for (std::size_t r = dataStart_; r + 1 < rows_.size(); r += 2) {
        if (rows_[r].words[label] != rows_[r + 1].words[label])
            return false;
    }
    return true;
}

// Works out the rows before the genotypes, the leading columns, the number
// of loci and whether an individual takes one row or two.
void StructureReader::Layout() {
    if (rows_.empty())
        Fail(1, "expected rows of genotypes, found an empty file");
    // The rows before the genotypes have as many entries as the marker
    // names, fewer than a genotype row.
    width_ = rows_.back().words.size();
    // Leading rows are skipped only when the first row is shorter than the last. For example, with
    // 5 words first and 12 last, every row of 5 words up to the first longer row is skipped; a
    // file without such rows keeps dataStart_ at 0.
    const std::size_t names = rows_.front().words.size();
    if (names < width_) {
        while (dataStart_ < rows_.size() && rows_[dataStart_].words.size() == names)
            ++dataStart_;
    }
    // A skipped leading row means the first row holds the marker names, and their count fixes
    // loci_.
    const bool markerRow = dataStart_ > 0;
    if (markerRow) {
        for (const std::string_view name : rows_.front().words)
            genotypes_.locusNames.emplace_back(name);
        loci_ = genotypes_.locusNames.size();
        // Further short rows after the names are counted only in a note.
        if (dataStart_ > 1) {
            genotypes_.notes.push_back(std::to_string(dataStart_ - 1) +
                                       " rows after the marker names (recessive alleles or map "
                                       "distances) were not read");
        }
    }
    // Every genotype row must match the last row's width, so a short or long row among the
    // genotypes is reported instead of misread.
    for (std::size_t r = dataStart_; r < rows_.size(); ++r) {
        if (rows_[r].words.size() != width_) {
            Fail(rows_[r].line, "expected " + std::to_string(width_) +
                                    " entries, as in every genotype row, found " +
                                    std::to_string(rows_[r].words.size()));
        }
    }
    // Pairing is decided before the columns are inferred, because the number of allele columns per
    // row depends on it.
    const bool pairs = LabelsComeInPairs();
    rowsPerIndividual_ = pairs ? 2 : 1;
    if (columns_.empty()) {
        // Without given columns and without a marker row, the count of leading columns cannot be
        // derived; this is thrown as its own error type rather than through Fail.
        if (!markerRow) {
            throw StructureColumnsUnknownError(
                fileName_ + ", line " + std::to_string(rows_.front().line) +
                ": the file has no row of marker names, so the columns before the genotypes "
                "(label, population, others) cannot be told from the content");
        }
        // For example, 10 marker names with width 22 and one row per individual give 20 allele
        // columns and 2 leading columns; with two rows per individual, width 12 gives 10 allele
        // columns and the same 2 leading ones.
        const std::size_t alleleColumns = pairs ? loci_ : 2 * loci_;
        if (width_ < alleleColumns) {
            Fail(rows_[dataStart_].line, "expected at least " + std::to_string(alleleColumns) +
                                             " entries (" + (pairs ? "one allele" : "two alleles") +
                                             " of each of the " + std::to_string(loci_) +
                                             " loci the first row names), found " +
                                             std::to_string(width_));
        }
        const std::size_t leading = width_ - alleleColumns;
        // A single leading column yields no population column, so every individual then falls into
        // the one population named by the empty string.
        for (std::size_t c = 0; c < leading; ++c) {
            columns_.push_back(c == 0   ? StructureColumn::Label
                               : c == 1 ? StructureColumn::Population
                                        : StructureColumn::Skip);
        }
        columnsInferred_ = true;
    }
    // Given columns must leave at least one entry for genotypes.
    if (width_ <= columns_.size()) {
        Fail(rows_[dataStart_].line,
             "expected genotypes after the " + std::to_string(columns_.size()) +
                 " columns before them, found " + std::to_string(width_) + " entries in all");
    }
    const std::size_t alleleColumns = width_ - columns_.size();
    // Without marker names, the number of loci comes from the width: one allele per column in
    // pairs or when the count is odd, else two side by side. For example, 3 given columns and
    // width 13 leave 10 allele columns, so 5 loci.
    if (loci_ == 0)
        loci_ = pairs || alleleColumns % 2 != 0 ? alleleColumns : alleleColumns / 2;
    // One row per individual with as many allele columns as loci is read as haploid. For example,
    // 7 allele columns without marker names give 7 loci and ploidy 1.
    ploidy_ = !pairs && alleleColumns == loci_ ? 1 : 2;
    // This can fail only when marker names fixed loci_ and the columns were given, because the
    // derived counts above always satisfy it.
    if (alleleColumns != loci_ * static_cast<std::size_t>(pairs ? 1 : ploidy_)) {
        Fail(rows_[dataStart_].line,
             "expected " + std::to_string(columns_.size()) + " columns before the genotypes and " +
                 (pairs ? "one allele" : "two alleles") + " of each of the " +
                 std::to_string(loci_) + " loci, found " + std::to_string(width_) + " entries");
    }
    // Runs only when there is no marker row, naming the loci "Locus 1" onward.
    for (std::size_t l = genotypes_.locusNames.size(); l < loci_; ++l)
        genotypes_.locusNames.push_back("Locus " + std::to_string(l + 1));
}

// A word that is not a whole number of up to nine digits, or any negative number but -9, is
// refused with the locus name. -9 becomes kMissingAllele, and other values, 0 included, pass
// unchanged.
int StructureReader::Allele(const Row& row, std::size_t column, std::size_t locus) const {
    const std::string_view word = row.words[column];
    const std::optional<int> value = AlleleNumber(word);
    if (!value || (*value < 0 && *value != kStructureMissing)) {
        Fail(row.line, "expected an allele at locus " + Quoted(genotypes_.locusNames[locus]) +
                           " (a whole number, -9 for missing), found " + Quoted(word));
    }
    return *value == kStructureMissing ? kMissingAllele : *value;
}

void StructureReader::ReadIndividual(std::size_t first) {
    const Row& row = rows_[first];
    // Without a label column, individuals are named by their 1-based position, as "ind 1", "ind
    // 2".
    const std::size_t individual = genotypes_.samples.size() + 1;
    std::string id = "ind " + std::to_string(individual);
    std::string population;
    // Label and population come from the first row; in the two-row layout the second row must
    // repeat the population, and its other leading columns are not compared.
    for (std::size_t r = 0; r < rowsPerIndividual_; ++r) {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const std::string_view word = rows_[first + r].words[c];
            if (columns_[c] == StructureColumn::Label && r == 0)
                id = std::string(word);
            if (columns_[c] == StructureColumn::Population && r == 0)
                population = std::string(word);
            if (columns_[c] == StructureColumn::Population && r > 0 && word != population) {
                Fail(rows_[first + r].line,
                     "expected the population " + Quoted(population) + " of " + Quoted(id) +
                         ", as on line " + std::to_string(row.line) + ", found " + Quoted(word));
            }
        }
    }
    // emplace keeps the existing index for a population seen before; for example, populations A,
    // B, A get indices 0, 1, 0.
    const auto [where, added] =
        populationIndex_.emplace(population, static_cast<int>(genotypes_.populationNames.size()));
    if (added)
        genotypes_.populationNames.push_back(population);
    genotypes_.samples.push_back({id, row.line});
    genotypes_.populationOfSample.push_back(where->second);
    const std::size_t i = genotypes_.samples.size() - 1;
    const std::size_t lead = columns_.size();
    // In the one-allele layouts locus l sits at column lead+l; side by side it takes lead+2l and
    // lead+2l+1. For example, with 2 leading columns, l=3 uses columns 8 and 9.
    for (std::size_t l = 0; l < loci_; ++l) {
        int alleleA = 0;
        int alleleB = 0;
        if (rowsPerIndividual_ == 2) {
            alleleA = Allele(row, lead + l, l);
            alleleB = Allele(rows_[first + 1], lead + l, l);
        } else if (ploidy_ == 1) {
            alleleA = alleleB = Allele(row, lead + l, l);
        } else {
            alleleA = Allele(row, lead + 2 * l, l);
            alleleB = Allele(row, lead + 2 * l + 1, l);
        }
        alleleZero_ = alleleZero_ || alleleA == 0 || alleleB == 0;
        genotypes_.allele1(i, l) = alleleA;
        genotypes_.allele2(i, l) = alleleB;
    }
}

ImportedGenotypes StructureReader::Read() {
    genotypes_.fileName = fileName_;
    genotypes_.formatName = "structure";
    const std::size_t slash = fileName_.find_last_of('/');
    // The title is the file name after its last '/', or the whole name when there is none.
    genotypes_.title = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
    // Layout must run first, since it sets dataStart_, rowsPerIndividual_ and loci_, which size
    // the tables.
    Layout();
    // The two-row layout is chosen only for an even row count, so the division leaves no row over.
    const std::size_t individuals = (rows_.size() - dataStart_) / rowsPerIndividual_;
    genotypes_.allele1 = Table<int>(individuals, loci_);
    genotypes_.allele2 = Table<int>(individuals, loci_);
    for (std::size_t r = dataStart_; r < rows_.size(); r += rowsPerIndividual_)
        ReadIndividual(r);
    genotypes_.ploidy = ploidy_;
    std::string names;
    for (const StructureColumn column : columns_)
        names += std::string(names.empty() ? "" : ", ") + ColumnName(column);
    genotypes_.notes.push_back(
        "columns before the genotypes: " + (names.empty() ? std::string("none") : names) +
        (columnsInferred_ ? " (inferred from the content)" : " (as given)") + "; " +
        (rowsPerIndividual_ == 2 ? "two rows" : "one row") + " per individual");
    if (alleleZero_) {
        genotypes_.notes.push_back("allele code 0 was read as an allele (the file's missing value "
                                   "is -9)");
    }
    return std::move(genotypes_);
}

} // namespace

// A fresh reader serves each call; the views it keeps point into text, which must live through
// this call.
ImportedGenotypes ParseStructureFile(std::string_view text, const std::string& fileName,
                                     const std::vector<StructureColumn>& columns) {
    return StructureReader(text, fileName, columns).Read();
}

// Returns an empty string when the lines look like a STRUCTURE file, else the reason. It needs at
// least three non-blank rows, a first row with some word that is not a whole number, and later
// rows all of one width greater than the first row's.
std::string StructureMismatch(const std::vector<TextLine>& lines) {
    std::vector<std::vector<std::string_view>> rows;
    for (const TextLine& line : lines) {
        if (!IsBlankText(line.text))
            rows.push_back(BlankSeparatedWords(line.text));
    }
    const std::string why = "it has no row of marker names followed by rows of equal length "
                            "ending in whole numbers";
    if (rows.size() < 3)
        return why;
    const std::vector<std::string_view>& names = rows.front();
    if (std::all_of(names.begin(), names.end(),
                    [](std::string_view word) { return AlleleNumber(word).has_value(); })) {
        return why;
    }
    const std::size_t width = rows[1].size();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != width || width <= names.size())
            return why;
        // Only the last entries, as many as the first row has words, must be whole numbers; for
        // example, 3 names and rows of 5 words check columns 2, 3 and 4.
        for (std::size_t c = width - names.size(); c < width; ++c) {
            if (!AlleleNumber(rows[r][c]))
                return why;
        }
    }
    return {};
}

} // namespace tolmara
