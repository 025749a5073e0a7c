/*
 * Converts the core's numbers and byte texts into window text and back, using the system locale's
 * decimal symbol.
 */
#include "ui/UserFormat.h"

#include "output/NumberText.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace tolmara::ui {

char UserDecimalSymbol() {
    return QLocale::system().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

QString NumberBoxText(double value) {
    return QString::fromStdString(PlainNumberText(value, UserDecimalSymbol()));
}

QString PatternBoxText(double value, int decimals) {
    return QString::fromStdString(PatternText(value, decimals, UserDecimalSymbol()));
}

int WholeCount(double value, int limit) {
    // Written as !(value > 0) so that NaN, which fails every comparison, gives 0 along with zero
    // and negative values.
    if (!(value > 0))
        return 0;
    if (value >= limit)
        return limit;
    return static_cast<int>(std::lround(value));
}

QString CoreText(const std::string& text) {
    return QString::fromLocal8Bit(text);
}

std::string CorePath(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace tolmara::ui
