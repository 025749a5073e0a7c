#pragma once
// Reading numbers typed into the text boxes of the dialogs. A box is read on
// every keystroke, so half-typed text must give a number too: the longest
// leading part that forms a decimal number counts, the rest is ignored.

#include <QString>

namespace tolmara::ui {

// The longest leading part of the text that forms a decimal number (optional
// sign, digits, optional point and digits, optional exponent), blanks
// anywhere in the text ignored; 0 when there is none. "1 000" gives 1000,
// "12,5" gives 12, "abc" and "" give 0.
double LeadingNumber(const QString& text);

// LeadingNumber after every "," has been replaced by ".", for the boxes that
// accept a decimal comma: "12,5" and "12.5" both give 12.5.
double LeadingNumberWithComma(const QString& text);

} // namespace tolmara::ui
