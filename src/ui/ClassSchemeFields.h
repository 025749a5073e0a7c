#pragma once
// The texts of the class scheme fields of the general settings: the user's
// class limits and the maximum distance, read and written in the user's
// number format. Reading gives the values or one message naming the field.

#include "workspace/Workspace.h"

#include <QString>

#include <vector>

namespace tolmara::ui {

inline const QString kLimitsLabel = QStringLiteral("Class limits");
inline const QString kCapLabel = QStringLiteral("Maximum distance");

struct LimitsReading {
    std::vector<double> limits;
    QString problem; // empty: the limits can be used
};

// Upper limits separated by commas; where the decimal symbol is a comma,
// by semicolons ("0,5; 1; 2,5"). Checked as the batch tool checks them.
LimitsReading ReadLimitsText(const QString& text);
QString LimitsText(const std::vector<double>& limits);

struct CapReading {
    double value = 0; // 0: no cap
    bool fraction = false;
    QString problem;
};

// Empty: no cap; a distance above 0; or a percentage of the largest
// distance followed by % ("50%").
CapReading ReadCapText(const QString& text);
QString CapText(const ClassScheme& scheme);

} // namespace tolmara::ui
