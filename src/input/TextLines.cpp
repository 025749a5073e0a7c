/*
 * Splits raw file text into numbered lines, and lines into blank-separated words or table cells.
 * Lines and words are views into the given text, so that text must outlive them, while cells are
 * fresh strings because quotes are unescaped into them. For tables, DetectCellSeparator picks the
 * separator from a header once and SplitCells then splits each line with it. Only blanks and tabs
 * count as space here; other whitespace stays inside words and cells.
 */
#include "input/TextLines.h"

namespace tolmara {

std::vector<TextLine> SplitTextLines(std::string_view text) {
    // The mark is removed before splitting, so it never joins the first word or cell and the first
    // line is still numbered 1.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    std::vector<TextLine> lines;
    std::size_t start = 0;
    int number = 1;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        lines.push_back({number++, text.substr(start, end - start)});
        // A CR directly followed by LF counts as one line end; a lone CR or lone LF ends a line by
        // itself.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

bool IsBlankText(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // All-blank text gives an empty view.
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// For example, "a;b,c" holds a comma and gets ','; "a;b" gets ';'.
char DetectCellSeparator(std::string_view header) {
    if (header.find('\t') != std::string_view::npos)
        return '\t';
    if (header.find(';') != std::string_view::npos && header.find(',') == std::string_view::npos)
        return ';';
    return ',';
}

std::vector<std::string> SplitCells(std::string_view line, char separator) {
    std::vector<std::string> cells;
    std::size_t pos = 0;
    for (;;) {
        std::string cell;
        // Tabs are skipped as blanks only when they are not the separator, so an empty cell in a
        // tab-separated line is not swallowed.
        while (pos < line.size() && (line[pos] == ' ' || (line[pos] == '\t' && separator != '\t')))
            ++pos;
        // A quoted part is copied as is, and anything after the closing quote up to the separator
        // is trimmed and appended. For example, "\"a,b\" x,c" with ',' gives "a,bx" and "c"; an
        // unclosed quote runs to the end of the line.
        if (pos < line.size() && line[pos] == '"') {
            ++pos;
            while (pos < line.size()) {
                if (line[pos] == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        cell += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                cell += line[pos++];
            }
        }
        const std::size_t end = line.find(separator, pos);
        const std::string_view rest =
            line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        cell += TrimBlanks(rest);
        cells.push_back(std::move(cell));
        // An empty line gives one empty cell, and a trailing separator adds an empty last cell.
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return cells;
}

std::vector<std::string> WithoutTrailingEmptyCells(std::vector<std::string> cells) {
    while (!cells.empty() && cells.back().empty())
        cells.pop_back();
    return cells;
}

std::vector<std::string_view> BlankSeparatedWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    // Runs of blanks and tabs separate words, so no empty word is produced.
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t')
            ++pos;
        if (pos > start)
            words.push_back(text.substr(start, pos - start));
    }
    return words;
}

} // namespace tolmara
