#pragma once
// The labels of the general settings' number fields, also the names their
// messages give them: the dialog's controls, its checks at OK and its
// class scheme fields use the same words.

#include <QString>

namespace tolmara::ui {

inline const QString kPermutationsLabel = QStringLiteral("No. of permutations");
inline const QString kConfidenceLabel = QStringLiteral("Confidence interval [%]");
inline const QString kClassCountLabel = QStringLiteral("No. of distance classes");
inline const QString kClassSizeLabel = QStringLiteral("Size of distance classes");

} // namespace tolmara::ui
