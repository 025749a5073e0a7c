#pragma once
// Reading the number fields of the dialogs. A field is read when its dialog
// acts (OK, Calculate), not on every keystroke, and strictly: the whole text
// must be a whole number, or a number where decimals are allowed, in the
// user's number format. A field that does not hold one is marked, named in
// the message and given the focus, and nothing is taken from the dialog.

#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace tolmara::ui {

enum class NumberKind { Whole, Decimal };

// The number the text holds, blanks around it ignored. Whole numbers may
// carry the user's digit grouping ("1,000" or "1.000", as the locale writes
// it). Decimals take the user's decimal symbol; "." is taken too, and a
// lone "," where the user's symbol is "." (so "12,5" and "12.5" both give
// 12.5 everywhere). Anything else, such as "99x", "1e9x", "abc" or an empty
// text, gives nothing.
std::optional<double> ParseNumberText(const QString& text, NumberKind kind);

// Reads the field. When it does not hold a number: marks the field, shows
// one message naming it by its label, puts the focus there and gives
// nothing. The mark goes when the text is edited.
std::optional<double> ReadNumberField(QLineEdit* field, const QString& label, NumberKind kind);

// Reads the seed field of a run: empty gives no seed (the run draws one);
// otherwise a whole number from 0 to the largest seed the tools accept. A
// field that holds anything else is refused as ReadNumberField does, and
// the result is false.
bool ReadSeedField(QLineEdit* field, const QString& label, std::optional<std::uint64_t>& seed);

// Refuses what a field holds for any other reason: marks it, shows the
// message and puts the focus there.
void RefuseField(QLineEdit* field, const QString& message);

// Whether the field carries the mark of a refused number.
bool IsMarkedInvalid(const QLineEdit* field);

} // namespace tolmara::ui
