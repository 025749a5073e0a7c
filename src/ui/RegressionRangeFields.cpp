/*
 * A group box holding a check box and two line edits for DMIN and DMAX. Show puts a stored range
 * into the widgets, and Read takes it back only after both numbers parse and satisfy 0 <= DMIN <
 * DMAX with a finite DMAX. Toggling the check box enables or disables both edits through
 * UpdateFieldsEnabled.
 */
#include "ui/RegressionRangeFields.h"

#include "ui/NumberFields.h"
#include "ui/UserFormat.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tolmara::ui {

RegressionRangeFields::RegressionRangeFields()
    : QGroupBox(QStringLiteral("Slope b of the kinship summary")) {
    setObjectName(QStringLiteral("RegressionRange"));
    restrict_ = new QCheckBox(QStringLiteral("Fit b over the pairs at distances from"));
    restrict_->setObjectName(QStringLiteral("RegressionRangeCheck"));
    restrict_->setToolTip(
        QStringLiteral("Kinship coefficients: the slope b of the pairwise kinship on ln distance, "
                       "and Sp from it, over the pairs at distances DMIN to DMAX only "
                       "(restricted regression). Unchecked: every pair at a distance above 0. "
                       "The distances are in the unit of the class limits."));
    lowBox_ = new QLineEdit;
    lowBox_->setObjectName(QStringLiteral("RegressionMin"));
    highBox_ = new QLineEdit;
    highBox_->setObjectName(QStringLiteral("RegressionMax"));
    for (QLineEdit* box : {lowBox_, highBox_})
        box->setMaximumWidth(90);
    auto* row = new QHBoxLayout;
    row->addWidget(restrict_);
    row->addWidget(new QLabel(QString::fromLatin1(kLowLabel)));
    row->addWidget(lowBox_);
    row->addWidget(new QLabel(QStringLiteral("to %1").arg(QString::fromLatin1(kHighLabel))));
    row->addWidget(highBox_);
    row->addStretch();
    (new QVBoxLayout(this))->addLayout(row);
    connect(restrict_, &QCheckBox::toggled, this, [this] { UpdateFieldsEnabled(); });
    // Called once at the start so the edits match the check box's initial state; before the first
    // toggle, no signal has done it.
    UpdateFieldsEnabled();
}

void RegressionRangeFields::Show(const std::optional<std::pair<double, double>>& range) {
    // setChecked emits toggled only when the state changes, so the explicit update below covers
    // the case where the state is unchanged.
    restrict_->setChecked(range.has_value());
    lowBox_->setText(range ? NumberBoxText(range->first) : QString());
    highBox_->setText(range ? NumberBoxText(range->second) : QString());
    UpdateFieldsEnabled();
}

bool RegressionRangeFields::Read(std::optional<std::pair<double, double>>& range) {
    // Unchecked, the result is "no range" and success, whatever text the edits hold.
    if (!restrict_->isChecked()) {
        range.reset();
        return true;
    }
    const std::optional<double> low =
        ReadNumberField(lowBox_, QString::fromLatin1(kLowLabel), NumberKind::Decimal);
    // ReadNumberField has already marked the field and shown the message. Reading DMIN first means
    // at most one message appears per Read.
    if (!low)
        return false;
    const std::optional<double> high =
        ReadNumberField(highBox_, QString::fromLatin1(kHighLabel), NumberKind::Decimal);
    if (!high)
        return false;
    // Written in negated form so that a NaN fails too. isfinite rejects an infinite DMAX, and low
    // >= 0 rules out a negative infinity. Example: DMIN 5 and DMAX 2 are refused.
    if (!(*low >= 0 && *low < *high && std::isfinite(*high))) {
        // A negative DMIN marks the DMIN field; any other failure, such as DMIN >= DMAX, marks
        // DMAX. The message quotes both texts as typed, trimmed.
        RefuseField(*low < 0 ? lowBox_ : highBox_,
                    QStringLiteral("The regression range needs two distances with 0 <= %1 < %2; "
                                   "it is %3 to %4.")
                        .arg(QString::fromLatin1(kLowLabel), QString::fromLatin1(kHighLabel),
                             lowBox_->text().trimmed(), highBox_->text().trimmed()));
        return false;
    }
    range = std::pair{*low, *high};
    return true;
}

void RegressionRangeFields::UpdateFieldsEnabled() {
    lowBox_->setEnabled(restrict_->isChecked());
    highBox_->setEnabled(restrict_->isChecked());
}

} // namespace tolmara::ui
