/*
 * Reads the longest leading decimal number of a text box entry. Blanks are removed first, and each
 * non-ASCII character becomes a byte that no scan step accepts. Indexes then walk the sign, the
 * integer digits, the fraction and the exponent, and std::from_chars parses only that slice.
 * LeadingNumberWithComma turns every comma into a point and hands the text on.
 */
#include "ui/LeadingNumber.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tolmara::ui {

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(const std::string& text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at;
}

} // namespace

double LeadingNumber(const QString& text) {
    // Blanks are dropped first, so "1 000" reads as 1000. Anything outside
    // ASCII ends the number.
    std::string compact;
    compact.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (IsBlank(c))
            continue;
        // '\x01' is neither a digit, sign, point nor exponent letter, so the scan stops there:
        // "5é2" reads 5.
        compact.push_back(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x01');
    }

    std::size_t at = 0;
    bool negative = false;
    if (at < compact.size() && (compact[at] == '+' || compact[at] == '-')) {
        negative = compact[at] == '-';
        ++at;
    }
    const std::size_t mantissaStart = at;
    const std::size_t integerEnd = SkipDigits(compact, at);
    std::size_t end = integerEnd;
    // Digits on both sides of the point are counted together, so "5." and ".5" count as numbers
    // and a bare "." does not.
    std::size_t digits = integerEnd - mantissaStart;
    if (end < compact.size() && compact[end] == '.') {
        const std::size_t fractionEnd = SkipDigits(compact, end + 1);
        digits += fractionEnd - (end + 1);
        end = fractionEnd;
    }
    // A lone sign or point, such as "-" or "+.", has no digits and gives 0.
    if (digits == 0)
        return 0;

    bool negativeExponent = false;
    if (end < compact.size() && (compact[end] == 'e' || compact[end] == 'E')) {
        std::size_t exponentAt = end + 1;
        if (exponentAt < compact.size() &&
            (compact[exponentAt] == '+' || compact[exponentAt] == '-')) {
            negativeExponent = compact[exponentAt] == '-';
            ++exponentAt;
        }
        const std::size_t exponentEnd = SkipDigits(compact, exponentAt);
        // An exponent marker without digits is left out of the slice: "2e" and "2e-" both read 2.
        if (exponentEnd > exponentAt)
            end = exponentEnd;
    }

    // from_chars takes no leading '+', so the sign was taken off above.
    std::string number = compact.substr(mantissaStart, end - mantissaStart);
    if (number.size() > 1 && number[0] == '.')
        number.insert(number.begin(), '0');
    double value = 0;
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)ptr;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, whichever
        // way the number is out of range.
        bool integerPartZero = true;
        for (std::size_t i = mantissaStart; i < integerEnd; ++i) {
            if (compact[i] != '0')
                integerPartZero = false;
        }
        // "1e999" has a nonzero integer part and a positive exponent, so it gives HUGE_VAL, while
        // "1e-999" gives 0.
        value = (negativeExponent || integerPartZero) ? 0.0 : HUGE_VAL;
    } else if (error != std::errc{}) {
        value = 0;
    }
    // The sign is applied only here, so "-1e999" gives negative infinity.
    return negative ? -value : value;
}

double LeadingNumberWithComma(const QString& text) {
    QString withPoints = text;
    withPoints.replace(u',', u'.');
    return LeadingNumber(withPoints);
}

} // namespace tolmara::ui
