#pragma once
// Numbers and texts as the user reads and writes them in the windows: the
// decimal symbol of the system's number format, texts of the data set (held
// as bytes in the core) as window text, and counts held as doubles in the
// Workspace turned into whole numbers safely.

#include <QString>

#include <string>

namespace tolmara::ui {

// '.' or ',' as the system's number format has it (anything else counts as '.').
char UserDecimalSymbol();

// A number as shown in a text box: plain decimal text with the user's
// decimal symbol, no grouping, no trailing zeros.
QString NumberBoxText(double value);

// Pattern "0.00" and the like with the user's decimal symbol.
QString PatternBoxText(double value, int decimals);

// The nearest whole number, clamped to 0..limit (NaN gives 0).
int WholeCount(double value, int limit = 1000000000);

// Text from the core (file names, data set and locus names, messages).
QString CoreText(const std::string& text);
// A file name as the core opens it.
std::string CorePath(const QString& fileName);

} // namespace tolmara::ui
