// The class scheme fields of the general settings: the scheme, its limits,
// the cap and the boundary rule, read and previewed as the user types.
#include "ui/GeneralSettingsDialog.h"

#include "analyses/RunSettings.h"
#include "input/DistanceMatrixReader.h"
#include "input/InputError.h"
#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/PairDistances.h"
#include "spatial/SettingsConfirmation.h"
#include "spatial/SpatialDistance.h"
#include "ui/ClassPreview.h"
#include "ui/ClassSchemeFields.h"
#include "ui/FileDialogs.h"
#include "ui/GeneralSettingsLabels.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/NumberFields.h"
#include "ui/ProposalTexts.h"
#include "ui/UserFormat.h"
#include "workspace/SettingsValidation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <thread>

namespace tolmara::ui {

namespace {

// The class scheme box lists the schemes in this order.
constexpr ClassSchemeKind kSchemes[] = {ClassSchemeKind::Width, ClassSchemeKind::Count,
                                        ClassSchemeKind::Limits};
// The boundary box: strict first, upper second.
int BoundaryIndex(BoundaryRule rule) {
    // The boundary box's items must stay strict then upper, because ReadSchemeFields and the
    // boundary handler in ConnectSchemeFields read index 1 back as Upper and any other index as
    // Strict.
    return rule == BoundaryRule::Upper ? 1 : 0;
}

} // namespace

// The scheme box's entries must be added in kSchemes order, because the selected index is the
// position of draft_.Scheme.Kind in that array.
void GeneralSettingsDialog::LoadScheme() {
    const ClassScheme& scheme = draft_.Scheme;
    const auto* found = std::find(std::begin(kSchemes), std::end(kSchemes), scheme.Kind);
    scheme_->setCurrentIndex(static_cast<int>(found - std::begin(kSchemes)));
    limits_->setText(LimitsText(scheme.Limits));
    cap_->setText(CapText(scheme));
    // For a count or limits scheme the width rule starts as Strict, so switching to equal width
    // later offers strict until the user picks upper.
    widthBoundary_ = scheme.Kind == ClassSchemeKind::Width ? scheme.Boundary : BoundaryRule::Strict;
    // Called directly because setCurrentIndex emits nothing when the index is unchanged, yet the
    // enabled fields and the boundary box must still follow the loaded kind.
    OnSchemeChanged();
}

// Every edit of the count, size, limits or cap text goes to SchemeFieldsEdited, which either
// recounts the preview or marks it as out of date.
void GeneralSettingsDialog::ConnectSchemeFields() {
    for (QLineEdit* field : {classCountBox_, classSizeBox_, limits_, cap_})
        connect(field, &QLineEdit::textChanged, this, &GeneralSettingsDialog::SchemeFieldsEdited);
    connect(scheme_, &QComboBox::currentIndexChanged, this, [this] {
        // Enabling comes first: SettingsOfFields skips disabled fields, so the refreshed preview
        // must see the new scheme's enabled state.
        OnSchemeChanged();
        SchemeFieldsEdited();
    });
    connect(boundary_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Only a choice made while equal width is active updates widthBoundary_, so the upper rule
        // forced on count or limits never replaces the width rule.
        if (boundary_->isEnabled())
            widthBoundary_ = index == 1 ? BoundaryRule::Upper : BoundaryRule::Strict;
        SchemeFieldsEdited();
    });
    // Small data sets are counted as the fields change.
    preview_->showButton()->setVisible(workspace_.Data.SampleCount >= kCountInBackgroundFrom);
    connect(preview_->showButton(), &QPushButton::clicked, this,
            &GeneralSettingsDialog::ShowProposedClasses);
}

void GeneralSettingsDialog::OnSchemeChanged() {
    // The kind comes from the item's data, not its index.
    const ClassSchemeKind kind = static_cast<ClassSchemeKind>(scheme_->currentData().toInt());
    const bool width = kind == ClassSchemeKind::Width;
    classCountBox_->setEnabled(kind != ClassSchemeKind::Limits);
    classSizeBox_->setEnabled(width);
    limits_->setEnabled(kind == ClassSchemeKind::Limits);
    // Equal count and given limits always use the upper rule; equal width
    // gets back the rule chosen for it.
    const QSignalBlocker block(boundary_);
    boundary_->setCurrentIndex(BoundaryIndex(width ? widthBoundary_ : BoundaryRule::Upper));
    boundary_->setEnabled(width);
}

// Stops at the first unreadable field; the scheme returned alongside a problem is only partly
// filled.
GeneralSettingsDialog::SchemeFieldsReading GeneralSettingsDialog::ReadSchemeFields() const {
    SchemeFieldsReading reading;
    ClassScheme& scheme = reading.scheme;
    scheme.Kind = static_cast<ClassSchemeKind>(scheme_->currentData().toInt());
    // Read for every kind; for count and limits OnSchemeChanged has already set the box to upper.
    scheme.Boundary = boundary_->currentIndex() == 1 ? BoundaryRule::Upper : BoundaryRule::Strict;
    if (scheme.Kind == ClassSchemeKind::Limits) {
        LimitsReading limits = ReadLimitsText(limits_->text());
        if (!limits.problem.isEmpty()) {
            reading.field = limits_;
            reading.problem = limits.problem;
            return reading;
        }
        scheme.Limits = std::move(limits.limits);
    }
    // The cap is read for every scheme kind, after the limits when those apply.
    const CapReading cap = ReadCapText(cap_->text());
    if (!cap.problem.isEmpty()) {
        reading.field = cap_;
        reading.problem = cap.problem;
        return reading;
    }
    scheme.MaxDistance = cap.value;
    scheme.MaxDistanceIsFraction = cap.fraction;
    return reading;
}

// On a refusal the field is marked and draft_.Scheme stays as it was.
bool GeneralSettingsDialog::ReadSchemeFieldsAtOk() {
    SchemeFieldsReading reading = ReadSchemeFields();
    if (reading.field != nullptr) {
        RefuseField(reading.field, reading.problem);
        return false;
    }
    draft_.Scheme = std::move(reading.scheme);
    return true;
}

// Works on a copy of draft_, so the draft changes only at OK; a disabled field keeps the draft's
// value.
std::optional<GeneralSettings> GeneralSettingsDialog::SettingsOfFields(QString& problem) const {
    GeneralSettings settings = draft_;
    SchemeFieldsReading reading = ReadSchemeFields();
    const ClassSchemeKind kind = reading.scheme.Kind;
    const auto read = [&](QLineEdit* field, const QString& label, NumberKind number, double& into) {
        if (!field->isEnabled())
            return true;
        const std::optional<double> value = ParseNumberText(field->text(), number);
        if (!value) {
            problem = QStringLiteral("The field \"%1\" does not hold a number.").arg(label);
            return false;
        }
        into = *value;
        return true;
    };
    // The number fields are checked before the scheme reading's problem: with "abc" as class count
    // and a bad cap, the message names the class count.
    if (kind != ClassSchemeKind::Limits &&
        !read(classCountBox_, kClassCountLabel, NumberKind::Whole, settings.ClassCount))
        return std::nullopt;
    if (kind == ClassSchemeKind::Width &&
        !read(classSizeBox_, kClassSizeLabel, NumberKind::Decimal, settings.ClassSize))
        return std::nullopt;
    if (reading.field != nullptr) {
        problem = reading.problem;
        return std::nullopt;
    }
    settings.Scheme = std::move(reading.scheme);
    // Only the classes matter here: the permutation fields are read at OK.
    GeneralSettings classesOnly = settings;
    // Validation runs on this copy with NoPermutation set, while the settings returned keep the
    // draft's permutation values.
    classesOnly.NoPermutation = 1;
    // A problem with the data set is reported in place of one with the settings.
    std::string error = CheckDataSetForRun(workspace_.Data);
    if (error.empty())
        error = ValidateGeneralSettings(classesOnly);
    if (!error.empty()) {
        problem = CoreText(error);
        return std::nullopt;
    }
    return settings;
}

void GeneralSettingsDialog::SchemeFieldsEdited() {
    // Counting tens of millions of pairs at every keystroke would stall
    // typing: large data sets are counted on request.
    if (workspace_.Data.SampleCount < kCountInBackgroundFrom) {
        ShowProposedClasses();
        return;
    }
    ++previewRequest_; // a count under way no longer answers the fields
    preview_->ShowNote(QStringLiteral("Press \"Show classes\" to count the pairs of each class."));
}

// Small data sets are counted here on the user-interface thread, with a flag that nothing ever
// sets.
void GeneralSettingsDialog::ShowProposedClasses() {
    QString problem;
    const std::optional<GeneralSettings> settings = SettingsOfFields(problem);
    if (!settings) {
        preview_->ShowNote(problem);
        return;
    }
    if (workspace_.Data.SampleCount < kCountInBackgroundFrom) {
        preview_->ShowLayout(
            ResolveClassLayout(DraftDistances(), *settings, true, 0, std::atomic<bool>{}));
        return;
    }
    // Tens of millions of pairs: counted on other threads from copies, as at
    // OK. An edit or a newer request makes the answer stale; it is dropped.
    const int request = ++previewRequest_;
    preview_->ShowNote(QStringLiteral("Counting pairs ..."));
    // One flag, created on first use, is shared by all preview threads; each thread holds its own
    // pointer to it.
    if (!cancelPreview_)
        cancelPreview_ = std::make_shared<std::atomic<bool>>(false);
    auto cancel = cancelPreview_;
    // The thread counts from copies of the positions and a shared pointer to the matrix, not from
    // the workspace itself.
    auto data = std::make_shared<DataSetFields>();
    data->PosX = workspace_.Data.PosX;
    data->PosY = workspace_.Data.PosY;
    data->UserDistances = UsesMatrix() ? matrix_ : nullptr;
    // The QPointer becomes null if the dialog is destroyed before the count ends.
    QPointer<GeneralSettingsDialog> dialog(this);
    std::thread([dialog, cancel, data, settings = *settings, request] {
        auto layout = std::make_shared<ClassLayout>(ResolveClassLayout(
            PairDistances::Of(*data, settings.CoordKind), settings, true, 0, *cancel));
        // Queued on qApp, not on the dialog, so the answer reaches the user-interface thread even
        // when the dialog is gone; the checks inside decide whether it is shown.
        QMetaObject::invokeMethod(
            qApp,
            [dialog, cancel, layout, request] {
                if (dialog && !cancel->load() && dialog->previewRequest_ == request)
                    dialog->preview_->ShowLayout(*layout);
            },
            Qt::QueuedConnection);
    }).detach();
}

} // namespace tolmara::ui
