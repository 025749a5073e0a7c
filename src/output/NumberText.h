#pragma once
// The number-to-text forms of the outputs. decimalSymbol is the user's
// decimal symbol ('.' or ','); the short number text never uses it.
//
// All forms start from the decimal with 15 significant digits closest to the
// value; the patterns round that decimal half away from zero, so 0.0000005
// gives "0.000001" and 0.125 gives "0.13". Magnitudes from 1e15 on and below
// 1e-15 are written in exponent form ("1.5E+15", " 2E-16"). Non-finite values
// read "NaN", "Inf" and "-Inf".

#include <string>

namespace tolmara {

// Pattern "0.000000" (decimals = 6), "0.0000", "0.000", "0.0", "0.00":
// rounded, at least one digit before the decimal symbol, '-' when negative
// (not when the rounded value is zero: "0.000000", never "-0.000000").
std::string PatternText(double value, int decimals, char decimalSymbol);

// Short number text: ' ' or '-', then at most 15 significant digits with
// '.', no trailing zeros, no digit before the point below magnitude 1
// (0.5 -> " .5", -0.5 -> "-.5", 250 -> " 250").
std::string ShortNumberText(double value);

// Plain number text: '-' when negative, no blank in front, at most 15
// significant digits, no trailing zeros, "0" before the decimal symbol below
// magnitude 1, no decimal symbol for whole numbers.
std::string PlainNumberText(double value, char decimalSymbol);

// Six significant digits and the like, as printf's "%.6g" writes them
// (exponent form below 1e-4 and from 10^digits on, no trailing zeros), with
// the user's decimal symbol: the summary's numbers and the p-values of the
// results view, where a fixed count of decimals would hide small p-values.
std::string SignificantText(double value, int digits, char decimalSymbol);

// Number item of the report: '-' or ' ', the plain digits, then one blank.
std::string NumberItemText(double value, char decimalSymbol);

} // namespace tolmara
