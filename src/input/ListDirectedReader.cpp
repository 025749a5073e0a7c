/*
 * Converts number text and walks a file held in memory by whole lines and by values, keeping the
 * current line for messages. NumberFromText checks the shape with SplitNumber before
 * std::from_chars converts, and on a range error uses LeadingPowerOfTen to tell overflow, which is
 * rejected, from underflow, which gives a signed zero. The reader's pos_ and line_ are shared by
 * NextLine and NextValue, both of which cross line ends through SkipLineEnd, so the two kinds of
 * read can be mixed. FailAtEnd and FailFound throw InputError with the file name and line, using
 * QuotedForMessage and NotANumberNote for the found part.
 */
#include "input/ListDirectedReader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

namespace tolmara {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The parts of a text that has the form of a number; nullopt otherwise.
struct NumberParts {
    std::string_view mantissa; // digits and point, sign stripped
    std::string_view exponent; // digits after e/E with their sign, or empty
};

// Needs at least one mantissa digit on either side of the point, so "-", "." and "+." are
// rejected; an 'e' needs at least one digit after its sign, so "1e" fails, and any trailing
// character fails, e.g. "1.5x".
std::optional<NumberParts> SplitNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t mantissaStart = i;
    const auto skipDigits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - start;
    };
    std::size_t digits = skipDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0)
        return std::nullopt;
    // The sign is left out of the mantissa, so LeadingPowerOfTen sees only digits and the point.
    NumberParts parts{text.substr(mantissaStart, i - mantissaStart), {}};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t exponentStart = ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (skipDigits() == 0)
            return std::nullopt;
        parts.exponent = text.substr(exponentStart, i - exponentStart);
    }
    if (i != text.size())
        return std::nullopt;
    return parts;
}

// Power of ten of the leading digit of a number whose conversion fell out of
// the double's range: far above 0 it overflowed, far below it underflowed.
long long LeadingPowerOfTen(const NumberParts& parts) {
    long long exponent = 0;
    for (char c : parts.exponent) {
        // Saturate: only the sign of the result matters for such exponents.
        if (IsDigit(c) && exponent < 1'000'000'000)
            exponent = exponent * 10 + (c - '0');
    }
    if (!parts.exponent.empty() && parts.exponent.front() == '-')
        exponent = -exponent;
    const std::string_view m = parts.mantissa;
    // Without a point, find gives npos and the point is taken at the end, e.g. "123" gives 3.
    const auto point = static_cast<long long>(std::min(m.find('.'), m.size()));
    const std::size_t found = m.find_first_not_of("0.");
    if (found == std::string_view::npos)
        return 0;
    // E.g. mantissa "123.4" with exponent "5": point 3, first non-zero 0, result 5 + 2 = 7;
    // "0.004" with "-400": point 1, first non-zero 4, result -400 - 3 = -403.
    const auto firstNonZero = static_cast<long long>(found);
    if (firstNonZero < point)
        return exponent + (point - firstNonZero - 1);
    return exponent - (firstNonZero - point);
}

} // namespace

std::optional<double> NumberFromText(std::string_view text) {
    const std::optional<NumberParts> parts = SplitNumber(text);
    if (!parts)
        return std::nullopt;
    // from_chars takes no leading '+' and ignores the locale.
    const std::string_view convertible = (text.front() == '+') ? text.substr(1) : text;
    const char* const last = convertible.data() + convertible.size();
    double value = 0;
    const auto [end, error] = std::from_chars(convertible.data(), last, value);
    // from_chars reports both overflow and underflow this way; the leading power decides, so
    // "1e400" is not a number and "-1e-400" reads as -0.0.
    if (error == std::errc::result_out_of_range) {
        if (LeadingPowerOfTen(*parts) > 0)
            return std::nullopt;
        return text.front() == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

ListDirectedReader::ListDirectedReader(std::string_view text, std::string fileName)
    : text_(text), fileName_(std::move(fileName)) {
    // A byte order mark written by some editors is not part of the title.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        pos_ = 3;
}

bool ListDirectedReader::AtLineEnd() const {
    return pos_ < text_.size() && IsLineEnd(text_[pos_]);
}

// Called only at a line end; CR LF is one line end and advances line_ once, a lone CR or LF
// likewise.
void ListDirectedReader::SkipLineEnd() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
        ++pos_;
    ++pos_;
    ++line_;
}

void ListDirectedReader::SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
        ++pos_;
}

// A last line without a line end is still returned; a text ending in a line end gives no extra
// empty line, as pos_ then reaches the end.
bool ListDirectedReader::NextLine(std::string_view& line) {
    if (pos_ >= text_.size())
        return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsLineEnd(text_[pos_]))
        ++pos_;
    line = text_.substr(start, pos_ - start);
    if (pos_ < text_.size())
        SkipLineEnd();
    return true;
}

bool ListDirectedReader::NextValue(ListValue& value) {
    while (pos_ < text_.size()) {
        if (IsBlank(text_[pos_])) {
            ++pos_;
        } else if (IsLineEnd(text_[pos_])) {
            SkipLineEnd();
        } else {
            break;
        }
    }
    if (pos_ >= text_.size())
        return false;

    const std::size_t start = pos_;
    // Taken after the leading line ends were crossed, so it is the line where the value starts.
    value.line = line_;
    if (text_[pos_] == '"') {
        // Quoted text stays on its line: an unclosed quote ends there.
        ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && !IsLineEnd(text_[pos_]))
            ++pos_;
        value.text = text_.substr(start + 1, pos_ - start - 1);
        value.quoted = true;
        if (pos_ < text_.size() && text_[pos_] == '"')
            ++pos_;
    } else {
        // A quote inside an unquoted value is kept as text, e.g. ab"c is one value.
        while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != ',' &&
               !IsLineEnd(text_[pos_])) {
            ++pos_;
        }
        value.text = text_.substr(start, pos_ - start);
        value.quoted = false;
    }
    value.written = text_.substr(start, pos_ - start);

    SkipBlanks();
    // Only one comma is consumed: in "1,,2" the next read meets the second comma at once and
    // returns an empty unquoted value.
    if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        SkipBlanks();
        if (AtLineEnd())
            SkipLineEnd();
    } else if (AtLineEnd()) {
        SkipLineEnd();
    }
    return true;
}

int ListDirectedReader::EndLine() const {
    // The reader has passed every line end; a final one does not open a line.
    if (!text_.empty() && IsLineEnd(text_.back()))
        return line_ - 1;
    return line_;
}

void ListDirectedReader::FailAtEnd(const std::string& expected) const {
    throw InputError(fileName_ + ", line " + std::to_string(EndLine()) + ": expected " + expected +
                     ", found the end of the file");
}

void ListDirectedReader::FailFound(const ListValue& value, const std::string& expected,
                                   std::string_view note) const {
    throw InputError(fileName_ + ", line " + std::to_string(value.line) + ": expected " + expected +
                     ", found " + QuotedForMessage(value.written) + std::string(note));
}

std::string ListDirectedReader::QuotedForMessage(std::string_view written) {
    // A whole binary file may be one value: long values are cut.
    constexpr std::size_t kShownCharacters = 40;
    std::string shown = "'";
    // The limit counts input bytes, not shown characters: an escaped byte shows as four, e.g.
    // \x1A.
    for (std::size_t i = 0; i < written.size() && i < kShownCharacters; ++i) {
        const auto byte = static_cast<unsigned char>(written[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += static_cast<char>(byte);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            shown += code;
        }
    }
    if (written.size() > kShownCharacters)
        shown += "...";
    return shown + "'";
}

std::string_view ListDirectedReader::NotANumberNote(const ListValue& value) {
    // By NumberFromText, a value of number shape it rejects is one that overflowed, e.g. "1e400".
    if (!value.quoted && SplitNumber(value.text) && !NumberFromText(value.text)) {
        return ", too large a number";
    }
    return {};
}

} // namespace tolmara
