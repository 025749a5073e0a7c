/*
 * Parses number text typed by the user in the system locale, falling back to the C locale. A
 * refused QLineEdit is marked with a pink base colour, and the mark is recorded in a dynamic
 * property. ReadNumberField and ReadSeedField parse a field and set or clear its mark. On a
 * refusal, RefuseField shows a message, then focuses the field and selects its text; the mark
 * clears on the user's next edit.
 */
#include "ui/NumberFields.h"

#include "analyses/RunDriver.h"
#include "ui/Messages.h"

#include <QLineEdit>
#include <QLocale>
#include <QPalette>

#include <cmath>

namespace tolmara::ui {

namespace {

constexpr const char* kInvalidProperty = "tolmaraInvalidNumber";

std::optional<double> Finite(double value, bool ok) {
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Tries the user's locale first, then plain C digits. The whole number is returned as a double.
std::optional<double> ParseWhole(const QString& text) {
    bool ok = false;
    const qlonglong value = QLocale::system().toLongLong(text, &ok);
    if (ok)
        return static_cast<double>(value);
    // Plain digits whatever the user's format says.
    const qlonglong plain = QLocale::c().toLongLong(text, &ok);
    return ok ? std::optional<double>(static_cast<double>(plain)) : std::nullopt;
}

std::optional<double> ParseDecimal(const QString& text) {
    // No digit grouping in decimals: "1,500" must not quietly become 1500
    // for a user who meant one and a half.
    QLocale user = QLocale::system();
    user.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = user.toDouble(text, &ok);
    if (ok)
        return Finite(value, ok);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    value = c.toDouble(text, &ok);
    if (ok)
        return Finite(value, ok);
    if (text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.'))) {
        QString withPoint = text;
        withPoint.replace(QLatin1Char(','), QLatin1Char('.'));
        value = c.toDouble(withPoint, &ok);
        return Finite(value, ok);
    }
    return std::nullopt;
}

// Returns early when the mark is unchanged. Clearing the mark sets a default QPalette, not the
// palette the field had before.
void SetMark(QLineEdit* field, bool invalid) {
    if (field->property(kInvalidProperty).toBool() == invalid)
        return;
    field->setProperty(kInvalidProperty, invalid);
    QPalette palette = field->palette();
    if (invalid) {
        palette.setColor(QPalette::Base, QColor(255, 220, 220));
        palette.setColor(QPalette::Text, Qt::black);
        field->setPalette(palette);
    } else {
        field->setPalette(QPalette());
    }
}

} // namespace

// Blank text is refused before parsing, so callers can tell an empty field from a wrong one.
std::optional<double> ParseNumberText(const QString& text, NumberKind kind) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return kind == NumberKind::Whole ? ParseWhole(trimmed) : ParseDecimal(trimmed);
}

std::optional<double> ReadNumberField(QLineEdit* field, const QString& label, NumberKind kind) {
    const std::optional<double> value = ParseNumberText(field->text(), kind);
    if (value) {
        SetMark(field, false);
        return value;
    }
    const QString expected =
        kind == NumberKind::Whole
            ? QStringLiteral("a whole number")
            : QStringLiteral("a number (such as %1)").arg(QLocale::system().toString(12.5));
    const QString found = field->text().trimmed().isEmpty()
                              ? QStringLiteral("it is empty")
                              : QStringLiteral("\"%1\" is not one").arg(field->text());
    RefuseField(field,
                QStringLiteral("The field \"%1\" must hold %2; %3.").arg(label, expected, found));
    return std::nullopt;
}

// A blank field is accepted and clears the seed, so a random seed is drawn. Otherwise only a whole
// number from 0 to kMaxSeed is accepted; a negative number or anything larger is refused.
bool ReadSeedField(QLineEdit* field, const QString& label, std::optional<std::uint64_t>& seed) {
    if (field->text().trimmed().isEmpty()) {
        SetMark(field, false);
        seed.reset();
        return true;
    }
    const std::optional<double> value = ParseNumberText(field->text(), NumberKind::Whole);
    if (value && *value >= 0 && *value <= static_cast<double>(kMaxSeed)) {
        SetMark(field, false);
        seed = static_cast<std::uint64_t>(*value);
        return true;
    }
    RefuseField(field, QStringLiteral("The field \"%1\" must hold a whole number from 0 to %2, or "
                                      "nothing for a seed drawn at random; \"%3\" is not one.")
                           .arg(label, QString::number(kMaxSeed), field->text()));
    return false;
}

// The textEdited connection is made once per field, guarded by the tolmaraMarkWatched property, so
// repeated refusals do not stack connections. textEdited fires only on user edits, so a setText
// from code keeps the mark.
void RefuseField(QLineEdit* field, const QString& message) {
    SetMark(field, true);
    if (!field->property("tolmaraMarkWatched").toBool()) {
        field->setProperty("tolmaraMarkWatched", true);
        QObject::connect(field, &QLineEdit::textEdited, field, [field] { SetMark(field, false); });
    }
    ShowMessage(message);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

bool IsMarkedInvalid(const QLineEdit* field) {
    return field->property(kInvalidProperty).toBool();
}

} // namespace tolmara::ui
