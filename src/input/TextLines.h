#pragma once
// Lines and cells of the text files other programs write: a file split into
// numbered lines (CR LF, lone LF or lone CR end a line; a UTF-8 byte order
// mark at the start is dropped, as spreadsheets write one), and a line split
// into the cells of a CSV, semicolon- or tab-separated table. The importers
// and the sample sheet read through these so that every message can name the
// line of the file as an editor counts it.

#include <string>
#include <string_view>
#include <vector>

namespace tolmara {

struct TextLine {
    int number = 0; // 1-based, as editors count
    std::string_view text;
};

// Every line of the text, empty ones included; a final line end opens no line.
std::vector<TextLine> SplitTextLines(std::string_view text);

// The words of a line separated by blanks and tabs, empty ones left out.
std::vector<std::string_view> BlankSeparatedWords(std::string_view text);

bool IsBlankText(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// The cell separator of a table whose header line is `header`: a tab when it
// holds one, else a semicolon when it holds one and no comma, else a comma.
char DetectCellSeparator(std::string_view header);

// The cells of one table line, blanks around each cell removed. A cell that
// opens with a double quote runs to the closing quote, separators included;
// two double quotes inside it stand for one.
std::vector<std::string> SplitCells(std::string_view line, char separator);

// The cells of a table line without the empty ones a spreadsheet adds after
// the last filled cell.
std::vector<std::string> WithoutTrailingEmptyCells(std::vector<std::string> cells);

} // namespace tolmara
