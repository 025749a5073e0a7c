#include "output/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tolmara {

namespace {

// Largest number of significant digits the short, plain and item texts show.
constexpr int kSignificantDigits = 15;

// Magnitudes outside [1e-15, 1e15) are written in exponent form ("1.5E+15",
// "-2E-20") by the short, plain and item texts: 15 digits in fixed form
// would pad the number with zeros that suggest a precision it does not have,
// or spread a tiny value over hundreds of characters. Counts, percentages and
// class limits of real data sets stay far inside that range.
constexpr int kLargestFixedExponent = 14;
constexpr int kSmallestFixedExponent = -15;

// A finite number as decimal digits: |value| = 0.d1 d2 d3 ... x 10^(pointShift),
// so pointShift digits stand before the decimal point. Zero has no digits.
struct DecimalDigits {
    bool negative = false;
    std::string digits; // no leading or trailing zeros
    int pointShift = 0;

    bool IsZero() const { return digits.empty(); }
};

void StripTrailingZeros(DecimalDigits& number) {
    while (!number.digits.empty() && number.digits.back() == '0')
        number.digits.pop_back();
    if (number.digits.empty())
        number.pointShift = 0;
}

// The exact decimal expansion of a double (at most 767 significant digits),
// so that rounding it is a single correct rounding.
DecimalDigits ExactDigits(double value) {
    constexpr int kExactPrecision = 767;
    DecimalDigits number;
    number.negative = std::signbit(value);
    char buffer[kExactPrecision + 16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, kExactPrecision);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t exponentAt = text.find('e');
    for (char c : text.substr(0, exponentAt)) {
        if (c != '.')
            number.digits += c;
    }
    const int exponent = std::atoi(std::string(text.substr(exponentAt + 1)).c_str());
    number.pointShift = exponent + 1;
    StripTrailingZeros(number);
    return number;
}

// Keeps the first `keep` digits and rounds half away from zero on the next.
void RoundToDigitCount(DecimalDigits& number, int keep) {
    if (number.IsZero() || keep >= static_cast<int>(number.digits.size()))
        return;
    if (keep < 0) {
        number.digits.clear();
        number.pointShift = 0;
        return;
    }
    const bool roundUp = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9') {
            number.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++number.digits[static_cast<std::size_t>(i)];
        } else {
            number.digits.insert(number.digits.begin(), '1');
            ++number.pointShift;
        }
    }
    StripTrailingZeros(number);
}

void RoundToDecimals(DecimalDigits& number, int decimals) {
    RoundToDigitCount(number, number.pointShift + decimals);
}

// The digits before the decimal point ("0" when there are none) and after it.
struct FixedParts {
    std::string whole;
    std::string fraction;
};

FixedParts FixedForm(const DecimalDigits& number) {
    const std::size_t count = number.digits.size();
    if (number.pointShift <= 0) {
        const std::size_t leadingZeros = static_cast<std::size_t>(-number.pointShift);
        return {std::string(1, '0'), std::string(leadingZeros, '0') + number.digits};
    }
    const std::size_t wholeDigits = static_cast<std::size_t>(number.pointShift);
    if (wholeDigits >= count)
        return {number.digits + std::string(wholeDigits - count, '0'), {}};
    return {number.digits.substr(0, wholeDigits), number.digits.substr(wholeDigits)};
}

const char* NonFiniteText(double value) {
    if (std::isnan(value))
        return "NaN";
    return "Inf";
}

// The unsigned digits of a number rounded to 15 significant digits, in fixed
// or exponent form; wholeZero tells whether a lone "0" stands before the point
// of a magnitude below 1 (the short text drops it).
std::string SignificantDigitsText(const DecimalDigits& rounded, char decimalSymbol,
                                  bool wholeZero) {
    if (rounded.IsZero())
        return "0";
    const int exponent = rounded.pointShift - 1;
    if (exponent > kLargestFixedExponent || exponent < kSmallestFixedExponent) {
        std::string text(1, rounded.digits[0]);
        if (rounded.digits.size() > 1) {
            text += decimalSymbol;
            text += rounded.digits.substr(1);
        }
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "E-" : "E+";
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
        return text;
    }
    const FixedParts parts = FixedForm(rounded);
    std::string text = (parts.whole == "0" && !wholeZero) ? "" : parts.whole;
    if (!parts.fraction.empty()) {
        text += decimalSymbol;
        text += parts.fraction;
    }
    return text;
}

// The decimal with 15 significant digits closest to the value (a tie, which
// only a value with few binary digits can make, goes away from zero). This is
// the number as the outputs show it.
DecimalDigits SignificantDigits(double value) {
    DecimalDigits number = ExactDigits(value);
    RoundToDigitCount(number, kSignificantDigits);
    return number;
}

} // namespace

std::string PatternText(double value, int decimals, char decimalSymbol) {
    if (!std::isfinite(value))
        return std::string(value < 0 ? "-" : "") + NonFiniteText(value);
    // Patterns round the number as it reads with 15 significant digits, half
    // away from zero: 0.0000005, stored a hair below the half, gives 0.000001
    // as it would by hand, and a pattern never contradicts the plain text.
    DecimalDigits number = SignificantDigits(value);
    RoundToDecimals(number, decimals);
    const FixedParts parts = FixedForm(number);
    // A value that rounds to zero prints without a sign: "-0.000000" would
    // claim a sign that the shown digits cannot carry.
    std::string text = (number.negative && !number.IsZero()) ? "-" : "";
    text += parts.whole;
    if (decimals > 0) {
        text += decimalSymbol;
        text += parts.fraction;
        text.append(static_cast<std::size_t>(decimals) - parts.fraction.size(), '0');
    }
    return text;
}

std::string ShortNumberText(double value) {
    const std::string sign = value < 0 ? "-" : " ";
    if (!std::isfinite(value))
        return sign + NonFiniteText(value);
    return sign + SignificantDigitsText(SignificantDigits(value), '.', false);
}

std::string PlainNumberText(double value, char decimalSymbol) {
    const std::string sign = value < 0 ? "-" : "";
    if (!std::isfinite(value))
        return sign + NonFiniteText(value);
    return sign + SignificantDigitsText(SignificantDigits(value), decimalSymbol, true);
}

std::string SignificantText(double value, int digits, char decimalSymbol) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    std::string result = error == std::errc() ? std::string(text, end) : std::string("nan");
    if (decimalSymbol != '.') {
        for (char& c : result) {
            if (c == '.')
                c = decimalSymbol;
        }
    }
    return result;
}

std::string NumberItemText(double value, char decimalSymbol) {
    const std::string sign = value < 0 ? "-" : " ";
    if (!std::isfinite(value))
        return sign + NonFiniteText(value) + " ";
    return sign + SignificantDigitsText(SignificantDigits(value), decimalSymbol, true) + " ";
}

} // namespace tolmara
