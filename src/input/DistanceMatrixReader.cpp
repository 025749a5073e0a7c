/*
 * Parses a square distance matrix against the data set's sample names and returns it as a
 * DistanceMatrix. MatrixParser drops blank lines and lets one CellSplitter, fixed by the first
 * line, cut every line. It decides from that first line and the line count whether a header of
 * names is present, then reads one row per sample. Each cell goes through Store, which needs a
 * finite number, zero on the diagonal and no negative value, and compares it with its mirror once
 * that row is done. rowSeen_ carries which rows are done from row to row, and any fault ends
 * parsing with an InputError naming the file and the line.
 */
#include "input/DistanceMatrixReader.h"

#include "input/FileText.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace tolmara {

namespace {

// The tolerance is relative. Cells of 2.0 and 2.000000001 differ by 1e-9, which is under 1e-9 ×
// 2.000000001, so they pass. 0 against 1e-12 fails, because the bound scales with the larger
// value.
constexpr double kSymmetryTolerance = 1e-9;

// Cells of one line: split at the detected separator, or at blanks when the
// file uses none. Quoted cells (a spreadsheet's names) go through the table
// splitter; rows of plain numbers, the bulk of a large matrix, are cut in
// place without copying.
class CellSplitter {
  public:
    // The separator is fixed once from the first non-blank line and used for every row. A first
    // line with no comma, semicolon or tab makes the whole file blank-separated.
    explicit CellSplitter(std::string_view firstLine) {
        const bool tabular = firstLine.find_first_of(",;\t") != std::string_view::npos;
        separator_ = tabular ? DetectCellSeparator(firstLine) : ' ';
    }

    std::vector<std::string> Cells(std::string_view line) const {
        if (separator_ == ' ') {
            std::vector<std::string> cells;
            for (std::string_view word : BlankSeparatedWords(line))
                cells.emplace_back(word);
            return cells;
        }
        return WithoutTrailingEmptyCells(SplitCells(line, separator_));
    }

    // Calls visit(cell) for each cell; false when the line needs the full
    // splitter (quotes).
    template <class Visit> bool ForEachPlainCell(std::string_view line, const Visit& visit) const {
        // The quote check comes before any cell is visited, so a caller that falls back to Cells
        // after false never sees a cell twice.
        if (line.find('"') != std::string_view::npos)
            return false;
        if (separator_ == ' ') {
            for (std::string_view word : BlankSeparatedWords(line))
                visit(word);
            return true;
        }
        // Trailing empty cells (a spreadsheet's) are dropped as Cells does.
        std::size_t end = line.size();
        while (end > 0 && (line[end - 1] == separator_ || line[end - 1] == ' ' ||
                           line[end - 1] == '\t' || line[end - 1] == '\r'))
            --end;
        line = line.substr(0, end);
        // Each separator ends one cell and starts the next, so "0, 1.5,2" gives "0", "1.5" and
        // "2". The loop stops once start passes the end after the last cell.
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t stop = line.find(separator_, start);
            if (stop == std::string_view::npos)
                stop = line.size();
            visit(TrimBlanks(line.substr(start, stop - start)));
            start = stop + 1;
        }
        return true;
    }

  private:
    char separator_;
};

// The whole cell must be one finite number. A leading '+' is dropped because from_chars does not
// take it. Trailing text, an empty cell, an infinity or a NaN all give nullopt.
std::optional<double> NumberOf(std::string_view cell) {
    if (!cell.empty() && cell.front() == '+')
        cell.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size() || cell.empty() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

class MatrixParser {
  public:
    // The parser holds references to the file name and the names, so it must not outlive them;
    // ParseDistanceMatrix uses it within one expression. With a repeated sample name, emplace
    // keeps the first index, so every use of that name resolves to the first sample.
    MatrixParser(const std::string& fileName, const std::vector<std::string>& sampleNames)
        : fileName_(fileName), names_(sampleNames), n_(sampleNames.size()), matrix_(n_),
          rowSeen_(n_, false) {
        for (std::size_t i = 0; i < n_; ++i)
            indexOfName_.emplace(names_[i], i);
    }

    DistanceMatrix Parse(std::string_view text) {
        std::vector<TextLine> lines;
        for (const TextLine& line : SplitTextLines(text)) {
            if (!IsBlankText(line.text))
                lines.push_back(line);
        }
        if (lines.empty())
            throw InputError(fileName_ + ": the distance matrix is empty: expected " +
                             std::to_string(n_) + " rows, one for each sample");
        const CellSplitter splitter(lines.front().text);
        const std::vector<std::string> first = splitter.Cells(lines.front().text);
        // A header holds a name that is not a number, or sample numbers
        // after an empty corner cell or without one (a row too few).
        bool named = false;
        for (const std::string& cell : first)
            named = named || (!cell.empty() && !NumberOf(cell));
        // An empty corner cell plus N numbers, as the first of N + 1 lines, is a header whose
        // names happen to be numbers.
        if (!first.empty() && first.front().empty() && first.size() == lines.size())
            named = true;
        // N cells on the first of N + 1 lines also count as a header. With N = 3, a first line "1
        // 2 3" above three rows is read as names, while three lines of three numbers are not.
        if (first.size() + 1 == lines.size())
            named = true;
        if (named)
            ReadHeader(lines.front(), first);

        const std::size_t rows = lines.size() - (named ? 1 : 0);
        if (rows != n_) {
            throw InputError(fileName_ + ": the distance matrix has " + std::to_string(rows) +
                             " rows of distances, the data set " + std::to_string(n_) +
                             " samples: expected one row for each sample");
        }
        for (std::size_t r = 0; r < rows; ++r)
            ReadRow(lines[r + (named ? 1 : 0)], splitter, named, r);
        return std::move(matrix_);
    }

  private:
    std::string At(const TextLine& line) const {
        return fileName_ + ", line " + std::to_string(line.number) + ": ";
    }
    std::string SampleText(std::size_t i) const { return "sample " + Quoted(names_[i]); }

    std::size_t SampleOfName(const TextLine& line, const std::string& name,
                             const char* where) const {
        const auto found = indexOfName_.find(name);
        if (found == indexOfName_.end()) {
            throw InputError(At(line) + "the " + where + " names " + Quoted(name) +
                             ", which is not a sample of the data set");
        }
        return found->second;
    }

    void ReadHeader(const TextLine& line, const std::vector<std::string>& cells) {
        // N names, or a corner cell and N names.
        std::size_t from = 0;
        // With N + 1 cells, the first is skipped as the corner cell whatever it holds. Any length
        // other than N or N + 1 is refused.
        if (cells.size() == n_ + 1)
            from = 1;
        else if (cells.size() != n_) {
            throw InputError(At(line) + "expected a header of " + std::to_string(n_) +
                             " sample names (the data set has " + std::to_string(n_) +
                             " samples), found " + std::to_string(cells.size()) + " cells");
        }
        std::vector<bool> seen(n_, false);
        for (std::size_t c = from; c < cells.size(); ++c) {
            const std::size_t sample = SampleOfName(line, cells[c], "header");
            if (seen[sample]) {
                throw InputError(At(line) + "the header names " + SampleText(sample) + " twice");
            }
            seen[sample] = true;
            // columnSample_[c] is the sample of distance column c, so named columns may come in
            // any order. Repeats are refused above, so each sample gets exactly one column.
            columnSample_.push_back(sample);
        }
    }

    void ReadRow(const TextLine& line, const CellSplitter& splitter, bool named, std::size_t r) {
        std::size_t row = r;
        std::size_t column = 0; // of the distances, 0-based
        bool nameRead = !named;
        std::string problem;
        // After a repeated row is found, later cells are skipped so nothing is stored against a
        // sample already read. The fault is thrown once the line is done.
        const auto visit = [&](std::string_view cell) {
            if (!problem.empty())
                return;
            if (!nameRead) {
                row = SampleOfName(line, std::string(cell), "row");
                if (rowSeen_[row])
                    problem = "a second row for " + SampleText(row);
                nameRead = true;
                return;
            }
            // Cells past the N-th are only counted, so the message can report how many distances
            // the line held.
            if (column < n_)
                Store(line, row, named ? columnSample_[column] : column, column, cell);
            ++column;
        };
        if (!splitter.ForEachPlainCell(line.text, visit)) {
            for (const std::string& cell : splitter.Cells(line.text))
                visit(cell);
        }
        if (!problem.empty())
            throw InputError(At(line) + problem);
        if (column != n_) {
            throw InputError(At(line) + "expected " + std::to_string(n_) +
                             " distances (the matrix must be square, one column for each "
                             "sample), found " +
                             std::to_string(column));
        }
        // A row is marked only after all of it passed, since Store treats a seen row as the source
        // of its mirror cells.
        rowSeen_[row] = true;
    }

    void Store(const TextLine& line, std::size_t a, std::size_t b, std::size_t column,
               std::string_view cell) {
        const std::optional<double> value = NumberOf(cell);
        const std::string where = fileName_ + ", line " + std::to_string(line.number) +
                                  ", column " + std::to_string(column + 1) + ": ";
        if (!value) {
            throw InputError(where + "expected the distance between " + SampleText(a) + " and " +
                             SampleText(b) + ", found " +
                             (cell.empty() ? std::string("nothing") : Quoted(cell)));
        }
        const double d = *value;
        // The diagonal must be exactly 0 and is never stored.
        if (a == b) {
            if (d != 0) {
                throw InputError(where + "the distance of " + SampleText(a) + " to itself is " +
                                 std::string(cell) + ", expected 0");
            }
            return;
        }
        if (d < 0) {
            throw InputError(where + "the distance between " + SampleText(a) + " and " +
                             SampleText(b) + " is negative (" + std::string(cell) + ")");
        }
        // The pair's first appearance is kept; the second must agree.
        if (!rowSeen_[b]) {
            matrix_.Set(a, b, d);
            return;
        }
        // Row b has already been read, so this pair was set from that row. This cell only has to
        // agree with the value read back, within kSymmetryTolerance of the larger of the two.
        const double kept = matrix_(a, b);
        if (std::fabs(d - kept) > kSymmetryTolerance * std::max(std::fabs(d), std::fabs(kept))) {
            throw InputError(where + "the distance between " + SampleText(a) + " and " +
                             SampleText(b) + " is " + std::string(cell) + ", but " +
                             NumberText(kept) +
                             " the other way round: the matrix must be symmetric");
        }
    }

    const std::string& fileName_;
    const std::vector<std::string>& names_;
    // n_ is declared before matrix_, so it is initialised first; matrix_(n_) in the constructor
    // relies on this order.
    std::size_t n_;
    DistanceMatrix matrix_;
    std::vector<bool> rowSeen_;
    std::vector<std::size_t> columnSample_;
    std::unordered_map<std::string, std::size_t> indexOfName_;
};

} // namespace

DistanceMatrix ParseDistanceMatrix(std::string_view text, const std::string& fileName,
                                   const std::vector<std::string>& sampleNames) {
    return MatrixParser(fileName, sampleNames).Parse(text);
}

DistanceMatrix ReadDistanceMatrix(const std::string& path,
                                  const std::vector<std::string>& sampleNames) {
    DistanceMatrix matrix = ParseDistanceMatrix(ReadWholeFile(path), path, sampleNames);
    matrix.SetSourceFile(path);
    return matrix;
}

std::vector<std::string> MatrixSampleNames(const std::vector<std::string>& importedNames,
                                           int sampleCount) {
    // Imported ids are used as they are. Otherwise samples are named "1" to "N", so a sampleCount
    // of 0 or less gives no names.
    if (!importedNames.empty())
        return importedNames;
    std::vector<std::string> names;
    for (int i = 1; i <= sampleCount; ++i)
        names.push_back(std::to_string(i));
    return names;
}

} // namespace tolmara
