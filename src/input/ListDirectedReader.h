#pragma once
// ListDirectedReading: how the data file loaders take whole lines and values
// from a file held in memory, and how they word a complaint about it.
//
// - A whole-line read takes everything up to the end of the current line,
//   blanks included, and moves to the start of the next line.
// - A value read skips blanks and line ends. A value that opens with a double
//   quote is text up to the closing quote (or the end of its line when the
//   quote is never closed); any other value runs up to a blank, a comma or a
//   line end. After the value the blanks are skipped and one comma or one
//   line end is consumed with it; after a comma, blanks and a line end that
//   follow are consumed too, so a count written as "2," ends its line.
// - A line end is CR LF, a lone LF or a lone CR; a blank is a space or a tab.
//
// The reader keeps the line of every value for messages of the form
// "beech.txt, line 7: expected the y position of individual 3, found 'abc'".
// Descriptions of the expected item are callables, built only on failure.

#include "input/InputError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolmara {

// A number in a data file: an optional sign, digits with an optional decimal
// fraction ("5", "5.", ".5", "5.25") and an optional exponent ("1e-3",
// "2E+04"); nothing else, so "nan", "inf", "0x10", "1,5" and "" are not
// numbers. A number too large for a double is not one either; a number too
// small for one reads as 0.
std::optional<double> NumberFromText(std::string_view text);

struct ListValue {
    std::string_view text;    // the value, without its quotes
    std::string_view written; // as it stands in the file, quotes included
    bool quoted = false;
    int line = 0;
};

class ListDirectedReader {
  public:
    // fileName is used only in messages.
    ListDirectedReader(std::string_view text, std::string fileName);

    // Whole-line read; false at the end of the file.
    bool NextLine(std::string_view& line);
    // Value read; false when only blanks and line ends are left.
    bool NextValue(ListValue& value);

    // Bytes not read yet: what is left to hold the records a count announces.
    std::size_t RemainingBytes() const { return text_.size() - pos_; }
    std::size_t TotalBytes() const { return text_.size(); }
    const std::string& FileName() const { return fileName_; }

    template <class Describe> std::string ReadLine(Describe&& describe) {
        std::string_view line;
        if (!NextLine(line))
            FailAtEnd(describe());
        return std::string(line);
    }

    template <class Describe> ListValue ReadValue(Describe&& describe) {
        ListValue value;
        if (!NextValue(value))
            FailAtEnd(describe());
        return value;
    }

    // A value that must be a number.
    template <class Describe> double ReadNumber(Describe&& describe) {
        ListValue value;
        return ReadNumber(describe, value);
    }

    // The same, keeping the value as read for a later complaint about it.
    template <class Describe> double ReadNumber(Describe&& describe, ListValue& value) {
        value = ReadValue(describe);
        if (!value.quoted) {
            if (const std::optional<double> number = NumberFromText(value.text))
                return *number;
        }
        FailFound(value, describe(), NotANumberNote(value));
    }

    // The file name as given, the line and what was expected: every message
    // of the loaders has this form.
    [[noreturn]] void FailAtEnd(const std::string& expected) const;
    [[noreturn]] void FailFound(const ListValue& value, const std::string& expected,
                                std::string_view note = {}) const;

    // ", too large a number" for a value that has the form of a number but
    // that the double cannot hold, else "": a note for FailFound.
    static std::string_view NotANumberNote(const ListValue& value);

    // A value as messages show it: in single quotes, cut after 40
    // characters, bytes that are not printable ASCII by their code ('\x1A').
    static std::string QuotedForMessage(std::string_view written);

  private:
    bool AtLineEnd() const;
    void SkipLineEnd();
    void SkipBlanks();
    // Line of the last character of the file, where the end was met.
    int EndLine() const;

    std::string_view text_;
    std::string fileName_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace tolmara
