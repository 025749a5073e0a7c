#pragma once
// The regression range of a kinship run in the multilocus analysis dialog:
// the distances DMIN to DMAX the slope b (and so Sp) is fitted over, as the
// batch tool's --regression-range. Unchecked, b takes every pair with a
// value at a distance above 0.

#include <QGroupBox>

#include <optional>
#include <utility>

class QCheckBox;
class QLineEdit;

namespace tolmara::ui {

class RegressionRangeFields : public QGroupBox {
    Q_OBJECT

  public:
    // The labels of the two fields, also the names the messages give them.
    static constexpr const char* kLowLabel = "DMIN";
    static constexpr const char* kHighLabel = "DMAX";

    RegressionRangeFields();

    void Show(const std::optional<std::pair<double, double>>& range);
    // The range the fields hold (none when unchecked); false, with the
    // field marked and named in a message, when they do not hold
    // 0 <= DMIN < DMAX.
    bool Read(std::optional<std::pair<double, double>>& range);

  private:
    void UpdateFieldsEnabled();

    QCheckBox* restrict_ = nullptr;
    QLineEdit* lowBox_ = nullptr;
    QLineEdit* highBox_ = nullptr;
};

} // namespace tolmara::ui
