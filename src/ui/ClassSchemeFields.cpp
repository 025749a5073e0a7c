/*
 * Converts the text of the class-limit and maximum-distance fields to values and back. Each Read
 * function puts one message that names its field, through kLimitsLabel or kCapLabel, into the
 * reading's problem. Each Text function writes values with NumberBoxText in a form its Read
 * function reads back.
 */
#include "ui/ClassSchemeFields.h"

#include "ui/NumberFields.h"
#include "ui/UserFormat.h"
#include "workspace/SettingsValidation.h"

#include <QStringList>

namespace tolmara::ui {

LimitsReading ReadLimitsText(const QString& text) {
    LimitsReading reading;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        // A semicolon anywhere means the commas are decimal commas.
        const QChar separator =
            trimmed.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
        // With a decimal comma, "0,5; 1; 2,5" splits on ';' into three entries. Without any
        // semicolon, "50, 100, 200" splits on ','.
        const QStringList entries = trimmed.split(separator);
        for (const QString& entry : entries) {
            const std::optional<double> value = ParseNumberText(entry, NumberKind::Decimal);
            if (!value) {
                reading.problem =
                    QStringLiteral("The field \"%1\" must hold upper limits separated by commas "
                                   "(such as 50, 100, 200); \"%2\" is not a number.")
                        .arg(kLimitsLabel, entry.trimmed());
                // The first entry that is not a number ends the reading. limits keeps the values
                // read before it, and the message quotes that entry trimmed.
                return reading;
            }
            reading.limits.push_back(*value);
        }
    }
    // Empty text also reaches this check, with no limits, so CheckUserLimits decides whether an
    // empty field is accepted.
    if (const std::string problem = CheckUserLimits(reading.limits); !problem.empty())
        reading.problem = kLimitsLabel + QStringLiteral(": ") + CoreText(problem);
    return reading;
}

QString LimitsText(const std::vector<double>& limits) {
    // Where the decimal symbol is a comma the entries need another separator.
    const QString separator =
        UserDecimalSymbol() == ',' ? QStringLiteral("; ") : QStringLiteral(", ");
    QStringList entries;
    for (const double limit : limits)
        entries.append(NumberBoxText(limit));
    return entries.join(separator);
}

CapReading ReadCapText(const QString& text) {
    CapReading reading;
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return reading;
    reading.fraction = trimmed.endsWith(QLatin1Char('%'));
    if (reading.fraction)
        trimmed.chop(1);
    const std::optional<double> value = ParseNumberText(trimmed, NumberKind::Decimal);
    // Rejects 0 and negatives in either form, and percentages above 100: "150%" fails, while "150"
    // is a distance of 150.
    if (!value || *value <= 0 || (reading.fraction && *value > 100)) {
        reading.problem = QStringLiteral("The field \"%1\" must be empty (no maximum) or hold a "
                                         "distance above 0, or a percentage above 0 and at most "
                                         "100 followed by % (such as 50%); \"%2\" is not one.")
                              .arg(kCapLabel, text.trimmed());
        reading.fraction = false;
        return reading;
    }
    // A percentage is stored as a fraction: "50%" gives value 0.5 with fraction true.
    reading.value = reading.fraction ? *value / 100 : *value;
    return reading;
}

QString CapText(const ClassScheme& scheme) {
    // A MaxDistance of 0 or below writes an empty field, which ReadCapText reads back as no cap. A
    // fraction of 0.5 writes "50%".
    if (scheme.MaxDistance <= 0)
        return {};
    if (scheme.MaxDistanceIsFraction)
        return NumberBoxText(scheme.MaxDistance * 100) + QLatin1Char('%');
    return NumberBoxText(scheme.MaxDistance);
}

} // namespace tolmara::ui
